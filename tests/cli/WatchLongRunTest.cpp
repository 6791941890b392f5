// A watch on a service bench runs for weeks. 10,000 simulated gauges pass
// through one watch, 25 at a time; the process's resident memory and
// open descriptors must stay where they were after the first thousand (the
// closing summary counts the gauges, it keeps no row for each). The figures
// are printed for docs/reliability.md.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "cli/InProcessRun.h"

#ifdef __linux__
#include <unistd.h>
#endif

namespace ovg::cli {
namespace {

#ifdef __linux__

struct Usage {
  long residentKiB = 0;
  long descriptors = 0;
  int hidHandles = 0;  // handles open on the in-memory HID platform
};

Usage Measure(SimulatedHidEnvironment& source) {
  Usage usage;
  usage.hidHandles = static_cast<InMemoryHidPlatform&>(source.Platform()).OpenHandles();
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  usage.residentKiB = resident * (sysconf(_SC_PAGESIZE) / 1024);
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++usage.descriptors;
  return usage;
}

// Counts the lines a file has grown by, reading only what is new.
class LineCounter {
 public:
  explicit LineCounter(const std::string& path) : in_(path, std::ios::binary) {}
  std::size_t Count() {
    in_.clear();
    for (char c; in_.get(c);) lines_ += c == '\n';
    return lines_;
  }

 private:
  std::ifstream in_;
  std::size_t lines_ = 0;
};

TEST(WatchLongRun, TenThousandGaugesLeaveMemoryAndDescriptorsFlat) {
  constexpr int kAtOnce = 25, kGauges = 10000;
  std::string kinds = "--simulate=up-to-date";
  for (int i = 1; i < kAtOnce; ++i) kinds += ",up-to-date";
  // Nothing plugs itself in: the test plugs every gauge.
  const Options options = Parse({kinds, "--simulate-delay", "600000", "--json", "watch", "--no-clock", "--no-contrast"});
  SimulatedHidEnvironment source(SimulationOf(options));
  source.SetRecordingCalls(false);
  for (int i = 0; i < kAtOnce; ++i) {
    RestartPlan& plan = source.Gauge(static_cast<std::size_t>(i)).PlannedRestart();
    plan.leaveAfter = plan.returnAfter = std::chrono::milliseconds(0);
  }
  BackgroundRun run(options, source);
  LineCounter results(run.OutPath());

  Usage afterThousand, atEnd;
  for (int plugged = 0; plugged < kGauges;) {
    for (int i = 0; i < kAtOnce; ++i, ++plugged) {
      char serial[16];
      std::snprintf(serial, sizeof serial, "W-%05d", plugged);
      source.ReplugAs(static_cast<std::size_t>(i), WidenText(serial));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (results.Count() < static_cast<std::size_t>(plugged) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ(results.Count(), static_cast<std::size_t>(plugged)) << run.Err();
    // Their runs are over and they are back from their restarts: out with
    // them, and let the watch see them go before the next ones come.
    for (int i = 0; i < kAtOnce; ++i) {
      source.Unplug(static_cast<std::size_t>(i));
      source.Gauge(static_cast<std::size_t>(i)).ClearRecords();
    }
    while (source.PendingNotices() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (plugged == 1000) afterThousand = Measure(source);
  }
  atEnd = Measure(source);
  std::raise(SIGINT);
  EXPECT_EQ(run.Join(), 0);

  std::printf("after 1,000 gauges: %ld KiB resident, %ld descriptors, %d HID handles\n", afterThousand.residentKiB,
              afterThousand.descriptors, afterThousand.hidHandles);
  std::printf("after %d gauges: %ld KiB resident, %ld descriptors, %d HID handles\n", kGauges, atEnd.residentKiB,
              atEnd.descriptors, atEnd.hidHandles);
  EXPECT_EQ(atEnd.descriptors, afterThousand.descriptors);
  // Between batches no gauge is plugged: nothing may hold a handle then.
  EXPECT_EQ(afterThousand.hidHandles, 0);
  EXPECT_EQ(atEnd.hidHandles, 0);
  // 9,000 more gauges leave nothing behind; a result kept per gauge (about
  // 480 bytes each) would be over 4 MiB.
  EXPECT_LT(atEnd.residentKiB - afterThousand.residentKiB, 1024);
}

#endif

}  // namespace
}  // namespace ovg::cli
