// The machine's gauges on Windows: the HID and setup libraries, with the
// device-change broadcast reaching the hidden notification window through
// this thread's message queue.
#include <windows.h>

#include <memory>

#include "front/cli/GaugeSources.h"
#include "hid/win32/WinHidPlatform.h"

namespace ovg::cli {
namespace {

class WindowsHidEnvironment final : public HidEnvironment {
 public:
  HidPlatform& Platform() override { return platform_; }
  void DispatchPending() override {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    Rethrow();
  }
  bool WaitForNotice(int timeoutMs) override {
    const int before = platform_.ScanCount();
    const DWORD start = GetTickCount();
    for (;;) {
      const DWORD elapsed = GetTickCount() - start;
      if (elapsed >= static_cast<DWORD>(timeoutMs)) return false;
      if (MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(timeoutMs) - elapsed, QS_ALLINPUT) ==
          WAIT_TIMEOUT) {
        return false;
      }
      DispatchPending();
      if (platform_.ScanCount() != before) return true;
    }
  }

 private:
  void Rethrow() {
    if (auto error = platform_.TakeNoticeError()) std::rethrow_exception(error);
  }

  win32::WinHidPlatform platform_;
};

}  // namespace

std::unique_ptr<HidEnvironment> MakeSystemEnvironment() { return std::make_unique<WindowsHidEnvironment>(); }

}  // namespace ovg::cli
