#pragma once
// The two 17 x 17 pictures of the indicator lamp: "CustomLEDGREEN", the lamp
// with a pure green body, grey rim and white highlight on black, and
// "CustomLEDMASK", black inside the lamp and white outside.
//
// The pixel table here is the one source of both pictures: the bitmap
// generator writes the resource files from it, and the portable build draws
// the lamp from it directly.
#include "ui/Bitmap.h"

namespace ovg::ui {

inline constexpr int kLedImageSize = 17;
inline constexpr const char* kLedLampResource = "CustomLEDGREEN";
inline constexpr const char* kLedMaskResource = "CustomLEDMASK";

inline constexpr TColor kLedRimColor = 0x808080;  // RGB (128, 128, 128)
inline constexpr TColor kLedBodyColor = clLime;   // the colour recolouring replaces

// The lamp's columns in `row`: first..last inclusive; first > last when the
// row holds no lamp pixel.
struct LampSpan {
  int First;
  int Last;
};
LampSpan LedLampSpan(int row);
bool IsInsideLamp(int x, int y);

// Colour of one pixel of each picture, from the table.
TColor LedLampPixel(int x, int y);
TColor LedMaskPixel(int x, int y);

Bitmap BuildLedLampImage();
Bitmap BuildLedMaskImage();

// Where a lamp gets its two pictures from: the executable's bitmap resources
// on Windows, the table elsewhere. Each call loads a fresh copy.
class LedImageSource {
 public:
  virtual ~LedImageSource() = default;
  virtual Bitmap LoadLamp() const = 0;
  virtual Bitmap LoadMask() const = 0;
};

class TableLedImages final : public LedImageSource {
 public:
  Bitmap LoadLamp() const override { return BuildLedLampImage(); }
  Bitmap LoadMask() const override { return BuildLedMaskImage(); }
  static const TableLedImages& Instance();
};

// Another source's pictures at `side` x `side` pixels: the lamp on a display
// of more pixels per inch. A side of 0 leaves them at their own size.
class ScaledLedImages final : public LedImageSource {
 public:
  explicit ScaledLedImages(const LedImageSource& source) : source_(source) {}
  void SetSide(int side) { side_ = side; }
  int Side() const { return side_; }
  Bitmap LoadLamp() const override { return Scaled(source_.LoadLamp()); }
  Bitmap LoadMask() const override { return Scaled(source_.LoadMask()); }

 private:
  Bitmap Scaled(Bitmap image) const { return side_ > 0 ? ScaledNearest(image, side_, side_) : image; }
  const LedImageSource& source_;
  int side_ = 0;
};

}  // namespace ovg::ui
