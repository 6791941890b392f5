#include "app/ImageCheck.h"

#include <cstdio>
#include <cstring>

namespace ovg {
namespace {

std::uint32_t LittleEndian32(const std::uint8_t* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

std::string Printf(const char* format, unsigned long long a, unsigned long long b) {
  char text[160];
  std::snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

std::string CheckImage(CarriedImage image, std::span<const std::uint8_t> bytes) {
  const bool bios = image == CarriedImage::Bios;
  const std::size_t header = bios ? kBiosHeaderLength : kFlashHeaderLength;
  const std::size_t capacity = bios ? kBiosCapacity : kDataFlashCapacity;
  if (bytes.empty()) return "is empty";
  if (bytes.size() < header) {
    return Printf("is %llu bytes, shorter than its %llu-byte header", bytes.size(), header);
  }
  if (std::memcmp(bytes.data(), "ER14", 4) != 0) return "does not begin with the signature \"ER14\"";
  if (bytes.size() > capacity) {
    return Printf(bios ? "is %llu bytes, more than the gauge's BIOS area holds (%llu bytes)"
                       : "is %llu bytes, more than the gauge's data flash holds (%llu bytes)",
                  bytes.size(), capacity);
  }
  if (bios) {
    // The update writes up to this address; anything else would leave part
    // of the image out or send bytes past its end.
    const std::uint32_t end = LittleEndian32(bytes.data() + 48);
    const unsigned long long expected = kBiosStartAddress + bytes.size();
    if (end != expected) {
      return Printf("has the end address 0x%llX at offset 48, not 0x4000 plus its size (0x%llX)", end, expected);
    }
  }
  return {};
}

}  // namespace ovg
