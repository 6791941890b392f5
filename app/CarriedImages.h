#pragma once
// The two firmware images the tool carries: the BIOS (the gauge's application
// firmware) and the FLASH image (its data-flash database). How they are
// carried depends on the build: the Windows program holds them as resources
// "BIOS" and "FLASH" of type "BINARY", every other build as read-only arrays.
#include <memory>

#include "app/ReadOnlyStream.h"

namespace ovg {

enum class CarriedImage { Bios, Flash };

// Opens a read-only stream over the image's bytes, positioned at 0. Throws
// ovg::Exception when the image is missing from the executable.
std::unique_ptr<ReadOnlyStream> OpenCarriedImage(CarriedImage image);

}  // namespace ovg
