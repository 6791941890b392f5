/*
 * Moves pixels between Bitmap and GDI. DibCanvas makes a 32-bit top-down DIB section inside its
 * own memory DC, so GDI can draw into memory laid out row for row like Bitmap, and whole pictures
 * copy with one memcpy. BlitBitmap sends a Bitmap to a DC with the same header. ReadPixels copies
 * a DC's pixels back through a temporary canvas.
 */
#include "ui/win32/Gdi.h"

#include <cstring>

namespace ovg::ui::win32 {
namespace {

BITMAPINFO TopDown32(int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // negative: rows top to bottom
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  return info;
}

}  // namespace

DibCanvas::DibCanvas(int width, int height) : width_(width), height_(height) {
  // A missing DC or an empty size leaves bits_ null: Valid() is false, CopyFrom does nothing and
  // CopyTo only resizes its target.
  if (!dc_ || width <= 0 || height <= 0) return;
  BITMAPINFO info = TopDown32(width, height);
  HBITMAP bitmap = CreateDIBSection(dc_.Get(), &info, DIB_RGB_COLORS, &bits_, nullptr, 0);
  if (!bitmap) {
    bits_ = nullptr;
    return;
  }
  bitmap_ = GdiObject<HBITMAP>(bitmap);
  // The DC's original bitmap is kept so the destructor can select it back before bitmap_ is
  // deleted.
  oldBitmap_ = SelectObject(dc_.Get(), bitmap);
}

// The bitmap must leave the DC before either is deleted.
DibCanvas::~DibCanvas() {
  if (oldBitmap_) SelectObject(dc_.Get(), oldBitmap_);
}

void DibCanvas::CopyFrom(const Bitmap& source) {
  if (!bits_ || source.Width() != width_ || source.Height() != height_) return;
  // GdiFlush finishes any queued GDI drawing on the section before its memory is touched directly.
  GdiFlush();
  // Four bytes per pixel; a 17 x 17 lamp copies 1156 bytes.
  std::memcpy(bits_, source.Bits(), static_cast<std::size_t>(width_) * height_ * 4);
}

void DibCanvas::CopyTo(Bitmap& target) const {
  target.Reset(width_, height_);
  if (!bits_) return;
  GdiFlush();
  const auto* from = static_cast<const std::uint32_t*>(bits_);
  std::uint32_t* to = target.Bits();
  // GDI leaves the fourth byte undefined; our pixels keep it zero.
  for (std::size_t i = 0, n = static_cast<std::size_t>(width_) * height_; i < n; ++i) to[i] = from[i] & 0xFFFFFF;
}

void BlitBitmap(HDC dc, int x, int y, const Bitmap& image) {
  if (image.Empty()) return;
  BITMAPINFO info = TopDown32(image.Width(), image.Height());
  SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(image.Width()), static_cast<DWORD>(image.Height()), 0, 0, 0,
                    static_cast<UINT>(image.Height()), image.Bits(), &info, DIB_RGB_COLORS);
}

Bitmap ReadPixels(HDC dc, int width, int height) {
  DibCanvas canvas(width, height);
  Bitmap result;
  if (!canvas.Valid()) return result;
  BitBlt(canvas.Dc(), 0, 0, width, height, dc, 0, 0, SRCCOPY);
  canvas.CopyTo(result);
  return result;
}

const Win32SystemColors& Win32SystemColors::Instance() {
  // One instance per process, built on first use.
  static const Win32SystemColors colors;
  return colors;
}

}  // namespace ovg::ui::win32
