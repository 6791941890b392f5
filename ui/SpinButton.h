#pragma once
// The diagonal spin button at the right end of a spin edit: a square split by
// the diagonal from its lower-left to its upper-right corner into an up half
// (upper left) and a down half (lower right). Holding a half steps once at
// once, again after 400 ms, then every 100 ms.
#include <functional>

#include "ui/Bitmap.h"
#include "ui/Timer.h"

namespace ovg::ui {

enum class SpinHalf { None, Up, Down };

class DiagonalSpinButton {
 public:
  static constexpr unsigned kFirstRepeatMs = 400;
  static constexpr unsigned kRepeatMs = 100;

  struct Platform {
    Timer* RepeatTimer = nullptr;
    std::function<void(SpinHalf)> Step;  // performs one step
    std::function<void()> TakeFocus;     // gives the field the focus
    std::function<void()> Invalidate;    // asks for a repaint
  };

  explicit DiagonalSpinButton(Platform platform) : platform_(std::move(platform)) {}

  int Side() const { return side_; }
  void SetSide(int side) { side_ = side; }

  // The half under x, y (origin at the button's top left); None outside it.
  static SpinHalf HalfAt(int side, int x, int y);

  // Mouse input while the mouse is captured: positions relative to the
  // button, possibly outside it.
  void MouseDown(int x, int y);
  void MouseMove(int x, int y);
  void MouseUp();
  void RepeatTick();

  // The half held down (drawn pressed).
  SpinHalf Held() const { return pointerInHeld_ ? held_ : SpinHalf::None; }
  bool Tracking() const { return held_ != SpinHalf::None; }

  // The arrows' height in pixels on a button of `side` pixels: 3 on the
  // 17-pixel button of the 96-dpi design, in proportion on larger ones.
  static constexpr int kDesignSide = 17;
  static constexpr int kDesignArrowRows = 3;
  static int ArrowRows(int side);

  // Draws the button: face, diagonal, an arrow in each half, the held half
  // sunken and the hot half lighter when `highlight` is on.
  void Render(Bitmap& target, const SystemColors& colors, bool highlight) const;

 private:
  void SetHot(SpinHalf hot);

  Platform platform_;
  int side_ = 17;
  SpinHalf held_ = SpinHalf::None;
  bool pointerInHeld_ = false;
  bool firstRepeat_ = false;
  SpinHalf hot_ = SpinHalf::None;
};

}  // namespace ovg::ui
