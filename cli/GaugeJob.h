#pragma once
// One gauge's update or SET on a thread of its own, with its own handle on
// the gauge, its own updater and its own host, so that nothing of it is
// shared with another gauge's run but the read-only images and the board it
// reports its progress to.
#include <atomic>
#include <cstdio>
#include <thread>

#include "cli/CommandLine.h"
#include "cli/GaugeDirectory.h"
#include "cli/GaugeResult.h"
#include "cli/ImageFiles.h"
#include "cli/LiveBoard.h"
#include "hid/HidPlatform.h"

namespace ovg::cli {

// What every gauge's run shares; all of it outlives the runs.
struct JobContext {
  const Options& options;
  const UpdateImages& images;
  HidPlatform& platform;
  LiveBoard& board;
  const GaugeDirectory& directory;
  // Set when the runs are to end at the next block instead of finishing.
  const std::atomic<bool>& abort;
  std::FILE* traceOut;
};

// The message of a run that was ended early on request.
inline constexpr const char* kRunStopped = "stopped before the run ended";

class GaugeJob {
 public:
  // Starts the run at once.
  GaugeJob(const JobContext& context, GaugeEntry gauge);
  ~GaugeJob();
  GaugeJob(const GaugeJob&) = delete;
  GaugeJob& operator=(const GaugeJob&) = delete;

  const GaugeEntry& Gauge() const { return gauge_; }
  bool Finished() const { return finished_.load(); }
  // Waits for the run to end; its result.
  const GaugeResult& Result();

 private:
  void Run();
  void Work();

  const JobContext& context_;
  GaugeEntry gauge_;
  int row_;
  GaugeResult result_;
  std::atomic<bool> finished_{false};
  std::thread thread_;
};

}  // namespace ovg::cli
