#include "ui/win32/LedControl.h"

#include <uxtheme.h>

#include "ui/win32/Gdi.h"

namespace ovg::ui::win32 {

LedControl::LedControl() {
  TLED::Platform platform;
  platform.Images = &scaledImages_;
  platform.Colors = &Win32SystemColors::Instance();
  platform.BlinkTimer = &timer_;
  // The lamp stands still while the application's window is minimised.
  platform.IsAppMinimized = [this] { return hwnd_ && IsIconic(GetAncestor(hwnd_, GA_ROOT)); };
  // Every change of colour, blinking included, passes here.
  platform.Invalidate = [this] {
    UpdateText();
    Invalidate();
  };
  model_ = std::make_unique<TLED>(std::move(platform));
}

std::unique_ptr<LedControl> LedControl::Create(const CreateArgs& args) {
  if (!RegisterControlClass(kClassName, CS_HREDRAW | CS_VREDRAW)) return nullptr;
  std::unique_ptr<LedControl> control(new LedControl());
  if (!control->CreateControl(kClassName, 0, args)) return nullptr;
  control->timer_.SetWindow(control->hwnd_);
  TLED& led = *control->model_;
  if (args.AutoSize) {
    led.SetAutoSize(true);
    SetWindowPos(control->hwnd_, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  led.SetColorOn(args.ColorOn);
  led.SetColorOff(args.ColorOff);
  led.SetStatus(args.Status);
  led.SetInterval(args.Interval);
  led.SetActive(args.Active);
  control->UpdateText();
  return control;
}

void LedControl::SetStatusTexts(std::string onText, std::string offText) {
  onText_ = std::move(onText);
  offText_ = std::move(offText);
  UpdateText();
}

// Screen readers read the window text: the lamp's meaning, not its colour.
void LedControl::UpdateText() {
  if (!hwnd_ || !model_) return;
  const std::string& text = model_->Status() ? onText_ : offText_;
  char current[64] = "";
  GetWindowTextA(hwnd_, current, sizeof current);
  if (text != current) SetWindowTextA(hwnd_, text.c_str());
}

void LedControl::SetLampSide(int side) {
  if (side == scaledImages_.Side()) return;
  scaledImages_.SetSide(side);
  model_->ReloadImages();
}

// The background is whatever the parent paints under the control: the
// parent draws it into our off-screen canvas (its WM_ERASEBKGND and
// WM_PRINTCLIENT, offset to our position), which works for plain windows,
// group boxes and themed panels alike. Where the parent cannot, its button
// face colour stands in.
void LedControl::PaintTo(HDC dc) {
  RECT rc;
  GetClientRect(hwnd_, &rc);
  DibCanvas canvas(rc.right, rc.bottom);
  if (!canvas.Valid()) return;
  if (FAILED(DrawThemeParentBackground(hwnd_, canvas.Dc(), nullptr))) {
    GdiObject<HBRUSH> face(CreateSolidBrush(GetSysColor(COLOR_BTNFACE)));
    FillRect(canvas.Dc(), &rc, face.Get());
  }
  Bitmap picture;
  canvas.CopyTo(picture);
  model_->Compose(picture);
  BlitBitmap(dc, 0, 0, picture);
}

LRESULT LedControl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_TIMER:
      if (wParam == timer_.Id()) {
        model_->ToggleTimer();
        return 0;
      }
      break;
    case WM_WINDOWPOSCHANGING: {
      auto* pos = reinterpret_cast<WINDOWPOS*>(lParam);
      if (!(pos->flags & SWP_NOSIZE) || model_->AutoSize()) {
        int width = pos->cx, height = pos->cy;
        model_->ConstrainSize(width, height);
        if (width != pos->cx || height != pos->cy) {
          pos->cx = width;
          pos->cy = height;
          pos->flags &= ~static_cast<UINT>(SWP_NOSIZE);
        }
      }
      return 0;
    }
    case WM_SYSCOLORCHANGE:
      model_->SystemColorsChanged();
      return 0;
    case WM_DESTROY:
      timer_.Stop();
      break;
  }
  return PaintedControl::HandleMessage(message, wParam, lParam);
}

}  // namespace ovg::ui::win32
