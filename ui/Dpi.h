#pragma once
// The window is designed in pixels at 96 pixels per inch; on a display of
// another density every length is scaled with the platform's MulDiv rounding,
// so that 96 dpi gives the design values exactly.
#include "ui/MulDiv.h"

namespace ovg::ui {

inline constexpr int kDesignDpi = 96;

constexpr int ScaleToDpi(int designPixels, int dpi) { return MulDiv(designPixels, dpi, kDesignDpi); }

}  // namespace ovg::ui
