#pragma once
// The images an update writes: the carried ones, or files named with --bios
// and --database. The bytes are read and checked once, before any gauge is
// touched, and then shared read-only by every gauge's run.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "app/ReadOnlyStream.h"

namespace ovg::cli {

struct Options;

// Where the images come from, and how a file's signature is checked.
struct ImageSources {
  std::optional<std::string> biosFile;
  std::optional<std::string> databaseFile;
  // The files' detached signatures; by default the image's name and ".sig".
  std::optional<std::string> biosSignature;
  std::optional<std::string> databaseSignature;
  // The folder of trusted public keys; by default the bench's.
  std::optional<std::string> trustStore;
  // A developer's bench: files are taken without a signature, and recorded
  // as unsigned.
  bool allowUnsigned = false;
  // info: a file whose signature is not trusted is shown with the reason
  // instead of refused.
  bool inspectOnly = false;

  static ImageSources Of(const Options& options);
};

class UpdateImages {
 public:
  // The carried images, or the files where given, each verified against the
  // trust store. On failure error holds one line naming the file and what is
  // wrong with it.
  static std::optional<UpdateImages> Load(const ImageSources& sources, std::string& error);

  // A fresh stream over the image's bytes, for one gauge's updater.
  std::unique_ptr<ReadOnlyStream> Open(CarriedImage image) const;
  // Whether the image came from a file rather than the build.
  bool FromFile(CarriedImage image) const;
  // The image's SHA-256 (64 lower-case hex digits), worked out once as it
  // was loaded: what a record names as written.
  const std::string& Sha256(CarriedImage image) const;
  // Who signed the image, as a record names it: the fingerprint of the
  // trusted key that verified the file, kSignerCarried or kSignerUnsigned.
  // Empty for a file info found not trusted.
  const std::string& Signer(CarriedImage image) const;
  // info: the file and, for a file not trusted, why (empty when trusted).
  const std::string& File(CarriedImage image) const;
  const std::string& Distrust(CarriedImage image) const;
  // The trusted key file that verified the image (empty otherwise).
  const std::string& SignerKeyFile(CarriedImage image) const;

 private:
  struct Image {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    bool fromFile = false;
    std::string sha256;
    std::string file;
    std::string signer;
    std::string keyFile;
    std::string distrust;
  };
  const Image& Of(CarriedImage image) const { return image == CarriedImage::Bios ? bios_ : flash_; }
  Image bios_, flash_;
};

// info: each image file given, its signer and whether it is trusted; as one
// JSON line ({"image_files": {"bios": {...}, "database": null}}) with json.
// Prints nothing when no file was given.
void PrintImageSigners(const UpdateImages& images, bool json, std::FILE* out);

// What ovgauge --version names first and every record names as its writer:
// "ovgauge " and the carried images' title ("Orvane-Gauge Update v1.5").
std::string ProgramVersion();

// Reads an image file and checks that a gauge can take it. On failure returns
// nothing and sets reason ("is a folder", "is empty", ...).
std::optional<std::vector<std::uint8_t>> ReadImageFile(CarriedImage image, const std::string& path,
                                                       std::string& reason);

}  // namespace ovg::cli
