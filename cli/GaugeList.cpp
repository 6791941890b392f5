/*
 * Lists the gauges claimed from the HID controller: each change notice releases earlier claims,
 * enumerates again, claims each gauge, notes paths lacking read-write access and counts the pass.
 * Also formats the access-denied text and prints the advice shown when no gauge is found.
 */
#include "cli/GaugeList.h"

#include <cstdio>
#include <utility>

#include "cli/GaugeSource.h"

namespace ovg::cli {

GaugeList::GaugeList(THidDeviceController& controller) : controller_(controller) {
  // Bound before the change handler, since a change pass calls Enumerate.
  controller_.SetOnEnumerate(THidEnumerateEvent::Bind<&GaugeList::Enumerate>(this));
  controller_.SetOnDeviceChange(TNotifyEvent::Bind<&GaugeList::DeviceChange>(this));
}

GaugeList::~GaugeList() {
  // Handlers are cleared before the release, so no pass runs while gauges go back.
  controller_.SetOnDeviceChange({});
  controller_.SetOnEnumerate({});
  ReleaseAll();
}

const ListedGauge* GaugeList::Find(const std::string& serial) const {
  // The last listed wins, as in the window's list.
  for (auto it = gauges_.rbegin(); it != gauges_.rend(); ++it) {
    // Matches either the serial number or the listed text.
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
  // Counted after enumeration, so a caller seeing a new count also sees that pass's full list.
  ++passes_;
}

bool GaugeList::Enumerate(THidDevice* device, std::int32_t index) {
  if (auto gauge = ClaimGauge(controller_, *device, index)) {
    if (!device->HasReadWriteAccess()) inaccessible_.push_back(gauge->path);
    gauges_.push_back(std::move(*gauge));
  }
  // Returning true keeps the enumeration going over every device.
  return true;
}

std::string AccessDeniedText(const std::string& path) {
  return path + " cannot be opened for reading and writing (access denied)";
}

void PrintNotFoundAdvice(const GaugeList& list, const GaugeSource& source, std::FILE* err) {
  for (const auto& path : list.Inaccessible()) {
    std::fprintf(err, "ovgauge: %s\n", AccessDeniedText(path).c_str());
  }
  const std::string advice = source.NotFoundAdvice();
  // The source may have no advice; then nothing more is printed.
  if (!advice.empty()) std::fprintf(err, "%s\n", advice.c_str());
}

}  // namespace ovg::cli
