/*
 * Runs one enumeration pass. Run releases the last pass's gauges and enumerates, the controller's
 * callback calls Enumerate for each device, and Take hands the listed entries over.
 */
#include "app/DevicePass.h"

#include <utility>

namespace ovg {

void DevicePass::Release(const std::function<void(THidDevice*)>& released) {
  for (auto& gauge : claimed_) {
    if (released) released(gauge.device);
    controller_.ReleaseDevice(gauge.device);
  }
  claimed_.clear();
}

void DevicePass::Run() {
  Release();
  entries_.clear();
  inaccessible_.clear();
  controller_.EnumerateDevices();
}

const ListedGauge* DevicePass::Enumerate(THidDevice& device, std::int32_t index) {
  auto gauge = ClaimGauge(controller_, device, index);
  if (!gauge) return nullptr;
  RosterEntry entry = EntryOf(*gauge, device.HasReadWriteAccess());
  if (!entry.readWrite) inaccessible_.push_back(gauge->path);
  entries_.push_back(std::move(entry));
  claimed_.push_back(std::move(*gauge));
  // The pointer into claimed_ stays valid only until the next push_back or Release.
  return &claimed_.back();
}

std::vector<RosterEntry> DevicePass::Take() { return std::exchange(entries_, {}); }

}  // namespace ovg
