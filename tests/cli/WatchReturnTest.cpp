// A watching bench leaves no gauge behind: whether a gauge comes back from
// the restart after its update within the wait, after it, never leaves the
// bus, or is pulled and a gauge of its serial number plugged in soon after,
// every gauge ends with an update, an "up to date" or a failure on record,
// each record saying what the gauge holds, and no image is written twice.
// One watch per case over a simulated gauge; the results are read from
// the JSON lines, the people's lines and the --log file.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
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
  const char* after;    // "bios/database" after; nullptr: the images carried
  const char* written;  // "bios database" or ""
  bool completesFirst;    // names the first record's record_id
};

// What the technician does once the first result is out.
using Bench = std::function<void(SimulatedHidEnvironment&, BackgroundRun&)>;

struct WatchReturnCase {
  const char* name;
  const char* gauge;  // its description
  Bench then;
  std::vector<Expected> records;
  int writes;  // the images written to the gauge: how often its BIOS was erased
  int status;  // the watch's exit status
};

void PrintTo(const WatchReturnCase& c, std::ostream* out) { *out << c.name; }

std::string NewVersions() {
  return ovg::test::Carried().BiosLabel() + "/" + ovg::test::Carried().DatabaseLabel();
}

// Pulled out, and a gauge of the same serial number plugged in at once,
// holding the images the update wrote (or, old, the ones before it).
Bench PulledAndBack(bool old, std::chrono::milliseconds away = 200ms) {
  return [old, away](SimulatedHidEnvironment& source, BackgroundRun&) {
    source.Unplug(0);
    std::this_thread::sleep_for(away);
    if (old) SimulatedGauge::MakeNeedingBothImages(source.Gauge(0));
    source.Replug(0);
  };
}

const Expected kUpdated{"update", "updated", "OK", nullptr, "bios database", false};
const Expected kBackChecked{"info", "identified", kBackLateWithImages, nullptr, "", true};

const WatchReturnCase kCases[] = {
    {"RestartsWithinTheWait", "restart 300", {}, {kUpdated}, 1, 0},
    // Back 10.5 s after its closing command: the run stopped waiting; the
    // gauge back is checked, and its record completes the update's.
    {"RestartsAfterTheWait",
     "restart 10500",
     {},
     {{"update", "updated", kNotBackToBeChecked, "---/---", "bios database", false}, kBackChecked},
     1,
     0},
    // It never leaves the bus: identified once more, its record says what
    // it holds.
    {"NeverLeaves", "restart off", {}, {kUpdated}, 1, 0},
    // Pulled, and a gauge of its serial number with the old images plugged
    // in within the window: updated, the record naming the update whose
    // late return it was taken for.
    {"NeverLeavesThenOldImagesBack",
     "restart off",
     PulledAndBack(true),
     {kUpdated, {"update", "updated", "OK", nullptr, "bios database", true}},
     2,
     0},
    // The same with the images written: current, not written again.
    {"NeverLeavesThenNewImagesBack", "restart off", PulledAndBack(false), {kUpdated, kBackChecked}, 1, 0},
    // Pulled and plugged in again after the window: a new plug.
    {"PluggedAgainAfterTheWindow",
     "restart off",
     PulledAndBack(false, kReturnWait + 1s),
     {kUpdated, {"update", "up_to_date", "OK", nullptr, "", false}},
     1,
     0},
    // Back twice within the window: the first is the late return, the
    // second a new plug; neither is written.
    {"BackTwiceWithinTheWindow",
     "restart off",
     [](SimulatedHidEnvironment& source, BackgroundRun& run) {
       PulledAndBack(false)(source, run);
       ASSERT_EQ(run.WaitForResults(2).size(), 2u) << run.Err();
       PulledAndBack(false)(source, run);
     },
     {kUpdated, kBackChecked, {"update", "up_to_date", "OK", nullptr, "", false}},
     1,
     0},
    // Back without its serial number: no late return of anything, a gauge
    // of its own, up to date.
    {"BackWithoutItsSerial",
     "restart off",
     [](SimulatedHidEnvironment& source, BackgroundRun&) {
       source.Unplug(0);
       std::this_thread::sleep_for(200ms);
       source.ReplugAs(0, u"");
     },
     {kUpdated, {"update", "up_to_date", "OK", nullptr, "", false}},
     1,
     0},
    // Back, but it does not identify: a failure on record that completes
    // the update, nothing written.
    {"BackButNotIdentified",
     "restart off",
     [](SimulatedHidEnvironment& source, BackgroundRun&) {
       source.Unplug(0);
       std::this_thread::sleep_for(200ms);
       source.Gauge(0).InfoBlock()[0] = 'X';  // its info block's signature "XR14"
       source.Replug(0);
     },
     {kUpdated,
      {"info", "failed", NotIdentifiedAfterUpdate(text::kWrongInfo + std::string("XR14")), "---/---", "", true}},
     1,
     1},
};

