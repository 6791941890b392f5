#pragma once
// The Linux HID platform: hidraw nodes listed with libudev, queried and read
// through the hidraw ioctls and file calls, and a udev monitor for hot-plug.
//
// Notices reach the controller only from DispatchNotifications, called by the
// owner on its own thread: a command-line front end waits with
// WaitForNotification (or polls PollFds in its own loop) and then dispatches.
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "hid/HidPlatform.h"

struct udev;
struct udev_monitor;

namespace ovg::linux_hid {

class LinuxHidPlatform : public HidPlatform {
 public:
  // The folder of the gauge locks by name: one every user may write and
  // every program of the machine looks in.
  static constexpr const char* kGaugeLockFolder = "/run/lock";

  LinuxHidPlatform() = default;
  // Tests lock their gauges in a folder of their own.
  explicit LinuxHidPlatform(std::string gaugeLockFolder) : gaugeLockFolder_(std::move(gaugeLockFolder)) {}
  ~LinuxHidPlatform() override;
  LinuxHidPlatform(const LinuxHidPlatform&) = delete;
  LinuxHidPlatform& operator=(const LinuxHidPlatform&) = delete;

  // The descriptors that become readable when a notice is waiting.
  std::vector<int> PollFds() const;
  // Waits up to timeoutMs (-1: no limit) for a notice; true when one waits.
  bool WaitForNotification(int timeoutMs);
  // Delivers the waiting notices to the controller: the posted ones in order,
  // then one "device nodes changed" for any hot-plug events received.
  int DispatchNotifications();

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
  std::string gaugeLockFolder_ = kGaugeLockFolder;
  // An open node. A node the user may not open at all still gets a handle
  // without descriptor: its attributes and serial number come from sysfs,
  // and its feature calls fail, like a query-only handle on Windows.
  struct Node {
    int fd = -1;
    std::string path;
  };
  const Node* Find(HidHandle handle) const;
  int FdOf(HidHandle handle) const;

  struct udev* udev_ = nullptr;
  struct udev_monitor* monitor_ = nullptr;
  int wakeFd_ = -1;  // eventfd signalled by PostNotice
  HidNoticeTarget* target_ = nullptr;
  std::deque<std::int32_t> posted_;
  mutable std::mutex mutex_;
  std::map<HidHandle, Node> nodes_;
  HidHandle nextHandle_ = 1;
};

}  // namespace ovg::linux_hid
