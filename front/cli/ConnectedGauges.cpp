/*
 * Keeps a roster of the connected gauges current from the HID controller's notices, and lets other
 * threads read it and wait for it to change. During a pass the controller calls Enumerate for each
 * device, which feeds the DevicePass; DeviceChange then publishes what the pass collected and
 * raises the generation under the mutex. Waiters compare generations, so they never miss a pass
 * that came before they began to wait.
 */
#include "front/cli/ConnectedGauges.h"

#include <utility>

namespace ovg::cli {

ConnectedGauges::ConnectedGauges(THidDeviceController& controller) : controller_(controller), pass_(controller) {
  controller_.SetOnEnumerate(THidEnumerateEvent::Bind<&ConnectedGauges::Enumerate>(this));
  try {
    // Runs a first pass at once.
    controller_.SetOnDeviceChange(TNotifyEvent::Bind<&ConnectedGauges::DeviceChange>(this));
  } catch (const EControllerError&) {
    // A failed first pass is only marked, not thrown, so RepeatFailedPass can run it again later.
    passFailed_ = true;
  }
}

void ConnectedGauges::RepeatFailedPass() {
  if (!passFailed_) return;
  // Cleared before the retry, so a pass that fails again sets the mark once more.
  passFailed_ = false;
  try {
    controller_.DeviceChange();
  } catch (const EControllerError&) {
    passFailed_ = true;
  }
}

ConnectedGauges::~ConnectedGauges() {
  // The handlers are unhooked before the pass is released, so no notice can reach this object
  // while it is being torn down.
  controller_.SetOnDeviceChange({});
  controller_.SetOnEnumerate({});
  pass_.Release();
}

void ConnectedGauges::DeviceChange(void*) {
  pass_.Run();
  {
    std::lock_guard lock(mutex_);
    // The entries and the generation change under one lock, so a waiter that sees the new
    // generation also reads the new entries.
    roster_.Publish(pass_.Take());
    ++generation_;
  }
  changed_.notify_all();
}

bool ConnectedGauges::Enumerate(THidDevice* device, std::int32_t index) {
  pass_.Enumerate(*device, index);
  return true;
}

std::vector<RosterEntry> ConnectedGauges::Entries() const {
  std::lock_guard lock(mutex_);
  return roster_.Entries();
}

std::optional<RosterEntry> ConnectedGauges::Find(const GaugeSelector& selector) const {
  std::lock_guard lock(mutex_);
  return roster_.Find(selector);
}

std::set<std::string> ConnectedGauges::TakeDepartures() {
  std::lock_guard lock(mutex_);
  return roster_.TakeDepartures();
}

std::uint64_t ConnectedGauges::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

bool ConnectedGauges::WaitForChange(std::uint64_t& seen, Clock::time_point deadline) const {
  std::unique_lock lock(mutex_);
  // If a pass came after seen (seen 3, generation 4), this returns true at once and sets seen to
  // 4.
  if (!changed_.wait_until(lock, deadline, [&] { return generation_ != seen; })) return false;
  seen = generation_;
  return true;
}

void ConnectedGauges::AwaitReturn(const std::string& key) {
  std::lock_guard lock(mutex_);
  roster_.AwaitReturn(key);
}

void ConnectedGauges::EndAwait(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    roster_.EndAwait(key);
    // The generation is raised without a device pass, so waiting gauge threads look at the roster
    // again.
    ++generation_;
  }
  changed_.notify_all();
}

std::optional<RosterEntry> ConnectedGauges::ReturnOf(const std::string& key) const {
  std::lock_guard lock(mutex_);
  return roster_.ReturnOf(key);
}

}  // namespace ovg::cli
