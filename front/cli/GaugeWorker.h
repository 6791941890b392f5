#pragma once
// One gauge's action (info, update or SET) on a thread of its own, with its
// own handle on the gauge, its own updater and its own host, so that nothing
// of it is shared with another gauge's action but the read-only images, the
// list of connected gauges and the report. A command on one gauge starts one
// such thread, a command on several or watch one per gauge.
#include <atomic>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>

#include "front/cli/CommandLine.h"
#include "front/cli/ConnectedGauges.h"
#include "app/GaugeOrder.h"
#include "app/GaugeResult.h"
#include "app/GaugeRun.h"
#include "app/GaugeWatch.h"
#include "front/cli/ImageFiles.h"
#include "front/cli/CommandReport.h"
#include "app/PowerGuard.h"
#include "hid/HidPlatform.h"

namespace ovg::cli {

// What every gauge's run shares; all of it outlives the runs.
struct GaugeWorkerContext {
  const Options& options;
  const UpdateImages& images;
  HidPlatform& platform;
  CommandReport& report;
  ConnectedGauges& gauges;
  // Set when the runs are to end at the next block instead of finishing.
  const std::atomic<bool>& abort;
  std::FILE* traceOut;
  bool traceNamesGauge;     // trace lines begin with the gauge's name
  std::string accessAdvice;  // for a gauge this user may not open
  PowerGuard* power;         // keeps the machine awake during a write; may be null
  // Keeps each concluded result before the report shows it.
  ResultRecorder& recorder;
  // Set once a run has said that gauges cannot be locked by their name.
  std::atomic<bool>& nameLockWarned;
};

using ovg::kRunStopped;

// What a run of the command carries out on one gauge.
GaugeAction ActionOf(Command command);

class GaugeWorker {
 public:
  // Starts the run at once; given late, the run is the check of the gauge's
  // late return from an earlier update (and its update, where the check
  // says so).
  GaugeWorker(const GaugeWorkerContext& context, RosterEntry gauge,
              std::optional<GaugeWatch::LateReturn> late = std::nullopt);
  ~GaugeWorker();
  GaugeWorker(const GaugeWorker&) = delete;
  GaugeWorker& operator=(const GaugeWorker&) = delete;

  const RosterEntry& Gauge() const { return gauge_; }
  bool Finished() const { return finished_.load(); }
  // Waits for the run to end; its result.
  const GaugeResult& Result();
  // How the wait for the gauge after its update ended (Waiting where no
  // update went that far); read once the run is finished.
  ReturnOutcome Back() const { return back_; }

 private:
  void Run();

  const GaugeWorkerContext& context_;
  RosterEntry gauge_;
  std::optional<GaugeWatch::LateReturn> late_;
  int row_;
  GaugeResult result_;
  ReturnOutcome back_ = ReturnOutcome::Waiting;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace ovg::cli
