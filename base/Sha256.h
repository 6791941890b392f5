#pragma once
// SHA-256 (FIPS 180-4), for the digest of each image a record says was
// written: a workshop compares it with the image it was given, whatever the
// file was called.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace ovg {

class Sha256 {
 public:
  Sha256();
  // May be called any number of times, with pieces of any size.
  void Update(std::span<const std::uint8_t> bytes);
  // The digest of everything given; the object is spent afterwards.
  std::array<std::uint8_t, 32> Finish();

 private:
  void Block(const std::uint8_t* block);

  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> pending_{};
  std::size_t pendingSize_ = 0;
  std::uint64_t totalBytes_ = 0;
};

// The digest of bytes as 64 lower-case hexadecimal digits.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

}  // namespace ovg
