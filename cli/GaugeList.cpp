#include "cli/GaugeList.h"

#include "base/Text.h"

namespace ovg::cli {

GaugeList::GaugeList(THidDeviceController& controller) : controller_(controller) {
  controller_.SetOnEnumerate(THidEnumerateEvent::Bind<&GaugeList::Enumerate>(this));
  controller_.SetOnDeviceChange(TNotifyEvent::Bind<&GaugeList::DeviceChange>(this));
}

GaugeList::~GaugeList() {
  controller_.SetOnDeviceChange({});
  controller_.SetOnEnumerate({});
  ReleaseAll();
}

const ListedGauge* GaugeList::Find(const std::string& serial) const {
  // The last listed wins, as in the window's list.
  for (auto it = gauges_.rbegin(); it != gauges_.rend(); ++it) {
    if (it->serial == serial || it->text == serial) return &*it;
  }
  return nullptr;
}

void GaugeList::ReleaseAll() {
  for (auto& gauge : gauges_) controller_.ReleaseDevice(gauge.device);
  gauges_.clear();
}

void GaugeList::DeviceChange(void*) {
  ReleaseAll();
  inaccessible_.clear();
  controller_.EnumerateDevices();
  ++passes_;
}

bool GaugeList::Enumerate(THidDevice* device, std::int32_t index) {
  const auto& attributes = device->Attributes();
  if (attributes.VendorID != kGaugeVendorId || attributes.ProductID != kGaugeProductId) return true;
  THidDevice* claimed = nullptr;
  controller_.ClaimByIndex(index, claimed);
  ListedGauge gauge;
  gauge.device = device;
  gauge.serial = NarrowText(device->SerialNumber());
  gauge.text = gauge.serial.empty() ? kSerialIsMissing : gauge.serial;
  gauge.path = device->PnPInfo().DevicePath;
  if (!device->HasReadWriteAccess()) inaccessible_.push_back(gauge.path);
  gauges_.push_back(gauge);
  return true;
}

}  // namespace ovg::cli
