/*
 * Checks a device's vendor and product IDs, claims the gauge from the controller by its index, and
 * describes it by serial, list name, path and port.
 */
#include "app/GaugeClaim.h"

#include "app/GaugeIdentity.h"
#include "base/Text.h"

namespace ovg {

std::optional<ListedGauge> ClaimGauge(THidDeviceController& controller, THidDevice& device, std::int32_t index) {
  if (!gauge::IsGauge(device.Attributes())) return std::nullopt;
  THidDevice* claimed = nullptr;
  controller.ClaimByIndex(index, claimed);
  return DescribeGauge(device);
}

ListedGauge DescribeGauge(THidDevice& device) {
  ListedGauge listed;
  listed.device = &device;
  listed.serial = NarrowText(device.SerialNumber());
  // An empty serial is listed as kSerialMissing.
  listed.text = gauge::ListName(listed.serial);
  listed.path = device.PnPInfo().DevicePath;
  listed.port = device.PnPInfo().Port;
  return listed;
}

}  // namespace ovg
