#pragma once
// The main window of the Windows program: a fixed-size window laid out in
// four bands above a status bar, as the tool's users know it, designed at 96
// pixels per inch and scaled to the density of the monitor it is on. The window only
// creates, places and paints its controls and forwards its events; what the
// events do is the updater's logic (TMain).
#include <windows.h>

#include <functional>
#include <memory>

#include "app/MainControls.h"
#include "app/WindowEvents.h"
#include "ui/MainLayout.h"

namespace ovg::win32 {

// The control identifiers of the portable layout, also the order in which
// keyboard focus visits them.
using ui::MainControlId;
using enum ui::MainControlId;

// Every window's events, and those only the Windows program's window has.
struct MainWindowEvents : WindowEvents {
  // kWakeMessage arrived: work queued for the GUI thread by another thread.
  std::function<void()> OnWake;
  // WM_TIMER of a timer set on the main window, with its identifier.
  std::function<void(UINT_PTR)> OnTimer;
  // WM_QUERYENDSESSION: false asks the system not to end the session now.
  std::function<bool()> OnQueryEndSession;
  // WM_ENDSESSION with the session really ending; the process ends after it.
  std::function<void()> OnEndSession;
};

class MainWindow {
 public:
  static constexpr const char* kClassName = "TMain";
  static constexpr int kClientWidth = ui::MainWindowDesign::kClientWidth;
  static constexpr int kClientHeight = ui::MainWindowDesign::kClientHeight;
  static constexpr UINT kWakeMessage = WM_APP + 1;

  explicit MainWindow(HINSTANCE instance);
  ~MainWindow();
  MainWindow(const MainWindow&) = delete;
  MainWindow& operator=(const MainWindow&) = delete;

  // Creates the window (hidden) and its controls.
  void Create(MainWindowEvents events);
  // Closes the window as the close box does: OnCloseQuery, OnClose, destroy.
  void Close();

  HWND Handle() const { return window_; }
  // The pixels per inch the window is laid out for.
  int Dpi() const;
  HWND Control(MainControlId id) const;
  MainControls& Controls();

 private:
  struct Impl;
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
  // Lays the window out for `dpi`; `suggested`, when given, is the window
  // rectangle the system proposes for it.
  void ApplyDpi(int dpi, const RECT* suggested);
  void PlaceProgressBar();
  // The desktop's colours changed: what was resolved from them is resolved
  // again and everything is drawn anew.
  void FollowSystemColors();

  std::unique_ptr<Impl> impl_;
  HWND window_ = nullptr;
};

}  // namespace ovg::win32
