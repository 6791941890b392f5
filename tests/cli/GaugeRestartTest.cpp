// A gauge restarts after the closing command of its update: it stops
// answering, leaves the bus and comes back as a new device. Each way that
// can go, on each way ovgauge updates: one gauge, --every, and watch (where
// the gauge coming back is neither updated a second time nor a new plug;
// back late, it is checked as the update's late return).
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "cli/InProcessRun.h"
#include "app/GaugeRun.h"
#include "sim/GaugeDescription.h"
#include "support/CarriedFigures.h"
#include "support/Wait.h"

namespace ovg::cli {
namespace {

using namespace std::chrono_literals;

enum class Way { OneGauge, Every, Watch };

// How the first gauge restarts: a restart clause of its description.
struct Branch {
  const char* name;
  const char* restart;
  bool ok;
  bool checkedAfter;  // identified again after the update
  std::string message;
  int restarts;  // its starts after the update, given the time
  // The ways it is told through: a branch that waits out the whole wait
  // for what all ways conclude alike is told once.
  std::vector<Way> ways = {Way::OneGauge, Way::Every, Way::Watch};
  bool heldWhenBack = false;  // another program takes its new node as it appears
};

std::string OldVersionsMessage() {
  const auto& carried = ovg::test::Carried();
  return "the gauge shows BIOS v1.4 and database v0.9 after the update, not " + carried.BiosLabel() + " and " +
         carried.DatabaseLabel();
}

const Branch kBranches[] = {
    {"ComesBack", "restart 300", true, true, "OK", 1},
    {"NeverComesBack", "restart 300 never", true, false, kNotBackToBeChecked, 1},
    // Back 50 ms + 13 s after the closing command: after the 10 s wait, by
    // a margin that a loaded machine's late look at the wait's end does not
    // eat (with 0.5 s it found the gauge back, twice in a loaded run).
    {"ComesBackLate", "restart 13000", true, false, kNotBackToBeChecked, 1},
    {"ComesBackWithTheOldVersions", "restart 300 old-versions", false, true, OldVersionsMessage(), 1},
    {"ComesBackWithoutItsSerial", "restart 300 no-serial", false, false, kBackWithoutSerial, 1},
    // Still listed at the node it was written through: it never restarted,
    // and what it answers now is what it ran before; the wait's end tells
    // that it never left, without a check.
    {"NeverLeaves", "restart off", true, false, "OK", 0, {Way::Every}},
    // The first look finds it starting once more; the second return is
    // checked.
    {"ComesBackTwice", "restart 300 twice", true, true, "OK", 2},
    // Another serial number in its place is not the gauge updated, which is
    // not seen again. (watch takes that one up as a gauge plugged in.)
    {"AnotherComesBackInItsPlace", "restart 300 as OVG-SIM-0099", true, false, kNotBackToBeChecked, 1, {Way::Every}},
    // Held by another program for the whole wait: what it holds cannot be
    // told.
    {"ComesBackHeldByAnother", "restart 300", false, false, kBackHeldByAnother, 1, {Way::Every}, true},
};

struct RestartCase {
  Branch branch;
  Way way;
};

void PrintTo(const RestartCase& c, std::ostream* out) { *out << c.branch.name; }

class GaugeRestart : public ::testing::TestWithParam<RestartCase> {
 protected:
  // The first gauge needs both images; the second is plugged in only by the
  // test, as a marker in watch.
  GaugeRestart() : options_(Parse(Arguments())), source_(SimulationOf(options_)) {
    if (!GetParam().branch.heldWhenBack) return;
    source_.OnBack = [this](std::size_t, const std::string& node) {
      other_ = source_.Platform().TryLock(node, HidLockMode::Exclusive);
    };
  }

  static std::vector<std::string> Arguments() {
    std::vector<std::string> args{std::string("--simulate=needs-update; ") + GetParam().branch.restart + ",up-to-date",
                                  "--simulate-interval", "600000"};
    switch (GetParam().way) {
      case Way::OneGauge:
        args.push_back("update");
        break;
      case Way::Every:
        args.insert(args.end(), {"--json", "update", "--every"});
        break;
      case Way::Watch:
        args.insert(args.end(), {"--json", "watch"});
        break;
    }
    return args;
  }

