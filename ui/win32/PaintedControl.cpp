/*
 * Sends painting to the derived PaintTo. Erasing is reported done without drawing, so PaintTo must
 * cover the whole client area; WM_PRINTCLIENT draws into the caller's DC.
 */
#include "ui/win32/PaintedControl.h"

#include "ui/win32/Gdi.h"

namespace ovg::ui::win32 {

LRESULT PaintedControl::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_ERASEBKGND:
      return 1;
    case WM_PAINT: {
      ScopedPaint paint(hwnd_);
      PaintTo(paint.Get());
      return 0;
    }
    case WM_PRINTCLIENT:
      PaintTo(reinterpret_cast<HDC>(wParam));
      return 0;
    default:
      return ControlWindow::HandleMessage(message, wParam, lParam);
  }
}

}  // namespace ovg::ui::win32
