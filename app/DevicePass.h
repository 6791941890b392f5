#pragma once
// One pass over the HID controller's devices, the same for every front end:
// the gauges the last pass claimed go back to the controller, the controller
// enumerates, each gauge is claimed and listed in the controller's order,
// and the pass's entries go to the front end's roster. The window's gauge
// list and ovgauge's connected gauges are both built by it, from their
// handlers of the controller's OnDeviceChange and OnEnumerate.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/GaugeClaim.h"
#include "app/GaugeRoster.h"
#include "hid/HidControllerClass.h"

namespace ovg {

class DevicePass {
 public:
  explicit DevicePass(THidDeviceController& controller) : controller_(controller) {}
  // Whatever is still claimed goes back.
  ~DevicePass() { Release(); }
  DevicePass(const DevicePass&) = delete;
  DevicePass& operator=(const DevicePass&) = delete;

  // Every gauge the last pass claimed goes back to the controller, which
  // destroys one that is gone: `released` is told of each first, so that
  // the front end drops what refers to it.
  void Release(const std::function<void(THidDevice*)>& released = {});
  // Releases and runs the controller's enumeration, which calls the front
  // end's OnEnumerate handler, and that calls Enumerate.
  void Run();
  // For the device at this index of the running enumeration: claims and
  // lists it when it is a gauge; null for any other device.
  const ListedGauge* Enumerate(THidDevice& device, std::int32_t index);
  // The pass is over: its gauges as the roster lists them.
  std::vector<RosterEntry> Take();
  // The gauges of the last pass this user may not open: their paths.
  const std::vector<std::string>& Inaccessible() const { return inaccessible_; }

 private:
  THidDeviceController& controller_;
  std::vector<ListedGauge> claimed_;
  std::vector<RosterEntry> entries_;
  std::vector<std::string> inaccessible_;
};

}  // namespace ovg
