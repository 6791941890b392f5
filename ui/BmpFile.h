#pragma once
// Bitmap files of 4 bits per pixel with the 16-colour standard palette, the
// format of the lamp's resources. Encoding refuses colours outside the
// palette; decoding checks every header field it relies on.
#include <cstdint>
#include <string>
#include <vector>

#include "ui/Bitmap.h"

namespace ovg::ui {

// The 16-colour palette, index order of the standard VGA palette.
const std::vector<TColor>& StandardPalette16();

std::vector<std::uint8_t> EncodeBmp4(const Bitmap& image);
Bitmap DecodeBmp4(const std::vector<std::uint8_t>& bytes);

void WriteBmp4File(const std::string& path, const Bitmap& image);
Bitmap ReadBmp4File(const std::string& path);

}  // namespace ovg::ui
