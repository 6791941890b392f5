// A watching bench leaves no gauge behind: whether a gauge comes back from
// the restart after its update within the wait, after it, never leaves the
// bus, or is pulled and a gauge of its serial number plugged in soon after,
// every gauge ends with an update, an "up to date" or a failure on record,
// each record saying what the gauge holds, and no image is written twice.
// One watch over one simulated gauge per case; the results are read from
// the JSON lines, the people's lines and the --log file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/GaugeProtocol.h"
#include "app/GaugeRun.h"
#include "cli/InProcessRun.h"
#include "cli/LogRecords.h"
#include "support/CarriedFigures.h"
#include "support/TempFolder.h"

namespace ovg::cli {
namespace {

using namespace std::chrono_literals;

// One record the case expects, in the order they are written.
struct Expected {
  const char* command;  // "update" or "info"
  const char* outcome;  // ResultKindName
  std::string message;
  const char* after;    // "bios/database" after ("/" unknown: empty); nullptr: the images carried
  const char* written;  // "bios database" or ""
  bool completesFirst;    // names the first record's record_id
};

// What the technician does with the case's gauge (its index) once its
// first result is out.
using Bench = std::function<void(SimulatedHidEnvironment&, std::size_t, BackgroundRun&)>;

struct WatchReturnCase {
  const char* name;
  const char* gauge;  // its description
  Bench then;
  std::vector<Expected> records;
  int writes;  // the images written to the gauge: how often its BIOS was erased
  // The serial number its later records are under, where it comes back
  // without its own.
  const char* backAs = nullptr;
};

std::string NewVersions() {
  return ovg::test::Carried().BiosLabel() + "/" + ovg::test::Carried().DatabaseLabel();
}

// The serial number of the simulation's gauge at this index.
std::string SerialOf(std::size_t index) {
  char serial[16];
  std::snprintf(serial, sizeof serial, "OVG-SIM-%04zu", index + 1);
  return serial;
}

// The JSON lines printed so far for this serial number.
std::vector<Json> LinesOf(BackgroundRun& run, const std::string& serial) {
  std::vector<Json> lines;
  for (const auto& line : run.WaitForResults(0, 0ms)) {
    if (line["serial"].str() == serial) lines.push_back(line);
  }
  return lines;
}

// Waits until the serial number has this many JSON lines.
bool AwaitLines(BackgroundRun& run, const std::string& serial, std::size_t count) {
  return ovg::test::WaitFor([&] { return LinesOf(run, serial).size() >= count; }, 60s);
}

// Waits until the watch has listed the bus since it had listed it `since`
// times, with no notice left to take: it has seen the bus as it is now.
bool AwaitListedSince(SimulatedHidEnvironment& source, std::size_t since) {
  return ovg::test::WaitFor([&] { return source.Listings() > since && source.PendingNotices() == 0; }, 20s);
}

// Pulled out and, once the watch has seen it gone, plugged in again: a
// gauge of the same serial number holding the images the update wrote (or,
// old, the ones before it). stayAway keeps it out longer, where the time
// itself is the case (past the watch's window for a late return).
Bench PulledAndBack(bool old, std::chrono::milliseconds stayAway = 0ms) {
  return [old, stayAway](SimulatedHidEnvironment& source, std::size_t gauge, BackgroundRun&) {
    const std::size_t listed = source.Listings();
    source.Unplug(gauge);
    EXPECT_TRUE(AwaitListedSince(source, listed)) << "the watch never listed the bus after the unplug";
    if (stayAway > 0ms) std::this_thread::sleep_for(stayAway);
    if (old) SimulatedGauge::MakeNeedingBothImages(source.Gauge(gauge));
    source.Replug(gauge);
  };
}
const Expected kUpdated{"update", "updated", "OK", nullptr, "bios database", false};
const Expected kBackChecked{"info", "identified", kBackLateWithImages, nullptr, "", true};

const WatchReturnCase kCases[] = {
    {"RestartsWithinTheWait", "restart 300", {}, {kUpdated}, 1},
    // Back 10.5 s after its closing command: the run stopped waiting; the
    // gauge back is checked, and its record completes the update's.
    {"RestartsAfterTheWait",
     "restart 10500",
     {},
     {{"update", "updated", kNotBackToBeChecked, "/", "bios database", false}, kBackChecked},
     1},
    // It never leaves the bus: identified once more, its record says what
    // it holds.
    {"NeverLeaves", "restart off", {}, {kUpdated}, 1},
    // Pulled, and a gauge of its serial number with the old images plugged
    // in within the window: updated, the record naming the update whose
    // late return it was taken for.
    {"NeverLeavesThenOldImagesBack",
     "restart off",
     PulledAndBack(true),
     {kUpdated, {"update", "updated", "OK", nullptr, "bios database", true}},
     2},
    // The same with the images written: current, not written again.
    {"NeverLeavesThenNewImagesBack", "restart off", PulledAndBack(false), {kUpdated, kBackChecked}, 1},
    // Pulled and plugged in again after the window: a new plug.
    {"PluggedAgainAfterTheWindow",
     "restart off",
     PulledAndBack(false, kReturnWait + 1s),
     {kUpdated, {"update", "up_to_date", "OK", nullptr, "", false}},
     1},
    // Back twice within the window: the first is the late return, the
    // second a new plug; neither is written.
    {"BackTwiceWithinTheWindow",
     "restart off",
     [](SimulatedHidEnvironment& source, std::size_t gauge, BackgroundRun& run) {
       PulledAndBack(false)(source, gauge, run);
       if (AwaitLines(run, SerialOf(gauge), 2)) PulledAndBack(false)(source, gauge, run);
     },
     {kUpdated, kBackChecked, {"update", "up_to_date", "OK", nullptr, "", false}},
     1},
    // Back without its serial number: no late return of anything, a gauge
    // of its own, up to date.
    {"BackWithoutItsSerial",
     "restart off",
     [](SimulatedHidEnvironment& source, std::size_t gauge, BackgroundRun&) {
       const std::size_t listed = source.Listings();
       source.Unplug(gauge);
       EXPECT_TRUE(AwaitListedSince(source, listed));
       source.ReplugAs(gauge, u"");
     },
     {kUpdated, {"update", "up_to_date", "OK", nullptr, "", false}},
     1,
     gauge::kSerialMissing},
    // Back, but it does not identify: a failure on record that completes
    // the update, nothing written.
    {"BackButNotIdentified",
     "restart off",
     [](SimulatedHidEnvironment& source, std::size_t gauge, BackgroundRun&) {
       const std::size_t listed = source.Listings();
       source.Unplug(gauge);
       EXPECT_TRUE(AwaitListedSince(source, listed));
       source.Gauge(gauge).InfoBlock()[0] = 'X';  // its info block's signature "XR14"
       source.Replug(gauge);
     },
     {kUpdated,
      {"info", "failed", NotIdentifiedAfterUpdate(text::kWrongInfo + std::string("XR14")), "/", "", true}},
     1},
};

// One watch, one gauge per case, side by side as on a bench: the cases'
// waits run at once.
TEST(WatchReturn, EveryGaugeEndsOnRecordWithWhatItHolds) {
  ovg::test::TempFolder folder;
  const std::string log = folder.File("bench.csv");
  std::string gauges;
  std::size_t expected = 0;
  for (const auto& c : kCases) {
    gauges += (gauges.empty() ? "" : ",") + std::string(c.gauge);
    expected += c.records.size();
  }
  const Options options = Parse({"--simulate=" + gauges, "--json", "--log", log, "watch"});
  SimulatedHidEnvironment source(SimulationOf(options));
  BackgroundRun run(options, source);
  {
    std::vector<std::jthread> technicians;
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
      if (!kCases[i].then) continue;
      technicians.emplace_back([&, i] {
        if (AwaitLines(run, SerialOf(i), 1)) kCases[i].then(source, i, run);
      });
    }
  }
  run.WaitForResults(expected, 60s);
  // A record too many (a second check, a second update) would come from a
  // run the watch starts on a notice or at a run's end: with no notice left
  // to take and no gauge open, the watch is at rest and none is coming.
  EXPECT_TRUE(ovg::test::WaitFor([&] { return source.PendingNotices() == 0 && source.OpenHandles() == 0; }, 20s))
      << "the watch did not come to rest: " << source.OpenHandles() << " handles open";
  std::raise(SIGINT);
  // A check that failed is a failure of the watch.
  EXPECT_EQ(run.Join(), 1) << run.Err();
  const std::string err = run.Err();
  const auto log_ = ovg::test::ReadLog(log);
  EXPECT_TRUE(log_.broken.empty());
  EXPECT_EQ(run.WaitForResults(expected + 1, 0ms).size(), expected) << err;

