/*
 * Keeps a picture as one row-major vector of 0x00RRGGBB words, width times height long, turning
 * each TColor into that word through ToPixel on the way in and back through FromPixel on the way
 * out, with the colour's top byte dropped. Every access that takes coordinates clips them to the
 * picture, so callers can paint or stamp partly outside it. ScaledNearest works through GetColor
 * and SetColor alone.
 */
#include "ui/Bitmap.h"

#include <algorithm>

namespace ovg::ui {

Bitmap::Bitmap(int width, int height, TColor fill) { Reset(width, height, fill); }

void Bitmap::Reset(int width, int height, TColor fill) {
  // Negative sizes become 0, giving an empty picture with no pixels.
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  pixels_.assign(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_),
                 ToPixel(fill & 0xFFFFFF));
}

TColor Bitmap::GetColor(int x, int y) const {
  // A read outside the picture gives clBlack without touching the vector.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return clBlack;
  return FromPixel(pixels_[static_cast<std::size_t>(y) * width_ + x]);
}

void Bitmap::SetColor(int x, int y, TColor color) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  pixels_[static_cast<std::size_t>(y) * width_ + x] = ToPixel(color & 0xFFFFFF);
}

void Bitmap::FillRect(const Rect& r, TColor color) {
  // Clamps the rectangle to the picture, so an inverted rectangle or one wholly outside leaves an
  // empty range and paints nothing.
  const int left = std::max(r.Left, 0), right = std::min(r.Right, width_);
  const int top = std::max(r.Top, 0), bottom = std::min(r.Bottom, height_);
  const std::uint32_t pixel = ToPixel(color & 0xFFFFFF);
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) pixels_[static_cast<std::size_t>(y) * width_ + x] = pixel;
}

template <class Op>
void Bitmap::Combine(const Bitmap& source, int dx, int dy, Op op) {
  // Clips to the overlap of both pictures: with dx = -3 the loop starts at x = 0 and reads source
  // column 3.
  const int x0 = std::max(dx, 0), x1 = std::min(dx + source.width_, width_);
  const int y0 = std::max(dy, 0), y1 = std::min(dy + source.height_, height_);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      auto& d = pixels_[static_cast<std::size_t>(y) * width_ + x];
      d = op(d, source.pixels_[static_cast<std::size_t>(y - dy) * source.width_ + (x - dx)]);
    }
  }
}

void Bitmap::AndFrom(const Bitmap& source, int dx, int dy) {
  Combine(source, dx, dy, [](std::uint32_t d, std::uint32_t s) { return d & s; });
}

void Bitmap::OrFrom(const Bitmap& source, int dx, int dy) {
  Combine(source, dx, dy, [](std::uint32_t d, std::uint32_t s) { return d | s; });
}

Bitmap ScaledNearest(const Bitmap& source, int width, int height) {
  Bitmap result(width, height);
  // An empty source gives an all-black picture of the requested size.
  if (source.Empty() || result.Empty()) return result;
  for (int y = 0; y < result.Height(); ++y) {
    // The centre of each target pixel, mapped back into the source.
    const int sy = static_cast<int>((2LL * y + 1) * source.Height() / (2LL * result.Height()));
    for (int x = 0; x < result.Width(); ++x) {
      const int sx = static_cast<int>((2LL * x + 1) * source.Width() / (2LL * result.Width()));
      result.SetColor(x, y, source.GetColor(sx, sy));
    }
  }
  return result;
}

}  // namespace ovg::ui
