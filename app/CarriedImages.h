#pragma once
// The two firmware images the tool carries: the BIOS (the gauge's application
// firmware) and the FLASH image (its data-flash database). How they are
// carried depends on the build: the Windows program holds them as resources
// "BIOS" and "FLASH" of type "BINARY", every other build as read-only arrays.
#include <cstdint>
#include <memory>
#include <vector>

#include "app/ReadOnlyStream.h"

namespace ovg {

enum class CarriedImage { Bios, Flash };

// Opens a read-only stream over the image's bytes, positioned at 0. Throws
// ovg::Exception when the image is missing from the executable.
std::unique_ptr<ReadOnlyStream> OpenCarriedImage(CarriedImage image);

// All bytes of a carried image, e.g. to load a simulated gauge with them.
inline std::vector<std::uint8_t> CarriedImageBytes(CarriedImage image) {
  auto stream = OpenCarriedImage(image);
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream->Size()));
  stream->Read(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace ovg
