/*
 * Adapts a Win32 window and the screen to the placement storage. Placement is copied field by
 * field between WINDOWPLACEMENT and TWindowPlacement. Window state comes live from the system
 * while the window is visible, and from the stored state_ otherwise; SetWindowState always records
 * that state so it can be applied at the first showing.
 */
#include "storage/win32/Win32PlacementWindow.h"

#include "base/Exception.h"

namespace ovg {

RECT TWin32PlacementWindow::Rect() const {
  // Zero-initialised so that, without a handle, Left, Top, Width and Height all come out as 0.
  RECT rect{};
  if (handle_ != nullptr) GetWindowRect(handle_, &rect);
  return rect;
}

bool TWin32PlacementWindow::GetPlacement(TWindowPlacement& placement) const {
  WINDOWPLACEMENT wp{};
  // GetWindowPlacement requires length to be set to the structure's size before the call; on
  // failure the function returns false before writing placement, so the caller's record is left as
  // it was.
  wp.length = sizeof wp;
  if (handle_ == nullptr || !GetWindowPlacement(handle_, &wp)) return false;
  placement.length = wp.length;
  placement.flags = wp.flags;
  placement.showCmd = wp.showCmd;
  placement.ptMinPosition = {wp.ptMinPosition.x, wp.ptMinPosition.y};
  placement.ptMaxPosition = {wp.ptMaxPosition.x, wp.ptMaxPosition.y};
  placement.rcNormalPosition = {wp.rcNormalPosition.left, wp.rcNormalPosition.top, wp.rcNormalPosition.right,
                                wp.rcNormalPosition.bottom};
  return true;
}

bool TWin32PlacementWindow::SetPlacement(const TWindowPlacement& placement) {
  if (handle_ == nullptr) return false;
  WINDOWPLACEMENT wp{};
  // The length is always the system structure's size; placement.length is not consulted.
  wp.length = sizeof wp;
  wp.flags = placement.flags;
  wp.showCmd = placement.showCmd;
  wp.ptMinPosition = {placement.ptMinPosition.x, placement.ptMinPosition.y};
  wp.ptMaxPosition = {placement.ptMaxPosition.x, placement.ptMaxPosition.y};
  wp.rcNormalPosition = {placement.rcNormalPosition.left, placement.rcNormalPosition.top,
                         placement.rcNormalPosition.right, placement.rcNormalPosition.bottom};
  return SetWindowPlacement(handle_, &wp) != FALSE;
}

TWindowState TWin32PlacementWindow::WindowState() const {
  // Minimized is tested before maximized; a hidden window reports the pending state_ instead of
  // asking the system.
  if (IsVisible()) {
    if (::IsIconic(handle_)) return TWindowState::wsMinimized;
    if (IsZoomed(handle_)) return TWindowState::wsMaximized;
    return TWindowState::wsNormal;
  }
  return state_;
}

void TWin32PlacementWindow::SetWindowState(TWindowState state) {
  state_ = state;
  // A window not shown yet takes the state when it is first shown.
  if (!IsVisible()) return;
  ShowWindow(handle_, ShowCommandForState());
}

int TWin32PlacementWindow::ShowCommandForState() const {
  switch (state_) {
    case TWindowState::wsMinimized:
      return SW_SHOWMINIMIZED;
    case TWindowState::wsMaximized:
      return SW_SHOWMAXIMIZED;
    case TWindowState::wsNormal:
      break;
  }
  // wsNormal, and any value outside the three cases, gives SW_SHOWNORMAL.
  return SW_SHOWNORMAL;
}

bool TWin32PlacementWindow::ApplicationMinimized() const {
  const HWND app = AppWindow();
  return app != nullptr && ::IsIconic(app) != FALSE;
}

void TWin32PlacementWindow::PostApplicationMinimize() {
  // Posted, not sent: the minimize happens when the window's message loop handles it, after this
  // returns.
  if (const HWND app = AppWindow(); app != nullptr) PostMessageA(app, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

void TWin32PlacementWindow::Update() {
  if (handle_ != nullptr) UpdateWindow(handle_);
}

void TWin32PlacementWindow::HandleException(const std::exception& error) {
  if (OnException) {
    OnException(error);
    return;
  }
  MessageBoxA(handle_, ErrorBoxText(error.what()).c_str(), title_.c_str(), MB_OK | MB_ICONERROR);
}

TSize TWin32Screen::VirtualDesktopSize() const {
  return {GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)};
}

bool TWin32Screen::PointOnMonitor(TPoint point) const {
  // MONITOR_DEFAULTTONULL makes a point outside every monitor give null, hence false, instead of
  // the nearest monitor.
  return MonitorFromPoint(POINT{point.x, point.y}, MONITOR_DEFAULTTONULL) != nullptr;
}

int TWin32Screen::PixelsPerInch() const {
  const HDC dc = GetDC(nullptr);
  const int ppi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return ppi;
}

}  // namespace ovg
