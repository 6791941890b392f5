#pragma once
// A file read whole into memory, for the small files the tools take from a
// user (image files, signatures, keys), with the reasons a user is told.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace ovg {

// The file's bytes, but no more than most + 1 of them: a longer file is cut
// there (the caller tells it by the size, and says why it is too large), so
// that a huge or endless file is never read whole. nullopt with the reason
// ("is a folder", "cannot be read: ...") when it cannot be read.
inline std::optional<std::vector<std::uint8_t>> ReadFileBytes(const std::string& path, std::uintmax_t most,
                                                              std::string& reason) {
  // Anything else that stops the reading is the system's to name.
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    reason = "is a folder";
    return std::nullopt;
  }
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    reason = std::string("cannot be read: ") + std::strerror(errno);
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[16384];
  bool failed = false;
  while (bytes.size() <= most) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
    bytes.insert(bytes.end(), chunk, chunk + n);
    if (n < sizeof chunk) {
      failed = std::ferror(file) != 0;
      break;
    }
  }
  const int readError = errno;
  std::fclose(file);
  if (failed) {
    reason = std::string("cannot be read: ") + std::strerror(readError);
    return std::nullopt;
  }
  if (bytes.size() > most + 1) bytes.resize(most + 1);
  return bytes;
}

}  // namespace ovg
