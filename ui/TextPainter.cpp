#include "ui/TextPainter.h"

namespace ovg::ui {

TextSize BlockTextPainter::Measure(const std::string& text) const {
  return {static_cast<int>(text.size()) * cellWidth_, text.empty() ? 0 : cellHeight_};
}

// Cells are one pixel narrower than the pitch, so neighbouring characters
// stay apart and a test can count them.
void BlockTextPainter::Draw(Bitmap& target, int x, int y, const std::string& text) const {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    const int left = x + static_cast<int>(i) * cellWidth_;
    target.FillRect({left, y, left + cellWidth_ - 1, y + cellHeight_}, color_);
  }
}

}  // namespace ovg::ui
