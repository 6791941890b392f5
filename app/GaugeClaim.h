#pragma once
// Claims the gauges of one enumeration pass of the HID controller. Both the
// window's drop-down and the command line's list call it from their
// OnEnumerate handler, so they list the same gauges, in the controller's
// order, under the same names.
#include <cstdint>
#include <optional>
#include <string>

#include "hid/HidControllerClass.h"

namespace ovg {

struct ListedGauge {
  THidDevice* device = nullptr;  // lent by the controller until released
  std::string serial;            // as read; empty when the gauge has none
  std::string text;              // the name it is listed under
  std::string path;
  std::string port;  // the USB port; empty when the platform cannot tell
};

// A gauge as it is listed, claimed or not.
ListedGauge DescribeGauge(THidDevice& device);

// When the device at this index of the running pass is a gauge, claims it
// from the controller and describes it; otherwise leaves it alone.
std::optional<ListedGauge> ClaimGauge(THidDeviceController& controller, THidDevice& device, std::int32_t index);

}  // namespace ovg
