#pragma once
// An off-screen RGB picture of our own, the canvas the control models paint on.
//
// Pixels are stored top-down as 32-bit 0x00RRGGBB words, which is the layout
// of a 32-bit top-down device-independent bitmap: the Windows skin hands
// Bits() to the screen in one copy. The accessors speak TColor (0x00BBGGRR).
#include <cstdint>
#include <vector>

#include "ui/Color.h"

namespace ovg::ui {

struct Rect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;  // Right and Bottom exclusive
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

class Bitmap {
 public:
  Bitmap() = default;
  Bitmap(int width, int height, TColor fill = clBlack);

  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return width_ <= 0 || height_ <= 0; }

  // Resizes to width x height; the contents become `fill`.
  void Reset(int width, int height, TColor fill = clBlack);

  TColor GetColor(int x, int y) const;
  void SetColor(int x, int y, TColor color);  // outside the picture: ignored
  // Fills `r` clipped to the picture.
  void FillRect(const Rect& r, TColor color);

  // Combines `source` into this picture at (dx, dy), clipped on both sides:
  // AND and OR of the colour words, the two raster operations of a mask and
  // paint stamp.
  void AndFrom(const Bitmap& source, int dx, int dy);
  void OrFrom(const Bitmap& source, int dx, int dy);

  const std::uint32_t* Bits() const { return pixels_.data(); }
  std::uint32_t* Bits() { return pixels_.data(); }

  friend bool operator==(const Bitmap& a, const Bitmap& b) {
    return a.width_ == b.width_ && a.height_ == b.height_ && a.pixels_ == b.pixels_;
  }

 private:
  template <class Op>
  void Combine(const Bitmap& source, int dx, int dy, Op op);

  int width_ = 0;
  int height_ = 0;
  std::vector<std::uint32_t> pixels_;
};

// `source` resized to width x height, each pixel taking the colour of the
// source pixel it falls on: colours stay exactly those of the source, so a
// mask stays black and white and a lamp's body keeps the colour that
// recolouring looks for.
Bitmap ScaledNearest(const Bitmap& source, int width, int height);

// Conversions between TColor (0x00BBGGRR) and the stored 0x00RRGGBB word.
constexpr std::uint32_t ToPixel(TColor c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr TColor FromPixel(std::uint32_t p) { return ToPixel(p); }

}  // namespace ovg::ui