  void ExpectResult(const Json& result) {
    const Branch& b = GetParam().branch;
    EXPECT_EQ(result["serial"].str(), "OVG-SIM-0001");
    EXPECT_EQ(result["result"].str(), b.ok ? "ok" : "failed");
    EXPECT_EQ(result["message"].str(), b.message);
    // Both images went in whole before the closing command, whatever came
    // after it.
    EXPECT_EQ(result["written"].size(), 2u);
    EXPECT_TRUE(result["failed_in"].null());
  }

  Options options_;
  SimulatedHidEnvironment source_;
  HidLockAttempt other_;  // the other program's hold on the gauge back
};

TEST_P(GaugeRestart, ReportsWhatTheGaugeShowsWhenItIsBack) {
  const Branch& b = GetParam().branch;
  const auto plan = ParseGaugeDescription(b.restart).restart;
  const bool late = plan && plan->returnAfter > kReturnWait;
  BackgroundRun run(options_, source_);
  switch (GetParam().way) {
    case Way::OneGauge: {
      EXPECT_EQ(run.Join(), b.ok ? 0 : 1);
      const std::string out = run.Out(), err = run.Err();
      EXPECT_NE(out.find("Gauge OVG-SIM-0001: bootloader v1.2, BIOS v1.4, database v0.9"), std::string::npos) << out;
      EXPECT_EQ(out.find("Gauge OVG-SIM-0001 now: ") != std::string::npos, b.checkedAfter) << out;
      EXPECT_EQ(out.find("Update complete.") != std::string::npos, b.ok && b.checkedAfter) << out;
      const std::string line = b.ok ? (b.checkedAfter ? "" : "ovgauge: warning: " + b.message) : "ovgauge: " + b.message;
      if (line.empty()) {
        EXPECT_EQ(err, "");
      } else {
        EXPECT_EQ(err, line + "\n");
      }
      break;
    }
    case Way::Every: {
      EXPECT_EQ(run.Join(), b.ok ? 0 : 1);
      const auto results = run.WaitForResults(1, 0ms);
      ASSERT_EQ(results.size(), 1u) << run.Err();
      ExpectResult(results[0]);
      break;
    }
    case Way::Watch: {
      auto results = run.WaitForResults(1);
      ASSERT_EQ(results.size(), 1u) << run.Err();
      ExpectResult(results[0]);
      // Back late, it is checked as the update's late return: a record of
      // its own (WatchReturnTest has its cases).
      const std::size_t expected = late ? 3 : 2;
      if (late) {
        EXPECT_TRUE(run.AwaitErr("OVG-SIM-0001: back after its update; checking what it holds")) << run.Err();
        ASSERT_EQ(run.WaitForResults(2).size(), 2u) << run.Err();
      }
      // Once the marker's run has begun, the watch has seen the first gauge
      // back (or not) and made its choice.
      source_.Replug(1);
      results = run.WaitForResults(expected);
      ASSERT_EQ(results.size(), expected) << run.Err();
      std::raise(SIGINT);
      EXPECT_EQ(run.Join(), b.ok ? 0 : 1);
      EXPECT_EQ(run.WaitForResults(expected + 1, 0ms).size(), expected)
          << "the restarted gauge was taken for a new one\n" << run.Err();
      break;
    }
  }
  EXPECT_EQ(other_.lock != nullptr, b.heldWhenBack) << "the other program's hold";
  EXPECT_EQ(source_.Gauge(0).UpdateRunsEnded(), 1);
  // A late return comes after the end of a run on one gauge or --every.
  const bool backInTheRun = !late || GetParam().way == Way::Watch;
  EXPECT_EQ(source_.Gauge(0).Restarts(), backInTheRun ? b.restarts : 0);
}

// Two gauges restart at once; the one that comes back first has lost its
// serial number while the other is still away. It must not be taken for the
// other: that one comes back under its own serial number and is fine.
TEST(GaugeRestarts, AGaugeBackWithoutItsSerialIsNotTakenForAnotherStillAway) {
  Options options = Parse({"--simulate=needs-update,needs-update", "--json", "update", "--every"});
  SimulatedHidEnvironment source(SimulationOf(options));
  RestartPlan& stillAway = source.Gauge(0).PlannedRestart();
  stillAway.returnAfter = 3000ms;
  RestartPlan& withoutSerial = source.Gauge(1).PlannedRestart();
  withoutSerial.fault = RestartFault::LosesSerial;
  withoutSerial.returnAfter = 1000ms;

  BackgroundRun run(options, source);
  EXPECT_EQ(run.Join(), 1);
  const auto results = run.WaitForResults(2, 0ms);
  ASSERT_EQ(results.size(), 2u) << run.Err();
  for (const auto& result : results) {
    if (result["serial"].str() == "OVG-SIM-0001") {
      EXPECT_EQ(result["result"].str(), "ok");
      EXPECT_EQ(result["message"].str(), "OK");
    } else {
      EXPECT_EQ(result["serial"].str(), "OVG-SIM-0002");
      EXPECT_EQ(result["result"].str(), "failed");
      EXPECT_EQ(result["message"].str(), kBackWithoutSerial);
    }
  }
}

// ovgauge holds the gauge from its first report through the wait for its
// return and the check: another program of this version that would begin
// writing what may be the gauge back is refused while it restarts, though
// its node is gone: the gauge under its serial number, one without serial
// number at its port or at another port of its hub (or anywhere, where its
// port is unknown). A gauge without serial number on another hub is left to
// it. Once the gauge is checked, all are free.
TEST(GaugeRestarts, TheGaugeStaysLockedWhileItRestarts) {
  struct Writer {
    std::string serial, port;
    bool refused;
  };
  struct Case {
    const char* gauge;  // the description of the gauge updated
    std::vector<Writer> writers;
  };
  const Case cases[] = {
      {"needs-update", {{"OVG-SIM-0001", "", true}, {"", "", true}, {"", "1-1.4", false}}},
      {"needs-update; port 1-1.3",
       {{"OVG-SIM-0001", "", true}, {"", "1-1.3", true}, {"", "1-1.4", true}, {"", "1-2.1", false},
        {"OVG-SIM-0002", "1-1.4", false}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gauge);
    Options options = Parse({std::string("--simulate=") + c.gauge, "--json", "update"});
    SimulatedHidEnvironment source(SimulationOf(options));
    SimulatedGauge& gauge = source.Gauge(0);
    gauge.PlannedRestart().returnAfter = 1500ms;
    // Whether a writer of another program could begin: every name it
    // takes is free.
    auto mayBegin = [&](const Writer& w) {
      RosterEntry entry;
      entry.key = w.serial.empty() ? "elsewhere" : w.serial;
      entry.serialMissing = w.serial.empty();
      entry.port = w.port;
      std::vector<HidLockAttempt> taken;
      for (const GaugeLockClaim& claim : GaugeLockClaims(entry, GaugeAction::Update)) {
        taken.push_back(source.Platform().TryLockGauge(claim.name, claim.mode));
        if (taken.back().Busy()) return false;
      }
      return true;
    };

    BackgroundRun run(options, source);
    ASSERT_TRUE(test::WaitFor([&] { return gauge.Restarting(); }, 60s)) << run.Err();
    for (const Writer& w : c.writers) {
      EXPECT_EQ(mayBegin(w), !w.refused) << "'" << w.serial << "' at '" << w.port << "' while the gauge restarts";
    }
    EXPECT_EQ(run.Join(), 0) << run.Err();
    const auto results = run.WaitForResults(1, 0ms);
    ASSERT_EQ(results.size(), 1u) << run.Err();
    EXPECT_EQ(results[0]["message"].str(), "OK") << "checked after its return";
    for (const Writer& w : c.writers) {
      EXPECT_TRUE(mayBegin(w)) << "'" << w.serial << "' at '" << w.port << "' held after the run";
    }
  }
}

std::vector<RestartCase> AllCases() {
  std::vector<RestartCase> cases;
  for (const auto& branch : kBranches) {
    for (Way way : branch.ways) cases.push_back({branch, way});
  }
  return cases;
}

std::string CaseName(const ::testing::TestParamInfo<RestartCase>& param) {
  static const char* const kWays[] = {"OneGauge", "Every", "Watch"};
  return std::string(param.param.branch.name) + "_" + kWays[static_cast<int>(param.param.way)];
}

INSTANTIATE_TEST_SUITE_P(Branches, GaugeRestart, ::testing::ValuesIn(AllCases()), CaseName);

}  // namespace
}  // namespace ovg::cli
