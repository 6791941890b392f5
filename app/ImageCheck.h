#pragma once
// What a firmware image must be before it may go to a gauge: the same rule
// for the images the build carries and for image files given at run time.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "app/BiosScrambler.h"  // kFlashPageSize
#include "app/CarriedImages.h"
#include "app/ImageHeader.h"

namespace ovg {

// The gauge's flash: the BIOS area runs from kBiosStartAddress up to
// kBiosAreaEnd, the data flash holds kDataFlashPages pages of 528 bytes.
constexpr std::uint32_t kBiosAreaEnd = 0x20000;
constexpr std::uint32_t kBiosCapacity = kBiosAreaEnd - kBiosStartAddress;
constexpr std::size_t kDataFlashPages = 1024;
constexpr std::size_t kDataFlashCapacity = kDataFlashPages * kFlashPageSize;

// Header bytes an image must have: the BIOS up to and including its end
// address at offset 48, the FLASH image up to its version bytes at 4-5.
constexpr std::size_t kBiosHeaderLength = 52;
constexpr std::size_t kFlashHeaderLength = 6;

// Empty when the gauge can take the image; otherwise why it cannot, as a
// phrase that follows the image's name ("is empty", "does not begin with the
// signature \"ER14\"", ...).
std::string CheckImage(CarriedImage image, std::span<const std::uint8_t> bytes);

}  // namespace ovg
