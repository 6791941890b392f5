// The machine's gauges on Linux: hidraw nodes, with the udev monitor's
// hot-plug events as notices.
#include <cstdio>
#include <memory>

#include "app/GaugeIdentity.h"
#include "front/cli/GaugeSources.h"
#include "hid/linux/AccessAdvice.h"
#include "hid/linux/LinuxHidPlatform.h"

namespace ovg::cli {
namespace {

// Wraps one LinuxHidPlatform. Notices reach the caller only through DispatchPending or
// WaitForNotice, so they are handled on whichever thread calls those two.
class LinuxHidEnvironment final : public HidEnvironment {
 public:
  HidPlatform& Platform() override { return platform_; }
  void DispatchPending() override {
    // A zero timeout makes this a poll that returns at once when nothing is pending. Only a ready
    // notification leads to a dispatch.
    if (platform_.WaitForNotification(0)) platform_.DispatchNotifications();
  }
  bool WaitForNotice(int timeoutMs) override {
    // A timeout returns false. Otherwise what arrived is dispatched and true is returned, whether
    // or not the dispatch changed anything.
    if (!platform_.WaitForNotification(timeoutMs)) return false;
    platform_.DispatchNotifications();
    return true;
  }
  std::string NotFoundAdvice() const override {
    char usbId[16];
    // Four lowercase hex digits each, colon-separated, as lsusb prints them. That is 9 characters
    // plus the terminator, well inside 16 bytes.
    std::snprintf(usbId, sizeof usbId, "%04x:%04x", gauge::kVendorId, gauge::kProductId);
    return std::string("ovgauge: no gauge found. Check that it is plugged in (lsusb lists ") + usbId +
           "). If its hidraw node\n"
           "  exists but cannot be opened, install the udev rule (the ovgauge package does; from a build:\n"
           "  sudo cp build/linux/cli/" + linux_hid::UdevRuleName() +
           " /etc/udev/rules.d/ && sudo udevadm control --reload\n"
           "  && sudo udevadm trigger), then replug it.";
  }
  std::string AccessAdvice() const override {
    // The separator is the same newline and two-space indent that NotFoundAdvice uses between its
    // lines.
    return linux_hid::AccessAdvice("\n  ");
  }

 private:
  linux_hid::LinuxHidPlatform platform_;
};

}  // namespace

// Each call builds a fresh environment that owns its own platform.
std::unique_ptr<HidEnvironment> MakeSystemEnvironment() { return std::make_unique<LinuxHidEnvironment>(); }

}  // namespace ovg::cli
