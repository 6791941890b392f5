#pragma once
// The indicator lamp as a child window. Its picture is composed off-screen:
// the parent's background under the control, then the lamp stamped through
// its mask, and copied to the screen in one transfer.
#include <windows.h>

#include <memory>
#include <string>

#include "ui/Led.h"
#include "ui/win32/PaintedControl.h"
#include "ui/win32/ResourceLedImages.h"
#include "ui/win32/Timers.h"

namespace ovg::ui::win32 {

class LedControl final : public PaintedControl {
 public:
  static constexpr const char* kClassName = "OvgLED";

  struct CreateArgs : ControlArgs {
    CreateArgs() { Width = Height = 17; }
    bool Status = true;
    TColor ColorOn = TLED::kDefaultColorOn;
    TColor ColorOff = TLED::kDefaultColorOff;
    bool Active = false;
    unsigned Interval = TLED::kDefaultInterval;
    bool AutoSize = false;  // on: the control always has the lamp's size
  };

  // Null when the window cannot be created.
  static std::unique_ptr<LedControl> Create(const CreateArgs& args);

  TLED& Model() { return *model_; }
  bool Status() const { return model_->Status(); }
  void SetStatus(bool on) { model_->SetStatus(on); }
  // The window text while the lamp is on and while it is off, which is what
  // a screen reader says of it; both empty by default.
  void SetStatusTexts(std::string onText, std::string offText);
  // The lamp's pictures at side x side pixels (0: their own size), for a
  // display of more pixels per inch.
  void SetLampSide(int side);

  void PaintTo(HDC dc) override;

 private:
  LedControl();
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

  void UpdateText();

  WindowTimer timer_{1};
  ResourceLedImages images_;
  ScaledLedImages scaledImages_{images_};
  std::string onText_, offText_;
  std::unique_ptr<TLED> model_;
};

}  // namespace ovg::ui::win32
