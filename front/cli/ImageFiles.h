#pragma once
// The images an update writes: the carried ones, or files named with --bios
// and --database. The bytes are read and checked once, before any gauge is
// touched, and then shared read-only by every gauge's run.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "app/ReadOnlyStream.h"

namespace ovg::cli {

class UpdateImages {
 public:
  // The carried images, or the files where given. On failure error holds one
  // line naming the file and what is wrong with it.
  static std::optional<UpdateImages> Load(const std::optional<std::string>& biosFile,
                                          const std::optional<std::string>& databaseFile, std::string& error);

  // A fresh stream over the image's bytes, for one gauge's updater.
  std::unique_ptr<ReadOnlyStream> Open(CarriedImage image) const;
  // Whether the image came from a file rather than the build.
  bool FromFile(CarriedImage image) const;

 private:
  struct Image {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    bool fromFile = false;
  };
  Image bios_, flash_;
};

// What ovgauge --version names first and every record names as its writer:
// "ovgauge " and the carried images' title ("Orvane-Gauge Update v1.5").
std::string ProgramVersion();

// Reads an image file and checks that a gauge can take it. On failure returns
// nothing and sets reason ("is a directory", "is empty", ...).
std::optional<std::vector<std::uint8_t>> ReadImageFile(CarriedImage image, const std::string& path,
                                                       std::string& reason);

}  // namespace ovg::cli
