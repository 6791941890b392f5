#pragma once
// The Windows HID platform: the setup library lists the HID interfaces, the
// HID library queries them, kernel file calls open and read them, and a
// hidden top-level window receives the device-change broadcast.
#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "hid/HidPlatform.h"

namespace ovg::win32 {

// How many writers may share a hub's name (or the unnamed gauges') at once:
// more writers of gauges with serial numbers restarting on one hub at the
// same moment than this are refused as busy and retried.
inline constexpr std::size_t kGroupLockSlots = 32;

class WinHidPlatform : public HidPlatform {
 public:
  WinHidPlatform() = default;
  ~WinHidPlatform() override;
  WinHidPlatform(const WinHidPlatform&) = delete;
  WinHidPlatform& operator=(const WinHidPlatform&) = delete;

  // The hidden window that receives WM_DEVICECHANGE; null unless notifying.
  HWND NotifyWindow() const { return window_; }
  // How many times the interfaces were listed (one per pass).
  int ScanCount() const { return scans_; }
  // An error that a notice-driven pass raised while no error handler was
  // installed on the controller: errors may not cross the window procedure,
  // so it is kept here for the front end.
  std::exception_ptr TakeNoticeError();

  bool BindLibraries() override;
  void ReleaseLibraries() override;
  bool StartNotifications(HidNoticeTarget& target) override;
  void PostNotice(std::int32_t lParam) override;
  void StopNotifications() override;
  bool ListInterfaces(std::vector<HidInterfaceEntry>& interfaces) override;
  HidHandle Open(const std::string& path, HidOpenAccess access) override;
  void Close(HidHandle handle) override;
  bool GetAttributes(HidHandle handle, THidAttributes& attributes) override;
  bool GetFeature(HidHandle handle, void* buffer, std::int32_t length) override;
  bool SetFeature(HidHandle handle, void* buffer, std::int32_t length) override;
  bool GetSerialNumberString(HidHandle handle, char16_t* buffer, std::uint32_t bytes) override;
  HidStringResult GetIndexedString(HidHandle handle, std::uint32_t index, char16_t* buffer,
                                   std::uint32_t bytes) override;
  bool GetInputReportLength(HidHandle handle, std::uint16_t& length) override;
  std::shared_ptr<HidReadChannel> OpenRead(const std::string& path, std::uint32_t& error) override;
  HidLockAttempt TryLock(const std::string& path, HidLockMode mode) override;
  HidLockAttempt TryLockGauge(const GaugeLockName& name, HidLockMode mode) override;

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  bool setupBound_ = false;
  bool hidBound_ = false;
  GUID hidClassGuid_{};
  HWND window_ = nullptr;
  HidNoticeTarget* target_ = nullptr;
  int scans_ = 0;
  std::exception_ptr noticeError_;
};

}  // namespace ovg::win32
