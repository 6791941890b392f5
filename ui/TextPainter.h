#pragma once
// Text on an off-screen picture. Fonts belong to the platform, so a control
// model measures and draws its text through this interface: GDI with the
// control's font on Windows, a simple block font in the portable build.
#include <string>

#include "ui/Bitmap.h"

namespace ovg::ui {

struct TextSize {
  int Width = 0;
  int Height = 0;
};

class TextPainter {
 public:
  virtual ~TextPainter() = default;
  virtual TextSize Measure(const std::string& text) const = 0;
  // Draws `text` with its top left at (x, y) in the font's colour, leaving
  // the background under and between the glyphs as it is.
  virtual void Draw(Bitmap& target, int x, int y, const std::string& text) const = 0;
};

// A fixed-pitch block font: every character except the space is a solid
// cell. Good enough to place and see text where no real font exists.
class BlockTextPainter final : public TextPainter {
 public:
  BlockTextPainter(int cellWidth, int cellHeight, TColor color)
      : cellWidth_(cellWidth), cellHeight_(cellHeight), color_(color) {}
  TextSize Measure(const std::string& text) const override;
  void Draw(Bitmap& target, int x, int y, const std::string& text) const override;

 private:
  int cellWidth_;
  int cellHeight_;
  TColor color_;
};

}  // namespace ovg::ui
