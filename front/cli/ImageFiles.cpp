#include "front/cli/ImageFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "app/ImageCheck.h"
#include "app/ImageHeader.h"

namespace ovg::cli {
namespace {

// Images are a few hundred kilobytes; anything much larger is not an image,
// and is refused before it is read into memory.
constexpr std::uintmax_t kLargestReadable = 16u << 20;

}  // namespace

std::optional<std::vector<std::uint8_t>> ReadImageFile(CarriedImage image, const std::string& path,
                                                       std::string& reason) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    reason = "is a directory";
    return std::nullopt;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    reason = std::string("cannot be read: ") + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  bool failed = false;
  for (;;) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (n < sizeof chunk) {
      failed = std::ferror(file) != 0;
      break;
    }
    if (bytes.size() > kLargestReadable) break;
  }
  const int readError = errno;
  std::fclose(file);
  if (failed) {
    reason = std::string("cannot be read: ") + std::strerror(readError);
    return std::nullopt;
  }
  reason = CheckImage(image, bytes);
  if (!reason.empty()) return std::nullopt;
  return bytes;
}

std::optional<UpdateImages> UpdateImages::Load(const std::optional<std::string>& biosFile,
                                               const std::optional<std::string>& databaseFile, std::string& error) {
  UpdateImages images;
  auto load = [&](CarriedImage kind, const std::optional<std::string>& file, Image& into) {
    if (!file) {
      into.bytes = std::make_shared<const std::vector<std::uint8_t>>(CarriedImageBytes(kind));
      return true;
    }
    std::string reason;
    auto bytes = ReadImageFile(kind, *file, reason);
    if (!bytes) {
      error = std::string(kind == CarriedImage::Bios ? "BIOS" : "database") + " image " + *file + " " + reason;
      return false;
    }
    into.bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(*bytes));
    into.fromFile = true;
    return true;
  };
  if (!load(CarriedImage::Bios, biosFile, images.bios_) || !load(CarriedImage::Flash, databaseFile, images.flash_)) {
    return std::nullopt;
  }
  return images;
}

std::unique_ptr<ReadOnlyStream> UpdateImages::Open(CarriedImage image) const {
  const auto& bytes = image == CarriedImage::Bios ? bios_.bytes : flash_.bytes;
  // The stream borrows the bytes; this object keeps them for the whole run.
  return std::make_unique<MemoryReadStream>(std::span<const std::uint8_t>(*bytes));
}

bool UpdateImages::FromFile(CarriedImage image) const {
  return image == CarriedImage::Bios ? bios_.fromFile : flash_.fromFile;
}

std::string ProgramVersion() {
  const auto bios = OpenCarriedImage(CarriedImage::Bios);
  const auto flash = OpenCarriedImage(CarriedImage::Flash);
  return "ovgauge " + ReadCarriedVersions(*bios, *flash).TitleText;
}

}  // namespace ovg::cli
