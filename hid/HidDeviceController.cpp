#include <algorithm>
#include <utility>

#include "base/FlagScope.h"
#include "hid/HidControllerClass.h"

namespace ovg {

namespace {

// A listed device and a candidate are one interface only when both the
// instance number and the open path agree. Instance numbers alone are not
// enough: they may be handed out afresh on every enumeration (Wine numbers
// from 0 each time) or reused after a removal, so a new device can carry the
// number of one already listed; the path of one physical interface, in turn,
// stays the same as long as it is plugged.
bool SameInterface(const THidPnPInfo& a, const THidPnPInfo& b) {
  return a.DeviceInstance == b.DeviceInstance && a.DevicePath == b.DevicePath;
}

}  // namespace

THidDeviceController::THidDeviceController(HidPlatform& platform, HidDispatcher* dispatcher, bool loading)
    : platform_(platform), dispatcher_(dispatcher), loading_(loading) {
  hidLibraryBound_ = platform_.BindLibraries();
  if (!hidLibraryBound_) return;  // inert: no notices, every pass finds nothing
  platform_.StartNotifications(*this);
  // The first pass runs from the owner's loop, once the owning window has been
  // loaded and its handlers assigned; -1 makes it report a change even when
  // no device is present.
  platform_.PostNotice(kForcedChangeParam);
}

THidDeviceController::~THidDeviceController() {
  destroying_ = true;
  onDeviceChange_ = TNotifyEvent();
  onDeviceUnplug_ = THidPlugEvent();
  onEnumerate_ = THidEnumerateEvent();
  if (hidLibraryBound_) platform_.StopNotifications();
  std::vector<THidDevice*> list = std::move(deviceList_);
  deviceList_.clear();
  for (THidDevice* device : list) {
    device->controller_ = nullptr;
    if (device->Claimed()) {
      // The application still holds it; it only learns that it is gone.
      device->Unplug();
    } else {
      delete device;
    }
  }
  platform_.ReleaseLibraries();
}

void THidDeviceController::SetDevThreadSleepTime(std::int32_t value) {
  if (value == devThreadSleepTime_) return;
  for (THidDevice* device : deviceList_) {
    if (device->ThreadSleepTime() == devThreadSleepTime_) device->SetThreadSleepTime(value);
  }
  devThreadSleepTime_ = value;
}

void THidDeviceController::SetOnDeviceChange(const TNotifyEvent& handler) {
  if (handler.SameRoutine(onDeviceChange_)) return;
  onDeviceChange_ = handler;
  if (!loading_) DeviceChange();
}

void THidDeviceController::SetOnDeviceData(const THidDataEvent& handler) {
  if (handler.SameRoutine(onDeviceData_)) return;
  THidDataEvent previous = onDeviceData_;
  onDeviceData_ = handler;
  for (THidDevice* device : std::vector<THidDevice*>(deviceList_)) {
    if (device->DataHandler().SameRoutine(previous)) device->SetDataHandler(handler);
  }
}

void THidDeviceController::SetOnDeviceDataError(const THidDataErrorEvent& handler) {
  if (handler.SameRoutine(onDeviceDataError_)) return;
  THidDataErrorEvent previous = onDeviceDataError_;
  onDeviceDataError_ = handler;
  for (THidDevice* device : deviceList_) {
    if (device->DataErrorHandler().SameRoutine(previous)) device->SetDataErrorHandler(handler);
  }
}

void THidDeviceController::SetOnDeviceUnplug(const THidPlugEvent& handler) {
  if (handler.SameRoutine(onDeviceUnplug_)) return;
  THidPlugEvent previous = onDeviceUnplug_;
  onDeviceUnplug_ = handler;
  for (THidDevice* device : deviceList_) {
    if (device->UnplugHandler().SameRoutine(previous)) device->SetUnplugHandler(handler);
  }
}

bool THidDeviceController::Notify(std::uint32_t eventType, std::int32_t lParam) {
  if (destroying_ || eventType != kDbtDevNodesChanged || inDeviceChange_) return false;
  changeParam_ = lParam;
  FlagScope guard(inDeviceChange_);
  try {
    DeviceChange();
  } catch (const Exception& error) {
    if (!onNoticeError_) throw;
    onNoticeError_(this, error);
  }
  return true;
}

void THidDeviceController::DeviceChangeNotice(std::uint32_t eventType, std::int32_t lParam) {
  Notify(eventType, lParam);
}

std::vector<std::unique_ptr<THidDevice>> THidDeviceController::Scan() {
  std::vector<std::unique_ptr<THidDevice>> candidates;
  if (!hidLibraryBound_) return candidates;
  std::vector<HidInterfaceEntry> interfaces;
  if (!platform_.ListInterfaces(interfaces)) return candidates;
  // Building a candidate opens its interface; one that cannot be opened or
  // identified raises out of the pass, and the candidates built so far go
  // with the vector, none of them listed.
  for (const HidInterfaceEntry& entry : interfaces) {
    auto info = std::make_unique<THidPnPInfo>(THidPnPInfo{entry.DeviceInstance, entry.DevicePath, entry.Port});
    candidates.push_back(std::make_unique<THidDevice>(std::move(info), this));
  }
  return candidates;
}

void THidDeviceController::DeviceChange() {
  bool changed = changeParam_ == kForcedChangeParam;
  std::vector<std::unique_ptr<THidDevice>> candidates = Scan();
  auto isCandidate = [&](const THidPnPInfo& listed) {
    return std::any_of(candidates.begin(), candidates.end(),
                       [&](const auto& c) { return c && SameInterface(c->PnPInfo(), listed); });
  };

  // Removals, from the end of the list toward its start. Handlers may change
  // the list (a removal handler may release the device it is told about), so
  // the index is re-checked against the list as it is now.
  for (std::size_t i = deviceList_.size(); i-- > 0;) {
    if (i >= deviceList_.size()) continue;
    THidDevice* device = deviceList_[i];
    if (device->Plugged() && isCandidate(device->PnPInfo())) continue;
    device->Unplug();
    changed = true;
    if (onRemoval_) {
      FlagScope inEvent(device->inEvent_);
      onRemoval_(device);
    }
    std::int32_t index = IndexOf(device);
    if (index >= 0 && !device->Claimed()) {
      deviceList_.erase(deviceList_.begin() + index);
      delete device;
    }
  }

  // Candidates for devices already listed are discarded.
  for (auto& candidate : candidates) {
    bool known = std::any_of(deviceList_.begin(), deviceList_.end(), [&](const THidDevice* d) {
      return d->Plugged() && SameInterface(d->PnPInfo(), candidate->PnPInfo());
    });
    if (known) {
      candidate->controller_ = nullptr;
      candidate.reset();
    }
  }

  // Arrivals, in the platform's order.
  for (auto& candidate : candidates) {
    if (!candidate) continue;
    THidDevice* device = candidate.release();
    deviceList_.push_back(device);
    changed = true;
    if (onArrival_) {
      FlagScope inEvent(device->inEvent_);
      onArrival_(device);
    }
  }
  candidates.clear();

  if (changed && onDeviceChange_) onDeviceChange_(this);
}

std::int32_t THidDeviceController::EnumerateDevices() {
  std::int32_t visited = 0;
  const std::size_t count = deviceList_.size();
  for (std::size_t i = 0; i < count && i < deviceList_.size(); ++i) {
    THidDevice* device = deviceList_[i];
    if (!device->Plugged()) continue;
    ++visited;
    if (!EnumerateStep(*device, static_cast<std::int32_t>(i))) break;
  }
  return visited;
}

bool THidDeviceController::EnumerateStep(THidDevice& device, std::int32_t index) {
  if (!onEnumerate_) return false;
  bool more = false;
  {
    FlagScope inEvent(device.inEvent_);
    try {
      more = onEnumerate_(&device, index);
    } catch (...) {
      device.inEvent_ = false;
      if (!device.Claimed()) device.CloseHandles();
      throw;
    }
  }
  // Only a device the handler kept stays open.
  if (!device.Claimed()) device.CloseHandles();
  return more;
}

bool THidDeviceController::ClaimByIndex(std::int32_t index, THidDevice*& device) {
  device = nullptr;
  if (index < 0 || static_cast<std::size_t>(index) >= deviceList_.size()) return false;
  THidDevice* candidate = deviceList_[static_cast<std::size_t>(index)];
  if (candidate->Claimed()) return false;
  device = candidate;
  device->claimed_ = true;
  device->StartReadThread();
  return true;
}

void THidDeviceController::ReleaseDevice(THidDevice*& device) {
  if (device == nullptr) return;
  THidDevice* released = device;
  released->StopReadThread();
  released->CloseHandles();
  if (released->Plugged()) {
    released->claimed_ = false;
  } else {
    delete released;  // its destruction removes its entry
  }
  device = nullptr;
}

std::int32_t THidDeviceController::IndexOf(const THidDevice* device) const {
  auto it = std::find(deviceList_.begin(), deviceList_.end(), device);
  if (it == deviceList_.end()) return -1;
  return static_cast<std::int32_t>(it - deviceList_.begin());
}

}  // namespace ovg
