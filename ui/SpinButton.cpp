#include "ui/SpinButton.h"

#include <algorithm>

namespace ovg::ui {

SpinHalf DiagonalSpinButton::HalfAt(int side, int x, int y) {
  if (x < 0 || y < 0 || x >= side || y >= side) return SpinHalf::None;
  return x + y > side ? SpinHalf::Down : SpinHalf::Up;
}

void DiagonalSpinButton::SetHot(SpinHalf hot) {
  if (hot == hot_) return;
  hot_ = hot;
  if (platform_.Invalidate) platform_.Invalidate();
}

void DiagonalSpinButton::MouseDown(int x, int y) {
  const SpinHalf half = HalfAt(side_, x, y);
  if (half == SpinHalf::None) return;
  if (platform_.TakeFocus) platform_.TakeFocus();
  held_ = half;
  pointerInHeld_ = true;
  firstRepeat_ = true;
  hot_ = half;
  if (platform_.Invalidate) platform_.Invalidate();
  if (platform_.Step) platform_.Step(half);
  if (platform_.RepeatTimer) platform_.RepeatTimer->Start(kFirstRepeatMs);
}

// Leaving the held half releases it; coming back presses it again. The timer
// keeps its rhythm meanwhile, so steps resume on the next tick.
void DiagonalSpinButton::MouseMove(int x, int y) {
  const SpinHalf under = HalfAt(side_, x, y);
  if (held_ != SpinHalf::None) {
    const bool inside = under == held_;
    if (inside != pointerInHeld_) {
      pointerInHeld_ = inside;
      if (platform_.Invalidate) platform_.Invalidate();
    }
  }
  SetHot(under);
}

void DiagonalSpinButton::MouseUp() {
  if (held_ == SpinHalf::None) return;
  held_ = SpinHalf::None;
  pointerInHeld_ = false;
  if (platform_.RepeatTimer) platform_.RepeatTimer->Stop();
  if (platform_.Invalidate) platform_.Invalidate();
}

void DiagonalSpinButton::RepeatTick() {
  if (held_ == SpinHalf::None) return;
  if (firstRepeat_) {
    firstRepeat_ = false;
    if (platform_.RepeatTimer) platform_.RepeatTimer->Start(kRepeatMs);
  }
  if (pointerInHeld_ && platform_.Step) platform_.Step(held_);
}

int DiagonalSpinButton::ArrowRows(int side) {
  return std::max(kDesignArrowRows, (kDesignArrowRows * side + kDesignSide / 2) / kDesignSide);
}

void DiagonalSpinButton::Render(Bitmap& target, const SystemColors& colors, bool highlight) const {
  const int side = side_;
  target.Reset(side, side, ResolveColor(clBtnFace, colors));
  const TColor face = ResolveColor(clBtnFace, colors);
  const TColor shadow = ResolveColor(clBtnShadow, colors);
  const TColor light = ResolveColor(clBtnHighlight, colors);
  const TColor dark = ResolveColor(clWindowText, colors);
  const SpinHalf held = Held();
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const SpinHalf half = HalfAt(side, x, y);
      TColor c = face;
      if (half == held) c = shadow;
      else if (highlight && half == hot_) c = light;
      target.SetColor(x, y, c);
    }
  }
  // The dividing diagonal, lower left to upper right.
  for (int x = 0; x < side; ++x) target.SetColor(x, side - x, shadow);
  // An arrow in each half, centred on the half's centroid: 5 x 3 pixels on
  // the 17-pixel button of 96 dpi, as many rows more as the button is larger,
  // so the arrows keep their size on the screen at any density.
  const int a = side / 3, b = 2 * side / 3;
  const int rows = ArrowRows(side);
  for (int row = 0; row < rows; ++row) {
    for (int dx = -row; dx <= row; ++dx) {
      target.SetColor(a + dx, a - rows / 2 + row, dark);      // up arrow, point at the top
      target.SetColor(b + dx, b + rows / 2 - row, dark);      // down arrow, point at the bottom
    }
  }
}

}  // namespace ovg::ui