  for (std::size_t i = 0; i < std::size(kCases); ++i) {
    const WatchReturnCase& c = kCases[i];
    SCOPED_TRACE(c.name);
    const std::string serial = SerialOf(i);
    // Its records: under its serial number, and any it came back under.
    std::vector<ovg::test::LogRecord> records;
    std::vector<Json> lines = LinesOf(run, serial);
    for (const auto& r : log_.records) {
      if (r.at("serial") == serial) records.push_back(r);
    }
    if (c.backAs != nullptr) {
      for (const auto& r : log_.records) {
        if (r.at("serial") == c.backAs) records.push_back(r);
      }
      for (const auto& line : LinesOf(run, c.backAs)) lines.push_back(line);
    }
    ASSERT_EQ(records.size(), c.records.size()) << err;
    ASSERT_EQ(lines.size(), c.records.size()) << err;
    const std::string first = records[0].at("record_id");
    for (std::size_t n = 0; n < c.records.size(); ++n) {
      SCOPED_TRACE("record " + std::to_string(n + 1));
      const Expected& e = c.records[n];
      const auto& r = records[n];
      EXPECT_EQ(r.at("command"), e.command);
      EXPECT_EQ(r.at("outcome"), e.outcome);
      EXPECT_EQ(r.at("result"), e.message);
      EXPECT_EQ(r.at("bios_after") + "/" + r.at("database_after"),
                e.after == nullptr ? NewVersions() : std::string(e.after));
      EXPECT_EQ(r.at("written"), e.written);
      EXPECT_EQ(r.at("completes"), e.completesFirst ? first : "");
      // The JSON line is the same record.
      EXPECT_EQ(lines[n]["record_id"].str(), r.at("record_id"));
      if (e.completesFirst) {
        EXPECT_EQ(lines[n]["completes"].str(), first);
      } else {
        EXPECT_TRUE(lines[n]["completes"].null());
      }
      // Each result has its line for the people at the bench.
      EXPECT_NE(err.find(r.at("serial") + ": " + e.message), std::string::npos) << err;
    }
    const auto commands = source.Gauge(i).Commands();
    EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                            [](const SentCommand& command) { return command.code == cmd::kEraseBios; }),
              c.writes);
  }
}

}  // namespace
}  // namespace ovg::cli
