/*
 * Gives each control object its own window and sends that window's messages to the object's
 * virtual HandleMessage. RegisterControlClass installs the shared WindowProc for a class.
 * CreateControl passes `this` as the creation parameter. WindowProc stores that pointer in the
 * window's user data on WM_NCCREATE, reads it back for every later message, and clears it after
 * WM_NCDESTROY so Handle() turns null.
 */
#include "ui/win32/ControlWindow.h"

namespace ovg::ui::win32 {

ControlWindow::~ControlWindow() {
  if (hwnd_) {
    // Detach first: the window's last messages must not reach a half
    // destroyed object.
    SetWindowLongPtrA(hwnd_, GWLP_USERDATA, 0);
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
}

bool ControlWindow::RegisterControlClass(const char* className, UINT classStyle) {
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  // A class registered earlier, by another control of the same kind, counts as success, so Create
  // may call this once per control.
  if (GetClassInfoExA(GetModuleHandleA(nullptr), className, &wc)) return true;
  wc.cbSize = sizeof wc;
  wc.style = classStyle;
  wc.lpfnWndProc = &ControlWindow::WindowProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, reinterpret_cast<LPCSTR>(IDC_ARROW));
  wc.hbrBackground = nullptr;  // every control paints its whole client area
  wc.lpszClassName = className;
  return RegisterClassExA(&wc) != 0;
}

bool ControlWindow::CreateControl(const char* className, DWORD exStyle, const ControlArgs& args) {
  // WindowProc fills hwnd_ during this call on WM_NCCREATE, so success is read from hwnd_ rather
  // than from the returned handle.
  CreateWindowExA(exStyle, className, "", args.Style, args.X, args.Y, args.Width, args.Height, args.Parent,
                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(args.Id)), GetModuleHandleA(nullptr), this);
  return hwnd_ != nullptr;
}

LRESULT ControlWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK ControlWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* self = static_cast<ControlWindow*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    self->hwnd_ = window;
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
  }
  auto* self = reinterpret_cast<ControlWindow*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  // Messages that come before WM_NCCREATE, or after the pointer is cleared, find no object and get
  // the default handling.
  if (!self) return DefWindowProcA(window, message, wParam, lParam);
  const LRESULT result = self->HandleMessage(message, wParam, lParam);
  // The object still handles WM_NCDESTROY itself; only afterwards does it lose its window.
  if (message == WM_NCDESTROY) {
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    self->hwnd_ = nullptr;
  }
  return result;
}

}  // namespace ovg::ui::win32
