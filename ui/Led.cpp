#include "ui/Led.h"

namespace ovg::ui {

// The construction order matters: ColorOn is set while Status is still off,
// so only the final Status write makes the lamp green.
TLED::TLED(Platform platform) : platform_(std::move(platform)) {
  mask_ = platform_.Images->LoadMask();
  color_ = clLime;
  RecolorImage();
  SetColorOn(kDefaultColorOn);
  SetColorOff(kDefaultColorOff);
  SetActive(false);
  SetStatus(true);
}

TLED::~TLED() {
  if (timerRunning_ && platform_.BlinkTimer) platform_.BlinkTimer->Stop();
}

void TLED::SetStatus(bool on) {
  status_ = on;
  SetColor(on ? colorOn_ : colorOff_);
}

void TLED::SetColorOn(TColor color) {
  colorOn_ = color;
  if (status_) SetColor(color);
}

void TLED::SetColorOff(TColor color) {
  colorOff_ = color;
  if (!status_) SetColor(color);
}

void TLED::SetActive(bool active) {
  active_ = active;
  if (!platform_.BlinkTimer) return;
  if (active && !timerRunning_) platform_.BlinkTimer->Start(interval_);
  if (!active && timerRunning_) platform_.BlinkTimer->Stop();
  timerRunning_ = active;
}

void TLED::SetInterval(unsigned ms) {
  if (ms == interval_) return;
  interval_ = ms;
  if (timerRunning_) platform_.BlinkTimer->Start(interval_);
}

void TLED::ToggleTimer() {
  if (platform_.IsAppMinimized && platform_.IsAppMinimized()) return;
  SetStatus(!status_);
}

// Setting the colour it already has is no change: nothing is rebuilt and
// nothing repainted.
void TLED::SetColor(TColor color) {
  if (color == color_) return;
  color_ = color;
  RecolorImage();
}

// Reloading the picture each time keeps recolourings from accumulating: only
// the pure green body of the original is replaced.
void TLED::RecolorImage() {
  lamp_ = platform_.Images->LoadLamp();
  const TColor rgb = ResolveColor(color_, *platform_.Colors);
  for (int x = 0; x < lamp_.Width(); ++x)
    for (int y = 0; y < lamp_.Height(); ++y)
      if (lamp_.GetColor(x, y) == kLedBodyColor) lamp_.SetColor(x, y, rgb);
  ++recolors_;
  Repaint();
}

void TLED::ReloadImages() {
  mask_ = platform_.Images->LoadMask();
  RecolorImage();
}

void TLED::Repaint() {
  if (platform_.Invalidate) platform_.Invalidate();
}

void TLED::Compose(Bitmap& background) const {
  const int dx = (background.Width() - lamp_.Width()) / 2;
  const int dy = (background.Height() - lamp_.Height()) / 2;
  background.AndFrom(mask_, dx, dy);
  background.OrFrom(lamp_, dx, dy);
}

}  // namespace ovg::ui
