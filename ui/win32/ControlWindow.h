#pragma once
// The base of our Win32 controls: one window per C++ object, messages
// dispatched to a virtual handler. The object owns its window: destroying
// the object destroys the window, and a window destroyed with its parent
// leaves the object without one (Handle() becomes null).
#include <windows.h>

namespace ovg::ui::win32 {

// Where and under whom a control is created.
struct ControlArgs {
  HWND Parent = nullptr;
  int Id = 0;
  int X = 0, Y = 0, Width = 0, Height = 0;
  DWORD Style = WS_CHILD | WS_VISIBLE;
};

class ControlWindow {
 public:
  virtual ~ControlWindow();
  ControlWindow(const ControlWindow&) = delete;
  ControlWindow& operator=(const ControlWindow&) = delete;

  HWND Handle() const { return hwnd_; }

 protected:
  ControlWindow() = default;
  // Registers `className` once per process; the procedure dispatches to
  // HandleMessage of the object given at creation.
  static bool RegisterControlClass(const char* className, UINT classStyle);
  bool CreateControl(const char* className, DWORD exStyle, const ControlArgs& args);
  virtual LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  void Invalidate() const {
    if (hwnd_) InvalidateRect(hwnd_, nullptr, FALSE);
  }

  HWND hwnd_ = nullptr;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
};

}  // namespace ovg::ui::win32
