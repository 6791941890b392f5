#pragma once
// The platform services of the main window's logic on Windows.
#include <windows.h>

#include <functional>
#include <memory>

#include "app/MainPlatform.h"
#include "power/SystemPowerGuard.h"

namespace ovg::win32 {

class Win32MainPlatform final : public IMainPlatform {
 public:
  // The main window's timer behind StartRetryTimer.
  static constexpr UINT_PTR kRetryTimerId = 0x4F56;

  // The main window, for dialog keys at the message pump and as the owner of
  // the error box; set once it exists.
  void SetMainWindow(HWND window) { mainWindow_ = window; }
  // Runs whenever messages are pumped (serves work queued by other threads).
  void SetOnPump(std::function<void()> onPump) { onPump_ = std::move(onPump); }

  // Handles one message the way the message loop does.
  void Dispatch(MSG& message);

  void PumpMessages() override;
  void Sleep(unsigned milliseconds) override { ::Sleep(milliseconds); }
  void Beep(unsigned type) override { MessageBeep(type); }
  bool CtrlKeyDown() override { return GetKeyState(VK_CONTROL) < 0; }
  LocalDateTime Now() override;
  std::string ExecutablePath() override;
  std::vector<std::string> Arguments() override;
  bool TopLevelWindowExists(const std::string& windowClass) override;
  bool CopyFileReplacing(const std::string& from, const std::string& to) override;
  bool DirectoryExists(const std::string& path) override;
  void ShowErrorBox(const std::string& text, const std::string& caption) override;
  void CloseMainWindow() override;
  void StartRetryTimer(unsigned intervalMs) override;
  void StopRetryTimer() override;
  PowerGuard* Power() override { return power_.get(); }

 private:
  HWND mainWindow_ = nullptr;
  std::unique_ptr<PowerGuard> power_ = MakeSystemPowerGuard("OVGauge_Up", {});
  std::function<void()> onPump_;
};

}  // namespace ovg::win32
