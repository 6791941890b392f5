/*
 * Draws both 17 x 17 lamp pictures from one table of column spans per row. A pixel inside its
 * row's span is lamp, and any other pixel is background. Inside the lamp the rim test runs before
 * the highlight test, so a rim pixel never turns white. A pixel that is neither keeps the body
 * colour that recolouring later replaces.
 */
#include "ui/LedImages.h"

namespace ovg::ui {
namespace {

// Lamp columns per row, top to bottom. Row 14 is one column longer than row 2:
// the lamp is drawn that way, slightly lopsided at its bottom right.
constexpr LampSpan kSpans[kLedImageSize] = {
    {1, 0}, {1, 0},                                  // rows 0, 1
    {6, 10},                                         // row 2
    {4, 12},                                         // row 3
    {3, 13}, {3, 13},                                // rows 4, 5
    {2, 14}, {2, 14}, {2, 14}, {2, 14}, {2, 14},     // rows 6 to 10
    {3, 13}, {3, 13},                                // rows 11, 12
    {4, 12},                                         // row 13
    {6, 11},                                         // row 14
    {1, 0}, {1, 0},                                  // rows 15, 16
};

// Only reached for pixels already inside the span, so y is a row with lamp pixels. Rows 2 and 14
// are rim across their whole span. Rows 3 and 13 take two pixels at each end, so row 3 (4..12) has
// rim at 4, 5, 11 and 12. Other rows take only their first and last pixel.
bool IsRim(int x, int y) {
  const LampSpan s = kSpans[y];
  if (y == 2 || y == 14) return true;
  if (y == 3 || y == 13) return x <= s.First + 1 || x >= s.Last - 1;
  return x == s.First || x == s.Last;
}

bool IsHighlight(int x, int y) {
  switch (y) {
    case 5: return x >= 6 && x <= 8;
    case 6: return x >= 5 && x <= 7;
    case 7: return x == 5 || x == 6;
    case 8: return x == 5;
    default: return false;
  }
}

}  // namespace

LampSpan LedLampSpan(int row) {
  // Rows outside the picture get an empty span, so IsInsideLamp is false there for any x.
  if (row < 0 || row >= kLedImageSize) return {1, 0};
  return kSpans[row];
}

bool IsInsideLamp(int x, int y) {
  const LampSpan s = LedLampSpan(y);
  return x >= s.First && x <= s.Last;
}

TColor LedLampPixel(int x, int y) {
  if (!IsInsideLamp(x, y)) return clBlack;
  if (IsRim(x, y)) return kLedRimColor;
  if (IsHighlight(x, y)) return clWhite;
  return kLedBodyColor;
}

// Under an AND with this mask the lamp's place clears and the background around it stays.
TColor LedMaskPixel(int x, int y) { return IsInsideLamp(x, y) ? clBlack : clWhite; }

Bitmap BuildLedLampImage() {
  Bitmap image(kLedImageSize, kLedImageSize);
  for (int y = 0; y < kLedImageSize; ++y)
    for (int x = 0; x < kLedImageSize; ++x) image.SetColor(x, y, LedLampPixel(x, y));
  return image;
}

Bitmap BuildLedMaskImage() {
  Bitmap image(kLedImageSize, kLedImageSize);
  for (int y = 0; y < kLedImageSize; ++y)
    for (int x = 0; x < kLedImageSize; ++x) image.SetColor(x, y, LedMaskPixel(x, y));
  return image;
}

const TableLedImages& TableLedImages::Instance() {
  static const TableLedImages images;
  return images;
}

}  // namespace ovg::ui