class WatchReturn : public ::testing::TestWithParam<WatchReturnCase> {};

TEST_P(WatchReturn, EveryGaugeEndsOnRecordWithWhatItHolds) {
  const WatchReturnCase& c = GetParam();
  ovg::test::TempFolder folder;
  const std::string log = folder.File("bench.csv");
  const Options options = Parse({std::string("--simulate=") + c.gauge, "--json", "--log", log, "watch"});
  SimulatedHidEnvironment source(SimulationOf(options));
  BackgroundRun run(options, source);
  ASSERT_EQ(run.WaitForResults(1, 60s).size(), 1u) << run.Err();
  if (c.then) c.then(source, run);
  const auto results = run.WaitForResults(c.records.size(), 40s);
  // Time for a record too many (a second check, a second update) to show.
  std::this_thread::sleep_for(1500ms);
  std::raise(SIGINT);
  EXPECT_EQ(run.Join(), c.status) << run.Err();
  const std::string err = run.Err();

  const auto lines = run.WaitForResults(c.records.size() + 1, 0ms);
  const auto records = ovg::test::ReadLog(log);
  ASSERT_EQ(records.records.size(), c.records.size()) << err;
  ASSERT_EQ(lines.size(), c.records.size()) << err;
  EXPECT_TRUE(records.broken.empty());
  const std::string first = records.records[0].at("record_id");
  for (std::size_t i = 0; i < c.records.size(); ++i) {
    SCOPED_TRACE("record " + std::to_string(i + 1));
    const Expected& e = c.records[i];
    const auto& r = records.records[i];
    EXPECT_EQ(r.at("command"), e.command);
    EXPECT_EQ(r.at("outcome"), e.outcome);
    EXPECT_EQ(r.at("result"), e.message);
    EXPECT_EQ(r.at("bios_after") + "/" + r.at("database_after"),
              e.after == nullptr ? NewVersions() : std::string(e.after));
    EXPECT_EQ(r.at("written"), e.written);
    EXPECT_EQ(r.at("completes"), e.completesFirst ? first : "");
    // The JSON line is the same record.
    EXPECT_EQ(lines[i]["record_id"].str(), r.at("record_id"));
    if (e.completesFirst) {
      EXPECT_EQ(lines[i]["completes"].str(), first);
    } else {
      EXPECT_TRUE(lines[i]["completes"].null());
    }
    // Each result has its line for the people at the bench.
    EXPECT_NE(err.find(": " + e.message), std::string::npos) << err;
  }
  const auto commands = source.Gauge(0).Commands();
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(),
                          [](const SentCommand& command) { return command.code == cmd::kEraseBios; }),
            c.writes);
}

std::string CaseName(const ::testing::TestParamInfo<WatchReturnCase>& param) { return param.param.name; }

INSTANTIATE_TEST_SUITE_P(Cases, WatchReturn, ::testing::ValuesIn(kCases), CaseName);

}  // namespace
}  // namespace ovg::cli
