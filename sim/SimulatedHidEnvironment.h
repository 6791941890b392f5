#pragma once
// The simulated HidEnvironment (ovgauge --simulate, the tests and the
// benchmarks): simulated gauges made from their descriptions
// (sim/GaugeDescription.h), plugged into an in-memory HID platform at start
// or after a delay, all at once or one after another. Each restarts after
// the closing command of an update as its restart plan says: it leaves the
// platform and comes back as a new device. Tests and benchmarks also pull
// gauges out, plug them in again and make every report take its time, as on
// a real bus.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hid/HidEnvironment.h"
#include "hid/inmemory/InMemoryHidPlatform.h"
#include "sim/GaugeDescription.h"
#include "sim/SimulatedGauge.h"

namespace ovg {

// The gauges of a simulation and when they are plugged in.
struct SimulationPlan {
  std::vector<std::string> gauges;        // one description per gauge
  std::chrono::milliseconds delay{0};     // before the first is plugged in
  std::chrono::milliseconds interval{0};  // from one to the next
};

class SimulatedHidEnvironment final : public HidEnvironment {
 public:
  // Throws GaugeDescriptionError for a description it cannot read.
  explicit SimulatedHidEnvironment(const SimulationPlan& plan);

  HidPlatform& Platform() override { return platform_; }
  void DispatchPending() override { platform_.DispatchPending(); }
  // Notices the platform holds that no one has taken yet.
  std::size_t PendingNotices() const { return platform_.PendingNotices(); }
  bool WaitForNotice(int timeoutMs) override;

  std::size_t Count() const { return gauges_.size(); }
  // The gauge itself; only to be looked at while no run uses it.
  SimulatedGauge& Gauge(std::size_t index) { return *gauges_.at(index); }
  void Unplug(std::size_t index);
  // Plugs a pulled-out gauge in again, as a new device on the bus.
  void Replug(std::size_t index);
  // Plugs a pulled-out gauge in again as a new device with another serial
  // number, e.g. to pass many gauges through one watch with few objects.
  void ReplugAs(std::size_t index, const std::u16string& serial);
  // Whether the platform keeps the names of its calls (for tests that look
  // at them; a long run turns it off).
  void SetRecordingCalls(bool recording) { platform_.SetRecordingCalls(recording); }
  // How often a program has listed the bus so far (while calls are
  // recorded), and the handles it holds open now: a test waits for the
  // listing that follows a change, or for a program at rest.
  std::size_t Listings() const { return platform_.CallCount("ListInterfaces"); }
  int OpenHandles() const { return platform_.OpenHandles(); }
  // Every feature report from now on takes this long before the gauge
  // answers.
  void SetReportLatency(std::chrono::microseconds latency) { latency_ = latency.count(); }
  // Called with the gauge's index and node path each time a gauge is back
  // from its restart, before anyone is told: a test's other program can
  // take the gauge there as it appears.
  std::function<void(std::size_t, const std::string&)> OnBack;

 private:
  static constexpr auto kVanishPollInterval = std::chrono::milliseconds(20);

  // Between the platform and a gauge: the report's time on the wire.
  class Link final : public FeatureReportDevice {
   public:
    Link(SimulatedGauge& gauge, const std::atomic<std::int64_t>& latency, const GaugeDescription& description);
    bool GetFeature(void* buffer, std::int32_t length) override;
    bool SetFeature(void* buffer, std::int32_t length) override;

   private:
    // Takes the report's time on the wire and any delay the description
    // gives it; false for a report the gauge never answers.
    bool Wait(bool set, const void* buffer, std::int32_t length);
    SimulatedGauge& gauge_;
    const std::atomic<std::int64_t>& latency_;
    const std::chrono::milliseconds ownLatency_;
    ReportDelays delays_;
  };

  // Plugs in the gauges whose time has come and carries out the restarts
  // that are due.
  void PlugDue();
  // The gauge at index began to restart: off the platform after the plan's
  // leave time, back on (when it comes back) after its return time.
  void ScheduleRestart(std::size_t index);
  // The gauge at index lost its power: off the platform at once, back on
  // with its power after `back`.
  void SchedulePowerBack(std::size_t index, std::chrono::milliseconds back);
  std::chrono::steady_clock::time_point NextWake(std::chrono::steady_clock::time_point deadline);
  std::uint32_t NewInstance() { return nextInstance_++; }

  InMemoryHidPlatform platform_;
  std::atomic<std::int64_t> latency_{0};  // microseconds
  std::vector<std::unique_ptr<SimulatedGauge>> gauges_;
  std::vector<std::unique_ptr<Link>> links_;
  std::vector<InMemoryHidInterface> interfaces_;
  std::vector<std::string> nodes_;  // each gauge's node path as first plugged in
  std::vector<std::chrono::steady_clock::time_point> plugTimes_;
  std::size_t plugged_ = 0;  // interfaces plugged so far, in order
  std::uint32_t nextInstance_ = 1000;

  // Restart steps waiting for their time; gauge threads add them.
  struct Due {
    std::chrono::steady_clock::time_point when;
    std::function<void()> action;
  };
  std::mutex dueMutex_;
  std::vector<Due> due_;
};

}  // namespace ovg
