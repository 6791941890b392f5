#pragma once
// The two secondary windows: the debug window, a read-only log shown only in
// developer mode, and the message box window, created hidden and never shown.
#include <windows.h>

#include <string>

#include "app/uMain.h"
#include "ui/win32/GdiHandles.h"

namespace ovg::win32 {

class TDebug final : public IDebugWindow {
 public:
  static constexpr const char* kClassName = "TDebug";

  explicit TDebug(HINSTANCE instance);
  ~TDebug();
  TDebug(const TDebug&) = delete;
  TDebug& operator=(const TDebug&) = delete;

  void Show() override;
  void AddLine(const std::string& text) override;
  // Double-clicking the memo clears it.
  void MemoDblClick();

  HWND Handle() const { return window_; }
  std::string Text() const;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK MemoProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR self);

  HWND window_ = nullptr;
  HWND memo_ = nullptr;
  Font font_;
};

class TMsgBox final {
 public:
  static constexpr const char* kClassName = "TMsgBox";

  explicit TMsgBox(HINSTANCE instance);
  ~TMsgBox();
  TMsgBox(const TMsgBox&) = delete;
  TMsgBox& operator=(const TMsgBox&) = delete;

  HWND Handle() const { return window_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  // Gives the focus to the button "But1" when shown; the window has no such
  // button, so nothing happens.
  void FormShow();

  HWND window_ = nullptr;
  HWND infoLabel_ = nullptr;
  Font font_;
};

}  // namespace ovg::win32
