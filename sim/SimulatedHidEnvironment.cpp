// Simulated gauges made from their descriptions and plugged into an
// in-memory HID platform, at start or after a delay, all at once or one after
// another.
#include "sim/SimulatedHidEnvironment.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

#include "app/CarriedImages.h"
#include "app/GaugeIdentity.h"
#include "base/Text.h"
#include "sim/GaugeDescription.h"

namespace ovg {
namespace {

// Serial for a gauge whose description gives none: one-based and zero-padded to four digits, so
// index 0 gives "OVG-SIM-0001" and index 11 gives "OVG-SIM-0012".
std::u16string SimulatedSerial(std::size_t index) {
  char text[32];
  std::snprintf(text, sizeof text, "OVG-SIM-%04u", static_cast<unsigned>(index + 1));
  return WidenText(text);
}

}  // namespace

// Builds the gauges in plan order and pushes each one's link, interface and node path together, so
// one index names the same gauge in gauges_, links_, interfaces_, nodes_ and plugTimes_. Only then
// does it plug in the gauges that are already due.
SimulatedHidEnvironment::SimulatedHidEnvironment(const SimulationPlan& plan) {
  // The carried images are read once here and handed to every gauge's Prepare.
  const std::vector<std::uint8_t> bios = CarriedImageBytes(CarriedImage::Bios);
  const std::vector<std::uint8_t> flash = CarriedImageBytes(CarriedImage::Flash);
  for (std::size_t i = 0; i < plan.gauges.size(); ++i) {
    const std::string& text = plan.gauges[i];
    const GaugeDescription description = ParseGaugeDescription(text);
    auto gauge = std::make_unique<SimulatedGauge>(description.serial ? WidenText(*description.serial)
                                                                     : SimulatedSerial(i));
    description.Prepare(*gauge, bios, flash);
    description.ArmFaults(*gauge);
    // Instance numbers start at 1000 and grow by one per call, and ReplugAs takes a fresh one each
    // time a gauge comes back.
    const std::uint32_t instance = NewInstance();
    // The handlers capture the index, not the gauge. They run from the gauge's own thread: a
    // vanish unplugs at once, while a power cut only queues its steps for PlugDue.
    gauge->OnVanish = [this, i] { Unplug(i); };
    gauge->OnPowerCut = [this, i, back = description.powerBack] { SchedulePowerBack(i, back); };
    // OnRestart is set only when RestartOr yields a plan. That plan then replaces the gauge's own
    // plan, which ScheduleRestart later reads.
    if (const auto restart = description.RestartOr(gauge->PlannedRestart())) {
      gauge->PlannedRestart() = *restart;
      gauge->OnRestart = [this, i] { ScheduleRestart(i); };
    }
    InMemoryHidInterface hid;
    hid.Instance = instance;
    // For index 2 this gives "sim:<description>:3". nodes_ keeps this first path as the base that
    // each restart extends.
    hid.Path = "sim:" + text + ":" + std::to_string(i + 1);
    hid.VendorID = description.vendorId;
    hid.ProductID = description.productId;
    hid.VersionNumber = description.versionNumber;
    hid.SerialUnits = gauge->SerialNumber();
    hid.Port = description.port;
    // Each link reads latency_ by reference, so a later SetReportLatency reaches every gauge at
    // once. The unique_ptr keeps Backend valid while links_ grows.
    links_.push_back(std::make_unique<Link>(*gauge, latency_, description));
    hid.Backend = links_.back().get();
    interfaces_.push_back(hid);
    nodes_.push_back(hid.Path);
    gauges_.push_back(std::move(gauge));
  }
  // With a delay of 100 ms and an interval of 50 ms, three gauges are due at 100, 150 and 200 ms
  // from now.
  const auto start = std::chrono::steady_clock::now() + plan.delay;
  for (std::size_t i = 0; i < interfaces_.size(); ++i) {
    plugTimes_.push_back(start + plan.interval * static_cast<int>(i));
  }
  // With zero delay and interval, every time is already due here, so all gauges are plugged before
  // the constructor returns.
  PlugDue();
}

// Notices already waiting are dispatched without any sleep. With a timeout of zero or less, no
// other notice is looked for and the call returns false.
bool SimulatedHidEnvironment::WaitForNotice(int timeoutMs) {
  if (platform_.PendingNotices() > 0) {
    platform_.DispatchPending();
    return true;
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // A gauge that vanishes during a run unplugs itself from its own thread;
  // look for its notice now and then while waiting for the next plug.
  while (std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_until(NextWake(deadline));
    // PlugDue also runs the restart and power steps that are due, and their unplugs and plugs are
    // what raise notices.
    PlugDue();
    if (platform_.PendingNotices() > 0) {
      platform_.DispatchPending();
      return true;
    }
  }
  return false;
}

// Wakes at the earliest of the deadline, 20 ms from now, the next unplugged gauge's time and any
// queued step. Only due_ is read under the lock, since gauge threads add to it.
std::chrono::steady_clock::time_point SimulatedHidEnvironment::NextWake(std::chrono::steady_clock::time_point deadline) {
  auto wake = std::min(deadline, std::chrono::steady_clock::now() + kVanishPollInterval);
  if (plugged_ < plugTimes_.size()) wake = std::min(wake, plugTimes_[plugged_]);
  std::lock_guard lock(dueMutex_);
  for (const auto& due : due_) wake = std::min(wake, due.when);
  return wake;
}

void SimulatedHidEnvironment::PlugDue() {
  // plugged_ only grows, so each interface is plugged once and in index order. The loop stops at
  // the first gauge that is not yet due.
  const auto now = std::chrono::steady_clock::now();
  while (plugged_ < plugTimes_.size() && plugTimes_[plugged_] <= now) platform_.Plug(interfaces_[plugged_++]);
  // The actions are moved out under the lock but run after it is released, so gauge threads can
  // add steps while Unplug, ReplugAs and OnBack run.
  std::vector<std::function<void()>> actions;
  {
    std::lock_guard lock(dueMutex_);
    // Stable: a restart that leaves and returns at once leaves first.
    std::stable_sort(due_.begin(), due_.end(), [](const Due& a, const Due& b) { return a.when < b.when; });
    auto it = due_.begin();
    // After the sort the due steps form a prefix of due_. The loop stops at the first future step,
    // and the erase removes exactly what was taken.
    for (; it != due_.end() && it->when <= now; ++it) actions.push_back(std::move(it->action));
    due_.erase(due_.begin(), it);
  }
  for (auto& action : actions) action();
}

// With leaveAfter 50 ms and returnAfter 200 ms, the gauge leaves 50 ms from now and returns 250 ms
// from now. Both times count from this call.
void SimulatedHidEnvironment::ScheduleRestart(std::size_t index) {
  const RestartPlan plan = gauges_.at(index)->PlannedRestart();
  const auto leave = std::chrono::steady_clock::now() + plan.leaveAfter;
  std::lock_guard lock(dueMutex_);
  due_.push_back({leave, [this, index] { Unplug(index); }});
  due_.push_back({leave + plan.returnAfter, [this, index] {
                    // Back as a new device at a node of its own, as a gauge on
                    // a real bus is, with whatever serial number it now
                    // reports.
                    SimulatedGauge& gauge = *gauges_[index];
                    // When FinishRestart returns false the gauge stays unplugged and OnBack is not
                    // called.
                    if (!gauge.FinishRestart()) return;
                    // Built from the first path, so suffixes never pile up: "sim:x:1" after the
                    // second restart becomes "sim:x:1/2".
                    interfaces_[index].Path = nodes_[index] + "/" + std::to_string(gauge.Restarts());
                    ReplugAs(index, gauge.SerialNumber());
                    // PlugDue runs this step, and WaitForNotice dispatches only after PlugDue
                    // returns. So OnBack sees the new path before the notice of the plug is handed
                    // on.
                    if (OnBack) OnBack(index, interfaces_[index].Path);
                  }});
}

// Even the unplug is queued, due at once. The stable sort keeps it ahead of the return, even when
// back is zero.
void SimulatedHidEnvironment::SchedulePowerBack(std::size_t index, std::chrono::milliseconds back) {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(dueMutex_);
  due_.push_back({now, [this, index] { Unplug(index); }});
  due_.push_back({now + back, [this, index] {
                    // Back with the power as a new device, the same gauge.
                    gauges_[index]->RestorePower();
                    ReplugAs(index, gauges_[index]->SerialNumber());
                  }});
}

// Unplugs by the instance the interface holds now. OnVanish calls this directly from the gauge's
// thread.
void SimulatedHidEnvironment::Unplug(std::size_t index) { platform_.Unplug(interfaces_.at(index).Instance); }

// Plugs the stored interface back as it stands, with its current instance, path and serial.
void SimulatedHidEnvironment::Replug(std::size_t index) { platform_.Plug(interfaces_.at(index)); }

// The serial is set on both the interface and the gauge, so what the bus lists matches what the
// gauge reports.
void SimulatedHidEnvironment::ReplugAs(std::size_t index, const std::u16string& serial) {
  auto& hid = interfaces_.at(index);
  hid.Instance = NewInstance();
  hid.SerialUnits = serial;
  gauges_.at(index)->SetSerialNumber(serial);
  platform_.Plug(hid);
}

// Holds references, so the gauge and the atomic must outlive the link. All three belong to the
// same environment.
SimulatedHidEnvironment::Link::Link(SimulatedGauge& gauge, const std::atomic<std::int64_t>& latency,
                            const GaugeDescription& description)
    : gauge_(gauge), latency_(latency), ownLatency_(description.latency), delays_(description.delays) {}

bool SimulatedHidEnvironment::Link::GetFeature(void* buffer, std::int32_t length) {
  if (!Wait(false, buffer, length)) return false;
  return gauge_.GetFeature(buffer, length);
}

bool SimulatedHidEnvironment::Link::SetFeature(void* buffer, std::int32_t length) {
  if (!Wait(true, buffer, length)) return false;
  return gauge_.SetFeature(buffer, length);
}

// The sleep adds the shared latency in microseconds to the description's own. For example, 300 µs
// shared plus 2 ms own gives 2300 µs for every report.
bool SimulatedHidEnvironment::Link::Wait(bool set, const void* buffer, std::int32_t length) {
  const auto latency = std::chrono::microseconds(latency_.load()) + ownLatency_;
  if (latency.count() > 0) std::this_thread::sleep_for(latency);
  // With no bytes there is no report ID to read, so only the latency applies.
  if (length < 1) return true;
  // The first byte with the direction picks the report kind. A byte that maps to no kind gets no
  // extra delay.
  const auto kind = KindOfReport(set, *static_cast<const std::uint8_t*>(buffer));
  const auto delay = kind ? delays_.Next(*kind) : std::nullopt;
  if (!delay) return true;
  std::this_thread::sleep_for(delay->time);
  // A withheld report fails as the system's time-out fails it; the gauge
  // never sees it.
  return !delay->withhold;
}

}  // namespace ovg
