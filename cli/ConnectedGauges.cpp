/*
 * Keeps a mutex-guarded list of the connected gauges, rebuilt from the HID controller's change
 * passes, and tracks gauges expected to come back under another key after a restart. In each pass,
 * DeviceChange releases earlier claims, the controller calls Enumerate per device to fill pass_,
 * and Publish swaps the entries in, notes vanished keys in departed_ and bumps generation_ so
 * WaitForChange wakes. AwaitReturn marks keys, PairReturns links a new serial-less gauge to the
 * single awaited key that is away, and EndAwait drops a mark. Readers get copies taken under the
 * same mutex.
 */
#include "cli/ConnectedGauges.h"

#include <algorithm>
#include <utility>

namespace ovg::cli {

ConnectedGauges::ConnectedGauges(THidDeviceController& controller) : controller_(controller) {
  // Enumerate is bound first because setting the change handler starts a pass, and that pass calls
  // it.
  controller_.SetOnEnumerate(THidEnumerateEvent::Bind<&ConnectedGauges::Enumerate>(this));
  try {
    // Runs a first pass at once.
    controller_.SetOnDeviceChange(TNotifyEvent::Bind<&ConnectedGauges::DeviceChange>(this));
  } catch (const EControllerError&) {
    // The failure is remembered so that RepeatFailedPass can try the pass again later.
    passFailed_ = true;
  }
}

void ConnectedGauges::RepeatFailedPass() {
  // Does nothing unless the last attempted pass threw EControllerError.
  if (!passFailed_) return;
  // Cleared before the attempt, so a success leaves it false and another failure sets it again.
  passFailed_ = false;
  try {
    controller_.DeviceChange();
  } catch (const EControllerError&) {
    passFailed_ = true;
  }
}

ConnectedGauges::~ConnectedGauges() {
  // Both handlers are cleared before the claims go back, so no pass can run during the release.
  controller_.SetOnDeviceChange({});
  controller_.SetOnEnumerate({});
  ReleaseAll();
}

void ConnectedGauges::ReleaseAll() {
  for (auto& gauge : claimed_) controller_.ReleaseDevice(gauge.device);
  claimed_.clear();
}

void ConnectedGauges::DeviceChange(void*) {
  // Release, clear, then enumerate, so pass_ holds exactly the gauges claimed in this pass.
  ReleaseAll();
  inaccessible_.clear();
  pass_.clear();
  controller_.EnumerateDevices();
  Publish(std::move(pass_));
  // A moved-from vector is valid but unspecified, so it is emptied for the next pass.
  pass_.clear();
}

bool ConnectedGauges::Enumerate(THidDevice* device, std::int32_t index) {
  if (auto gauge = ClaimGauge(controller_, *device, index)) {
    GaugeEntry entry;
    entry.serialMissing = gauge->serial.empty();
    // A gauge without a serial number is keyed by its path, so its key changes whenever it
    // reappears under another path.
    entry.key = entry.serialMissing ? gauge->path : gauge->serial;
    entry.name = gauge->text;
    entry.path = gauge->path;
    entry.readWrite = device->HasReadWriteAccess();
    // A gauge without read-write access is still listed, with readWrite false.
    if (!entry.readWrite) inaccessible_.push_back(gauge->path);
    pass_.push_back(std::move(entry));
    claimed_.push_back(std::move(*gauge));
  }
  // Returning true for every device keeps the enumeration going.
  return true;
}

void ConnectedGauges::Publish(std::vector<GaugeEntry> entries) {
  {
    std::lock_guard lock(mutex_);
    const auto awayNow = [&](const std::string& key) {
      return std::none_of(entries.begin(), entries.end(), [&](const GaugeEntry& e) { return e.key == key; });
    };
    // Example: awaited_ holds "A" and the new pass lists only a serial-less gauge keyed by path P;
    // someAway is true, P is new, so it becomes pending and PairReturns pairs it with "A".
    const bool someAway = std::any_of(awaited_.begin(), awaited_.end(), awayNow);
    for (auto& entry : entries) {
      const auto before = std::find_if(entries_.begin(), entries_.end(), [&](const GaugeEntry& e) { return e.key == entry.key; });
      if (before != entries_.end()) {
        entry.pendingReturn = before->pendingReturn;
      } else {
        // A gauge without serial arrives while an awaited gauge is away: it
        // may be that one, back from its restart.
        entry.pendingReturn = entry.serialMissing && someAway;
      }
    }
    for (const auto& before : entries_) {
      // Every key listed before but missing now accumulates here until TakeDepartures collects it.
      if (awayNow(before.key)) departed_.insert(before.key);
    }
    entries_ = std::move(entries);
    PairReturns();
    ++generation_;
  }
  // Waiters are notified after the lock is released, so they can take the mutex at once.
  changed_.notify_all();
}

// Runs with mutex_ held by its caller.
void ConnectedGauges::PairReturns() {
  const auto listed = [&](const std::string& key) {
    return std::any_of(entries_.begin(), entries_.end(), [&](const GaugeEntry& e) { return e.key == key; });
  };
  // Pairings whose gauge without serial is gone are over.
  std::erase_if(returnedAs_, [&](const auto& pair) { return !listed(pair.first); });
  for (auto& entry : entries_) {
    if (auto it = returnedAs_.find(entry.key); it != returnedAs_.end()) {
      entry.returnOf = it->second;
      // Entries are rebuilt each pass, so a standing pairing restores returnOf and ends the wait.
      entry.pendingReturn = false;
    }
  }
  for (auto& entry : entries_) {
    if (!entry.pendingReturn) continue;
    std::vector<std::string> away;
    for (const auto& key : awaited_) {
      const bool taken = std::any_of(returnedAs_.begin(), returnedAs_.end(), [&](const auto& p) { return p.second == key; });
      // A candidate is an awaited key that is neither listed itself nor already claimed by another
      // pairing.
      if (!listed(key) && !taken) away.push_back(key);
    }
    // With several away, taking the first would pair it with a gauge that
    // may still come back under its own serial number.
    if (away.size() > 1) continue;
    entry.pendingReturn = false;
    if (away.empty()) continue;  // none of them: a gauge of its own
    returnedAs_[entry.key] = away.front();
    entry.returnOf = away.front();
  }
}

std::vector<GaugeEntry> ConnectedGauges::Entries() const {
  std::lock_guard lock(mutex_);
  return entries_;
}

// Matches the key or the listed name; scanning backwards makes the last listed match win.
std::optional<GaugeEntry> ConnectedGauges::Find(const std::string& serial) const {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->key == serial || it->name == serial) return *it;
  }
  return std::nullopt;
}

