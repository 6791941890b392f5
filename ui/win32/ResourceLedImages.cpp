#include "ui/win32/ResourceLedImages.h"

#include "ui/win32/Gdi.h"

namespace ovg::ui::win32 {

std::optional<Bitmap> LoadBitmapResource(HMODULE module, const char* name) {
  GdiObject<HBITMAP> bitmap(static_cast<HBITMAP>(LoadImageA(module, name, IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
  if (!bitmap) return std::nullopt;
  BITMAP info{};
  if (!GetObjectA(bitmap.Get(), sizeof info, &info)) return std::nullopt;
  // Drawing the resource onto a 32-bit canvas converts it to RGB ("24 bits
  // per pixel") whatever its own depth and palette.
  DibCanvas canvas(info.bmWidth, info.bmHeight);
  MemoryDc source;
  if (!canvas.Valid() || !source) return std::nullopt;
  {
    ScopedSelect select(source.Get(), bitmap.Get());
    BitBlt(canvas.Dc(), 0, 0, info.bmWidth, info.bmHeight, source.Get(), 0, 0, SRCCOPY);
  }
  Bitmap result;
  canvas.CopyTo(result);
  return result;
}

Bitmap ResourceLedImages::LoadLamp() const {
  if (auto image = LoadBitmapResource(module_, kLedLampResource)) return *image;
  return BuildLedLampImage();
}

Bitmap ResourceLedImages::LoadMask() const {
  if (auto image = LoadBitmapResource(module_, kLedMaskResource)) return *image;
  return BuildLedMaskImage();
}

}  // namespace ovg::ui::win32
