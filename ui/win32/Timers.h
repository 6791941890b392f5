#pragma once
// A model's Timer as a window timer: WM_TIMER with `id` arrives at `window`,
// whose procedure calls the model's tick routine.
#include <windows.h>

#include "ui/Timer.h"

namespace ovg::ui::win32 {

class WindowTimer final : public Timer {
 public:
  explicit WindowTimer(UINT_PTR id) : id_(id) {}
  ~WindowTimer() override { Stop(); }
  WindowTimer(const WindowTimer&) = delete;
  WindowTimer& operator=(const WindowTimer&) = delete;

  // The window may be created after the model that owns the timer.
  void SetWindow(HWND window) { window_ = window; }
  UINT_PTR Id() const { return id_; }
  bool Running() const { return running_; }

  void Start(unsigned intervalMs) override {
    if (!window_) return;
    running_ = SetTimer(window_, id_, intervalMs, nullptr) != 0;
  }
  void Stop() override {
    if (running_ && window_) KillTimer(window_, id_);
    running_ = false;
  }

 private:
  UINT_PTR id_;
  HWND window_ = nullptr;
  bool running_ = false;
};

}  // namespace ovg::ui::win32
