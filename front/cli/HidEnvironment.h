#pragma once
// Where the command line finds gauges: the machine's HID devices, or
// simulated gauges on an in-memory HID platform. Either way the HID
// controller delivers plug and unplug notices, and the command line waits for
// them instead of polling.
#include <cstdio>
#include <memory>
#include <string>

#include "front/cli/CommandLine.h"
#include "hid/HidPlatform.h"

namespace ovg::cli {

class HidEnvironment {
 public:
  virtual ~HidEnvironment() = default;
  virtual HidPlatform& Platform() = 0;
  // Delivers the notices that are waiting to the controller.
  virtual void DispatchPending() = 0;
  // Waits up to timeoutMs for a notice and delivers it; false on time-out.
  virtual bool WaitForNotice(int timeoutMs) = 0;
  // A line of advice when no gauge is found (e.g. about access rights).
  virtual std::string NotFoundAdvice() const { return {}; }
  // Why a listed gauge may be denied to this user, and what helps.
  virtual std::string AccessAdvice() const { return {}; }
};

// The simulated gauges of --simulate.
std::unique_ptr<HidEnvironment> MakeSimulatedEnvironment(const Options& options);
// The machine's own HID devices (Linux: hidraw and udev; Windows: the HID and
// setup libraries).
std::unique_ptr<HidEnvironment> MakeSystemEnvironment();

}  // namespace ovg::cli
