#pragma once
// TLED: the round indicator lamp. Green while Status is on, red while it is
// off, optionally blinking; stamped onto its parent's background through a
// mask so the corners around the round lamp show the background.
#include <functional>

#include "ui/Bitmap.h"
#include "ui/LedImages.h"
#include "ui/Timer.h"

namespace ovg::ui {

class TLED {
 public:
  struct Platform {
    const LedImageSource* Images = &TableLedImages::Instance();
    const SystemColors* Colors = &ClassicSystemColors::Instance();
    Timer* BlinkTimer = nullptr;            // may be null: no blinking
    std::function<bool()> IsAppMinimized;   // null: never minimised
    std::function<void()> Invalidate;       // asks for a repaint; may be null
  };

  explicit TLED(Platform platform);
  ~TLED();
  TLED(const TLED&) = delete;
  TLED& operator=(const TLED&) = delete;

  static constexpr TColor kDefaultColorOn = clLime;
  static constexpr TColor kDefaultColorOff = clRed;
  static constexpr unsigned kDefaultInterval = 1000;

  bool Status() const { return status_; }
  void SetStatus(bool on);
  TColor ColorOn() const { return colorOn_; }
  void SetColorOn(TColor color);
  TColor ColorOff() const { return colorOff_; }
  void SetColorOff(TColor color);
  bool Active() const { return active_; }
  void SetActive(bool active);
  unsigned Interval() const { return interval_; }
  void SetInterval(unsigned ms);

  // With AutoSize on, every placement takes the lamp image's size.
  bool AutoSize() const { return autoSize_; }
  void SetAutoSize(bool on) { autoSize_ = on; }
  void ConstrainSize(int& width, int& height) const {
    if (!autoSize_) return;
    width = lamp_.Width();
    height = lamp_.Height();
  }

  // The colour the lamp shows now: ColorOn or ColorOff, following Status.
  TColor Color() const { return color_; }

  // Loads both pictures again from the image source (which now gives them at
  // another size) and repaints.
  void ReloadImages();
  // The desktop's system colours changed: a lamp colour that is one of them
  // is resolved again into the picture, which repaints.
  void SystemColorsChanged() { RecolorImage(); }

  // Blink timer tick: toggles Status unless the application is minimised.
  void ToggleTimer();

  const Bitmap& LampImage() const { return lamp_; }
  const Bitmap& MaskImage() const { return mask_; }

  // Stamps the lamp onto `background`, which holds what lies under a client
  // area of the background's size: centred (offsets truncated toward zero,
  // so a small area shows the lamp shifted up and left) and clipped.
  void Compose(Bitmap& background) const;

  // How often the lamp rebuilt its image.
  int RecolorCount() const { return recolors_; }

 private:
  void SetColor(TColor color);
  void RecolorImage();
  void Repaint();

  Platform platform_;
  Bitmap lamp_;
  Bitmap mask_;
  TColor color_ = clBlack;
  TColor colorOn_ = clBlack;
  TColor colorOff_ = clBlack;
  bool status_ = false;
  bool active_ = false;
  bool autoSize_ = false;
  unsigned interval_ = kDefaultInterval;
  bool timerRunning_ = false;
  int recolors_ = 0;
};

}  // namespace ovg::ui
