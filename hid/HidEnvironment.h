#pragma once
// Where a program finds gauges: the machine's HID devices, or simulated
// gauges on an in-memory HID platform (sim/SimulatedHidEnvironment.h). Either
// way the HID controller delivers plug and unplug notices, and the program
// waits for them instead of polling.
#include <string>

#include "hid/HidPlatform.h"

namespace ovg {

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

}  // namespace ovg
