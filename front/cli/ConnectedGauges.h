#pragma once
// The gauges connected to this machine, kept up to date from the HID
// controller's change notices the same way the window's gauge list is: on
// every change the claimed gauges go back to the controller and the plugged
// ones are claimed again. The main thread delivers the notices; the gauge
// threads read the entries and wait for their change, for instance for their
// gauge to come back after the restart that follows an update.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/DevicePass.h"
#include "app/GaugeRoster.h"
#include "app/GaugeRun.h"
#include "hid/HidControllerClass.h"

namespace ovg::cli {

class ConnectedGauges final : public AwaitedGauges, public ChangeNotices {
 public:
  using Clock = std::chrono::steady_clock;

  explicit ConnectedGauges(THidDeviceController& controller);
  ~ConnectedGauges();
  ConnectedGauges(const ConnectedGauges&) = delete;
  ConnectedGauges& operator=(const ConnectedGauges&) = delete;

  // --- Main thread ----------------------------------------------------------
  // Interfaces that were seen but could not be opened for reading and
  // writing (permissions): their paths.
  const std::vector<std::string>& Inaccessible() const { return pass_.Inaccessible(); }
  // A device that leaves the bus while a change pass opens it (a gauge
  // restarting, say) ends the pass with an error and leaves the list as it
  // was. The caller notes it; the next call of RepeatFailedPass runs the
  // pass again.
  void NotePassFailed() { passFailed_ = true; }
  void RepeatFailedPass();

  // --- Any thread -----------------------------------------------------------
  std::vector<RosterEntry> Entries() const;
  // The gauge the selector names; the last listed wins, as in the window's
  // list.
  std::optional<RosterEntry> Find(const GaugeSelector& selector) const;
  // Counts the change passes; WaitForChange waits until it differs from
  // seen (then updates seen) or the deadline passes (then false).
  std::uint64_t Generation() const override;
  // The keys of the gauges that were missing from a change pass since the
  // last call, even where a later pass lists them again (pulled out and
  // plugged in again between two looks).
  std::set<std::string> TakeDepartures();
  bool WaitForChange(std::uint64_t& seen, Clock::time_point deadline) const override;

  // A gauge thread awaits its gauge's return after an update: a gauge that
  // arrives without a serial number while the awaited one is gone is taken
  // as its return (and is no new plug), once no other awaited gauge that is
  // away could be the one.
  void AwaitReturn(const std::string& key) override;
  void EndAwait(const std::string& key) override;
  // The awaited gauge as it is listed now: under its key, or as the gauge
  // without a serial number that came back in its place.
  std::optional<RosterEntry> ReturnOf(const std::string& key) const override;

 private:
  void DeviceChange(void* sender);
  bool Enumerate(THidDevice* device, std::int32_t index);

  THidDeviceController& controller_;
  DevicePass pass_;  // main thread only
  bool passFailed_ = false;

  mutable std::mutex mutex_;
  mutable std::condition_variable changed_;
  GaugeRoster roster_;
  std::uint64_t generation_ = 0;
};

}  // namespace ovg::cli