std::set<std::string> ConnectedGauges::TakeDepartures() {
  std::lock_guard lock(mutex_);
  // The set is handed over and left empty, so each departure is reported once.
  return std::exchange(departed_, {});
}

std::uint64_t ConnectedGauges::Generation() const {
  std::lock_guard lock(mutex_);
  return generation_;
}

bool ConnectedGauges::WaitForChange(std::uint64_t& seen, Clock::time_point deadline) const {
  std::unique_lock lock(mutex_);
  // The predicate covers spurious wakeups and changes made before the wait; on timeout seen stays
  // as it was. Example: seen 3, a Publish makes 4, so it returns true with seen 4.
  if (!changed_.wait_until(lock, deadline, [&] { return generation_ != seen; })) return false;
  seen = generation_;
  return true;
}

void ConnectedGauges::AwaitReturn(const std::string& key) {
  std::lock_guard lock(mutex_);
  awaited_.insert(key);
}

void ConnectedGauges::EndAwait(const std::string& key) {
  {
    std::lock_guard lock(mutex_);
    awaited_.erase(key);
    // One fewer candidate may settle a gauge that came back without serial.
    PairReturns();
    ++generation_;
  }
  changed_.notify_all();
}

std::optional<GaugeEntry> ConnectedGauges::ReturnOf(const std::string& key) const {
  std::lock_guard lock(mutex_);
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    // A gauge is found under its own key or as the paired return of that key.
    if (it->key == key || it->returnOf == key) return *it;
  }
  return std::nullopt;
}

}  // namespace ovg::cli
