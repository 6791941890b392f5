#pragma once
// The lamp's pictures from the executable's BITMAP resources
// "CustomLEDGREEN" and "CustomLEDMASK" (resources/led/led.rc).
#include <windows.h>

#include <optional>

#include "ui/LedImages.h"

namespace ovg::ui::win32 {

// Loads one BITMAP resource of `module` as an RGB picture; nothing when the
// module lacks it.
std::optional<Bitmap> LoadBitmapResource(HMODULE module, const char* name);

// Each load reads the resource again. A program built without the resources
// falls back to the pixel table they were generated from, which holds the
// same pixels (a test compares the two).
class ResourceLedImages final : public LedImageSource {
 public:
  explicit ResourceLedImages(HMODULE module = GetModuleHandleA(nullptr)) : module_(module) {}
  Bitmap LoadLamp() const override;
  Bitmap LoadMask() const override;

 private:
  HMODULE module_;
};

}  // namespace ovg::ui::win32
