/*
 * Loads the two images an update writes, once. Each is either the carried one or a named file that
 * is read up to a size cap and checked for the gauge. Unless unsigned files are allowed, a named
 * file is also verified by its detached signature against a trust store that is read at most once.
 * The bytes are kept behind shared pointers and given to each gauge's updater as fresh streams,
 * along with the SHA-256 and signer a record needs. PrintImageSigners reports on the files for
 * info, and ProgramVersion names the program from the carried images.
 */
#include "front/cli/ImageFiles.h"

#include "app/GaugeResult.h"
#include "app/ImageCheck.h"
#include "app/ImageHeader.h"
#include "base/FileBytes.h"
#include "base/Sha256.h"
#include "front/cli/CommandLine.h"
#include "record/JsonWriter.h"
#include "signing/ImageSignature.h"

namespace ovg::cli {
namespace {

// Images are a few hundred kilobytes; anything much larger is not an image,
// and is refused before it is read into memory.
constexpr std::uintmax_t kLargestReadable = 16u << 20;

}  // namespace

// Reading stops at kLargestReadable (16 MiB). A read failure and a failed check both leave their
// text in reason; an empty reason from CheckImage means the bytes pass.
std::optional<std::vector<std::uint8_t>> ReadImageFile(CarriedImage image, const std::string& path,
                                                       std::string& reason) {
  // A file larger than this is cut here, and the image check refuses it for
  // its size.
  auto bytes = ReadFileBytes(path, kLargestReadable, reason);
  if (!bytes) return std::nullopt;
  reason = CheckImage(image, *bytes);
  if (!reason.empty()) return std::nullopt;
  return bytes;
}

ImageSources ImageSources::Of(const Options& options) {
  ImageSources sources;
  sources.biosFile = options.biosFile;
  sources.databaseFile = options.databaseFile;
  sources.biosSignature = options.biosSignature;
  sources.databaseSignature = options.databaseSignature;
  sources.trustStore = options.trustStore;
  sources.allowUnsigned = options.allowUnsigned;
  // Only info inspects; every other command refuses an untrusted file.
  sources.inspectOnly = options.command == Command::Info;
  return sources;
}

std::optional<UpdateImages> UpdateImages::Load(const ImageSources& sources, std::string& error) {
  UpdateImages images;
  // The trust store is read once, when the first file needs it.
  std::optional<signing::TrustStore> store;
  std::string storeError;
  // Set even when loading fails, so a missing or unreadable store is tried once and its error goes
  // to every file that needs it.
  bool storeRead = false;
  auto trustStore = [&]() -> const signing::TrustStore* {
    if (!storeRead) {
      store = signing::LoadTrustStore(sources.trustStore.value_or(signing::DefaultTrustStore()), storeError);
      storeRead = true;
    }
    return store ? &*store : nullptr;
  };
  // Why the file's signature does not make it trusted (empty: it does).
  auto verify = [&](const std::string& signatureFile, Image& image) -> std::string {
    std::string reason;
    const auto signature = signing::ReadSignatureFile(signatureFile, reason);
    if (!signature) return "has no signature: " + signatureFile + " " + reason;
    const signing::TrustStore* trusted = trustStore();
    if (trusted == nullptr) return "cannot be verified: " + storeError;
    const auto signer = signing::FindSigner(*trusted, *image.bytes, *signature, reason);
    if (!signer) return "is not trusted: its signature " + signatureFile + " " + reason;
    image.signer = *signer;
    // Where several keys share the fingerprint, the last one's file is named.
    for (const auto& key : trusted->keys) {
      if (key.fingerprint == *signer) image.keyFile = key.file;
    }
    return {};
  };
  auto load = [&](CarriedImage kind, const std::optional<std::string>& file,
                  const std::optional<std::string>& signatureFile, Image& into) {
    if (!file) {
      // With no file named, the build's own bytes are used without being read or checked here, and
      // they are recorded as carried.
      into.bytes = std::make_shared<const std::vector<std::uint8_t>>(CarriedImageBytes(kind));
      into.signer = kSignerCarried;
      return true;
    }
    const std::string named = std::string(kind == CarriedImage::Bios ? "BIOS" : "database") + " image " + *file + " ";
    std::string reason;
    auto bytes = ReadImageFile(kind, *file, reason);
    if (!bytes) {
      error = named + reason;
      return false;
    }
    // The bytes verified are the bytes kept and written: the file is not
    // read again.
    into.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    into.fromFile = true;
    into.file = *file;
    // The check for a gauge still applies; only the signature is skipped, so this image never
    // causes the trust store to be read.
    if (sources.allowUnsigned) {
      into.signer = kSignerUnsigned;
      return true;
    }
    // The signature file defaults to the image's own path with signing::kSignatureSuffix appended.
    into.distrust = verify(signatureFile.value_or(*file + std::string(signing::kSignatureSuffix)), into);
    // Info keeps an untrusted file with its reason in distrust, and Signer then stays empty; any
    // other command fails with that reason.
    if (into.distrust.empty() || sources.inspectOnly) return true;
    error = named + into.distrust;
    return false;
  };
  // The database is not loaded once the BIOS has failed, so error names only the first failure.
  if (!load(CarriedImage::Bios, sources.biosFile, sources.biosSignature, images.bios_) ||
      !load(CarriedImage::Flash, sources.databaseFile, sources.databaseSignature, images.flash_)) {
    return std::nullopt;
  }
  // Hashed only after both loads succeed, over the kept bytes, whether carried or from a file.
  for (Image* image : {&images.bios_, &images.flash_}) image->sha256 = Sha256Hex(*image->bytes);
  return images;
}

std::unique_ptr<ReadOnlyStream> UpdateImages::Open(CarriedImage image) const {
  const auto& bytes = Of(image).bytes;
  // The stream borrows the bytes; this object keeps them for the whole run.
  return std::make_unique<MemoryReadStream>(std::span<const std::uint8_t>(*bytes));
}

bool UpdateImages::FromFile(CarriedImage image) const { return Of(image).fromFile; }

const std::string& UpdateImages::Sha256(CarriedImage image) const { return Of(image).sha256; }

const std::string& UpdateImages::Signer(CarriedImage image) const { return Of(image).signer; }

const std::string& UpdateImages::File(CarriedImage image) const { return Of(image).file; }

const std::string& UpdateImages::Distrust(CarriedImage image) const { return Of(image).distrust; }

const std::string& UpdateImages::SignerKeyFile(CarriedImage image) const { return Of(image).keyFile; }

void PrintImageSigners(const UpdateImages& images, bool json, std::FILE* out) {
  // Carried images have nothing about signing to show.
  if (!images.FromFile(CarriedImage::Bios) && !images.FromFile(CarriedImage::Flash)) return;
  record::JsonObject files;
  for (const CarriedImage kind : {CarriedImage::Bios, CarriedImage::Flash}) {
    const char* name = kind == CarriedImage::Bios ? "bios" : "database";
    if (!images.FromFile(kind)) {
      // JSON keeps the key with null; the text output just skips a carried image.
      files.AddNull(name);
      continue;
    }
    const std::string& signer = images.Signer(kind);
    const std::string& distrust = images.Distrust(kind);
    if (json) {
      files.Add(name, record::JsonObject()
                          .Add("file", images.File(kind))
                          .AddTextOrNull("signer", signer)
                          .AddTextOrNull("key_file", images.SignerKeyFile(kind))
                          .Add("trusted", distrust.empty())
                          .AddTextOrNull("reason", distrust));
      continue;
    }
    const std::string image = std::string(kind == CarriedImage::Bios ? "BIOS" : "Database") + " image " + images.File(kind);
    if (distrust.empty()) {
      std::fprintf(out, "%s: signed by %s (%s), trusted\n", image.c_str(), signer.c_str(),
                   images.SignerKeyFile(kind).c_str());
    } else {
      std::fprintf(out, "%s: NOT TRUSTED, an update refuses it: it %s\n", image.c_str(), distrust.c_str());
    }
  }
  // The JSON is one line gathered over both images and printed after the loop.
  if (json) std::fprintf(out, "%s\n", record::JsonObject().Add("image_files", files).Text().c_str());
}

std::string ProgramVersion() {
  // Both carried images are opened only to read their versions for the title.
  const auto bios = OpenCarriedImage(CarriedImage::Bios);
  const auto flash = OpenCarriedImage(CarriedImage::Flash);
  return "ovgauge " + ReadCarriedVersions(*bios, *flash).TitleText;
}

}  // namespace ovg::cli
