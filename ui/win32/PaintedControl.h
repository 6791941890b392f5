#pragma once
// A control that draws its whole client area from one off-screen picture:
// no background erase (it would flicker under the picture), and the same
// drawing for the screen (WM_PAINT) and for a parent or test that asks for
// a copy (WM_PRINTCLIENT).
#include <windows.h>

#include "ui/win32/ControlWindow.h"

namespace ovg::ui::win32 {

class PaintedControl : public ControlWindow {
 public:
  // Draws the control's client area onto `dc`.
  virtual void PaintTo(HDC dc) = 0;

 protected:
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace ovg::ui::win32
