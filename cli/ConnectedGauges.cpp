#include "cli/ConnectedGauges.h"

#include <algorithm>
#include <utility>

namespace ovg::cli {

ConnectedGauges::ConnectedGauges(THidDeviceController& controller) : controller_(controller) {
  controller_.SetOnEnumerate(THidEnumerateEvent::Bind<&ConnectedGauges::Enumerate>(this));
  try {
    // Runs a first pass at once.
    controller_.SetOnDeviceChange(TNotifyEvent::Bind<&ConnectedGauges::DeviceChange>(this));
  } catch (const EControllerError&) {
    passFailed_ = true;
  }
}

void ConnectedGauges::RepeatFailedPass() {
  if (!passFailed_) return;
  passFailed_ = false;
  try {
    controller_.DeviceChange();
  } catch (const EControllerError&) {
    passFailed_ = true;
  }
}

ConnectedGauges::~ConnectedGauges() {
  controller_.SetOnDeviceChange({});
  controller_.SetOnEnumerate({});
  ReleaseAll();
}

void ConnectedGauges::ReleaseAll() {
  for (auto& gauge : claimed_) controller_.ReleaseDevice(gauge.device);
  claimed_.clear();
}

void ConnectedGauges::DeviceChange(void*) {
  ReleaseAll();
  inaccessible_.clear();
  pass_.clear();
  controller_.EnumerateDevices();
  Publish(std::move(pass_));
  pass_.clear();
}

bool ConnectedGauges::Enumerate(THidDevice* device, std::int32_t index) {
  if (auto gauge = ClaimGauge(controller_, *device, index)) {
    GaugeEntry entry;
    entry.serialMissing = gauge->serial.empty();
    entry.key = entry.serialMissing ? gauge->path : gauge->serial;
    entry.name = gauge->text;
    entry.path = gauge->path;
    entry.readWrite = device->HasReadWriteAccess();
    if (!entry.readWrite) inaccessible_.push_back(gauge->path);
    pass_.push_back(std::move(entry));
    claimed_.push_back(std::move(*gauge));
  }
  return true;
}

void ConnectedGauges::Publish(std::vector<GaugeEntry> entries) {
  {
    std::lock_guard lock(mutex_);
    auto listed = [&](const std::string& key) {
      return std::any_of(entries.begin(), entries.end(), [&](const GaugeEntry& e) { return e.key == key; });
    };
    // Pairings whose gauge without serial is gone are over.
    std::erase_if(returnedAs_, [&](const auto& pair) { return !listed(pair.first); });
    for (auto& entry : entries) {
      if (auto it = returnedAs_.find(entry.key); it != returnedAs_.end()) {
        entry.returnOf = it->second;
        continue;
      }
      const bool arrived = std::none_of(entries_.begin(), entries_.end(), [&](const GaugeEntry& e) { return e.key == entry.key; });
      if (!entry.serialMissing || !arrived) continue;
      // A gauge without serial arrives: the first awaited gauge that is gone
      // and has no stand-in yet takes it as its return.
      for (const auto& key : awaited_) {
        const bool taken = std::any_of(returnedAs_.begin(), returnedAs_.end(), [&](const auto& p) { return p.second == key; });
        if (listed(key) || taken) continue;
        returnedAs_[entry.key] = key;
        entry.returnOf = key;
        break;
      }
    }
    entries_ = std::move(entries);
    ++generation_;
  }
  changed_.notify_all();
}

std::vector<GaugeEntry> ConnectedGauges::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

std::optional<GaugeEntry> ConnectedGauges::Find(const std::string& serial) const {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->key == serial || it->name == serial) return *it;
  }
  return std::nullopt;
}

std::uint64_t ConnectedGauges::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

bool ConnectedGauges::WaitForChange(std::uint64_t& seen, Clock::time_point deadline) const {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_until(lock, deadline, [&] { return generation_ != seen; })) return false;
  seen = generation_;
  return true;
}

void ConnectedGauges::AwaitReturn(const std::string& key) {
  std::lock_guard lock(mutex_);
  awaited_.insert(key);
}

void ConnectedGauges::EndAwait(const std::string& key) {
  std::lock_guard lock(mutex_);
  awaited_.erase(key);
}

std::optional<GaugeEntry> ConnectedGauges::ReturnOf(const std::string& key) const {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->key == key || it->returnOf == key) return *it;
  }
  return std::nullopt;
}

}  // namespace ovg::cli
