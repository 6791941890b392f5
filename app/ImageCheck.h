#pragma once
// What a firmware image must be before it may go to a gauge: the one rule
// for the images the build carries (checked by the build's image check
// tool), for image files given at run time and, once more, for the images
// an update is about to write.
#include <cstdint>
#include <span>
#include <string>

#include "app/CarriedImages.h"
#include "app/ImageLayout.h"
#include "app/ReadOnlyStream.h"

namespace ovg {

// Empty when the gauge can take the image; otherwise why it cannot, as a
// phrase that follows the image's name ("is empty", "does not begin with the
// signature \"ER14\"", ...).
std::string CheckImage(CarriedImage image, std::span<const std::uint8_t> bytes);
// The same for the image behind a stream, from its header and size; the
// stream is left at position 0.
std::string CheckImage(CarriedImage image, ReadOnlyStream& stream);

}  // namespace ovg
