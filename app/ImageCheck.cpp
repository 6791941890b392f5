#include "app/ImageCheck.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace ovg {
namespace {

template <class... Values>
std::string Printf(const char* format, Values... values) {
  char text[200];
  std::snprintf(text, sizeof text, format, static_cast<unsigned long long>(values)...);
  return text;
}

// The rule, from the image's first bytes (as many as it has, up to the
// longer header) and its size.
std::string CheckHead(CarriedImage image, std::span<const std::uint8_t> head, std::uint64_t size) {
  const bool bios = image == CarriedImage::Bios;
  const std::size_t header = bios ? kBiosHeaderLength : kFlashHeaderLength;
  const std::uint64_t capacity = bios ? kBiosCapacity : kDataFlashCapacity;
  if (size == 0) return "is empty";
  if (size < header) return Printf("is %llu bytes, shorter than its %llu-byte header", size, header);
  if (std::memcmp(head.data(), kSignature, kSignatureLength) != 0) {
    return std::string("does not begin with the signature \"") + kSignature + "\"";
  }
  if (size > capacity) {
    return Printf(bios ? "is %llu bytes, more than the gauge's BIOS area holds (%llu bytes)"
                       : "is %llu bytes, more than the gauge's data flash holds (%llu bytes)",
                  size, capacity);
  }
  if (bios) {
    // The update writes up to this address; anything else would leave part
    // of the image out or send bytes past its end.
    const std::uint32_t end = ReadLittleEndian32(head.data() + kBiosEndAddressOffset);
    const std::uint64_t expected = kBiosStartAddress + size;
    if (end != expected) {
      return Printf("has the end address 0x%llX at offset %llu, not 0x%llX plus its size (0x%llX)", end,
                    kBiosEndAddressOffset, kBiosStartAddress, expected);
    }
  }
  return {};
}

}  // namespace

std::string CheckImage(CarriedImage image, std::span<const std::uint8_t> bytes) {
  return CheckHead(image, bytes.first(std::min(bytes.size(), kBiosHeaderLength)), bytes.size());
}

std::string CheckImage(CarriedImage image, ReadOnlyStream& stream) {
  std::array<std::uint8_t, kBiosHeaderLength> head{};
  stream.SetPosition(0);
  const std::size_t read = stream.Read(head.data(), head.size());
  stream.SetPosition(0);
  return CheckHead(image, std::span<const std::uint8_t>(head.data(), read),
                   static_cast<std::uint64_t>(stream.Size()));
}

}  // namespace ovg
