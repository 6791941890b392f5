// One table of a gauge's runs, told to both drivers of the run's order: the
// portable window program (its gauge list, START UPDATE and retry timer)
// and ovgauge's worker (a command run in-process over the simulated
// gauges). From the same gauge and the same request both reach the same
// outcome: the same kind and the same message.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "app/GaugeIdentity.h"
#include "app/GaugeOrder.h"
#include "cli/InProcessRun.h"
#include "record/history/CsvHistory.h"
#include "support/CarriedFigures.h"
#include "support/Wait.h"
#include "tests/app/PortableWindowDriver.h"

namespace ovg::cli {
namespace {

using namespace std::chrono_literals;

// When another program takes the gauge: before anything is sent (the
// window's identification at its selection included), or once the window
// has identified it and before START UPDATE (ovgauge, which identifies
// under the update's locks, sees it held from the start either way).
enum class HeldFrom { Nobody, TheStart, TheUpdate };

struct OrderRow {
  const char* name;
  std::string description;  // the gauge, in the language of fake gauges
  GaugeAction action;
  HeldFrom held;
  ResultKind kind;
  std::string message;
  // A stop request once the first images are being written.
  bool stopMidWrite = false;
  // Why the window cannot be told the row; nullptr where it can.
  const char* windowCannot = nullptr;
};

// The window stops no write: its close and the session's end wait until the
// gauge is written (WritingTest.CloseAndSessionEndWaitUntilTheGaugeIsWritten).
constexpr const char* kWindowStopsNoWrite = "the window has no stop request: a close waits for the write";

std::string OldVersionsMessage() {
  const auto& carried = ovg::test::Carried();
  return "the gauge shows BIOS v1.4 and database v0.9 after the update, not " + carried.BiosLabel() + " and " +
         carried.DatabaseLabel();
}

std::vector<OrderRow> Rows() {
  return {
      {"Identify", "serial OVG-T-ID", GaugeAction::Identify, HeldFrom::Nobody, ResultKind::Identified, text::kOk},
      {"IdentifyRefused", "serial OVG-T-NEWER; needs-update; requires 2.1", GaugeAction::Identify, HeldFrom::Nobody,
       ResultKind::Refused, "Setup Tool v2.1x or newer required!"},
      {"IdentifyBusy", "serial OVG-T-BUSY", GaugeAction::Identify, HeldFrom::TheStart, ResultKind::Busy,
       gauge::BusyMessage("OVG-T-BUSY")},
      {"UpdateBusy", "serial OVG-T-UBUSY; needs-update", GaugeAction::Update, HeldFrom::TheUpdate, ResultKind::Busy,
       gauge::BusyMessage("OVG-T-UBUSY")},
      {"UpdateBack", "serial OVG-T-BACK; needs-update; restart 300", GaugeAction::Update, HeldFrom::Nobody,
       ResultKind::Updated, text::kOk},
      {"UpdateBackWithoutSerial", "serial OVG-T-NOSER; needs-update; restart 300 no-serial", GaugeAction::Update,
       HeldFrom::Nobody, ResultKind::Failed, kBackWithoutSerial},
      {"UpdateBackWithOldVersions", "serial OVG-T-OLD; needs-update; restart 300 old-versions",
       GaugeAction::Update, HeldFrom::Nobody, ResultKind::Failed, OldVersionsMessage()},
      {"UpdateBackTwice", "serial OVG-T-TWICE; needs-update; restart 300 twice", GaugeAction::Update,
       HeldFrom::Nobody, ResultKind::Updated, text::kOk},
      {"UpdateNotBack", "serial OVG-T-GONE; needs-update; restart 300 never", GaugeAction::Update, HeldFrom::Nobody,
       ResultKind::Updated, kNotBackToBeChecked},
      {"UpdateStopped", "serial OVG-T-STOP; needs-update", GaugeAction::Update, HeldFrom::Nobody,
       ResultKind::Interrupted, kRunStopped, true, kWindowStopsNoWrite},
  };
}

void PrintTo(const OrderRow& row, std::ostream* out) { *out << row.name; }

struct Seen {
  ResultKind kind = ResultKind::Failed;
  std::string message;
};

// The window: the gauge plugged in before the window starts, identified at
// its selection; an update is START UPDATE once it is identified.
Seen ThroughTheWindow(const OrderRow& row) {
  test::PortableWindowDriver window;
  window.Plug(1, row.description);
  if (row.held == HeldFrom::TheStart) {
    EXPECT_TRUE(window.Hold(1));
  }
  window.Start();
  auto concluded = [&] { return window.Order() != nullptr && window.Order()->Concluded() && !window.Order()->Awaiting(); };
  EXPECT_TRUE(window.RunUntil(concluded, true)) << "the identification never concluded";
  if (row.action == GaugeAction::Update) {
    EXPECT_EQ(window.Order()->Outcome().kind, ResultKind::Identified) << window.Order()->Outcome().message;
    if (row.held == HeldFrom::TheUpdate) {
      EXPECT_TRUE(window.Hold(1));
    }
    window.Press(test::WindowButton::Start, false);
    EXPECT_TRUE(window.RunUntil(concluded, false)) << "the update never concluded";
  }
  // The update's outcome: the window goes on to identify what it lists
  // after the wait.
  const GaugeResult& outcome =
      row.action == GaugeAction::Update ? window.Order()->LastUpdateOutcome() : window.Order()->Outcome();
  return {outcome.kind, outcome.message};
}

class Records final : public record::history::RecordSink {
 public:
  void Take(const record::history::HistoryRecord& record) override { taken.push_back(record); }
  std::vector<record::history::HistoryRecord> taken;
};

// ovgauge: info or update on the one simulated gauge; the kind and the
// message as its --log keeps them.
Seen ThroughOvgauge(const OrderRow& row) {
  test::TempFolder folder;
  const std::string log = folder.File("runs.csv");
  const Options options =
      Parse({"--simulate=" + row.description, "--log", log, row.action == GaugeAction::Update ? "update" : "info"});
  SimulatedHidEnvironment source(SimulationOf(options));
  HidLockAttempt other;
  if (row.held != HeldFrom::Nobody) {
    const std::u16string& serial = source.Gauge(0).SerialNumber();
    other = source.Platform().TryLockGauge(GaugeLockName::Of(std::string(serial.begin(), serial.end()), ""),
                                           HidLockMode::Exclusive);
    EXPECT_NE(other.lock, nullptr);
  }
  if (row.stopMidWrite) source.SetReportLatency(1ms);
  BackgroundRun run(options, source);
  if (row.stopMidWrite) {
    // Ctrl+C twice, once the write has begun: the second stops the run at
    // its next block.
    EXPECT_TRUE(ovg::test::WaitFor(
        [&] { return run.ErrHas("Writing Bios") || run.Out().find("Writing Bios") != std::string::npos; }, 20s))
        << "the write never began\n" << run.Err();
    std::raise(SIGINT);
    std::raise(SIGINT);
  }
  run.Join();
  if (row.stopMidWrite) {
    EXPECT_FALSE(source.Gauge(0).DataWrites().empty()) << "stopped before the write\n" << run.Out() << run.Err();
  }
  std::ifstream in(log);
  Records records;
  record::history::ReadCsvLog(in, log, records, nullptr);
  Seen seen;
  if (records.taken.size() != 1) {
    ADD_FAILURE() << records.taken.size() << " records in " << log << "; " << run.Err();
    return seen;
  }
  using record::history::Column;
  seen.message = records.taken[0][Column("result")];
  for (ResultKind kind : {ResultKind::Updated, ResultKind::UpToDate, ResultKind::Identified, ResultKind::Set,
                          ResultKind::Failed, ResultKind::Refused, ResultKind::Busy, ResultKind::Interrupted}) {
    if (records.taken[0][Column("outcome")] == ResultKindName(kind)) seen.kind = kind;
  }
  return seen;
}

class RunOrderTable : public ::testing::TestWithParam<OrderRow> {};

TEST_P(RunOrderTable, BothDriversReachTheSameOutcome) {
  const OrderRow& row = GetParam();
  if (row.windowCannot == nullptr) {
    const Seen window = ThroughTheWindow(row);
    EXPECT_EQ(ResultKindName(window.kind), std::string(ResultKindName(row.kind))) << "window";
    EXPECT_EQ(window.message, row.message) << "window";
  }
  const Seen ovgauge = ThroughOvgauge(row);
  EXPECT_EQ(ResultKindName(ovgauge.kind), std::string(ResultKindName(row.kind))) << "ovgauge";
  EXPECT_EQ(ovgauge.message, row.message) << "ovgauge";
}

INSTANTIATE_TEST_SUITE_P(Rows, RunOrderTable, ::testing::ValuesIn(Rows()),
                         [](const auto& row) { return std::string(row.param.name); });

// Where the gauge cannot be locked by its name (the lock folder missing or
// not writable), the update goes on under its node's lock, and each driver
// says once, where its user looks, that the gauge is not held through its
// restart.
TEST(RunWithoutNameLocks, TheUpdateGoesOnAndSaysSoOnce) {
  const std::string description = "serial OVG-T-NOLOCK; needs-update; restart 300";
  {
    test::PortableWindowDriver window;
    window.Hid().SetGaugeNameLocksUnavailable(true);
    window.Plug(1, description);
    window.Start();
    ASSERT_TRUE(window.RunUntil([&] { return window.View().lamp.value_or(false); }, true));
    EXPECT_EQ(window.View().status, std::string()) << "an identification shares the gauge: nothing to say";
    window.Press(test::WindowButton::Start, false);
    EXPECT_EQ(window.View().status, Sentence(kNameLockUnavailable));
    ASSERT_TRUE(window.RunUntil([&] { return window.Order()->LastUpdateOutcome().ok(); }, false));
    EXPECT_EQ(window.Order()->LastUpdateOutcome().kind, ResultKind::Updated);
    EXPECT_TRUE(*window.Gauge(1).carriedBios);
  }
  {
    // Two gauges, one command: said once.
    const Options options =
        Parse({"--simulate=" + description + ",serial OVG-T-NOLOCK2; needs-update; restart 300", "update", "--every"});
    SimulatedHidEnvironment source(SimulationOf(options));
    dynamic_cast<InMemoryHidPlatform&>(source.Platform()).SetGaugeNameLocksUnavailable(true);
    BackgroundRun run(options, source);
    EXPECT_EQ(run.Join(), 0) << run.Err();
    const std::string err = run.Err() + run.Out();
    const auto first = err.find(kNameLockUnavailable);
    ASSERT_NE(first, std::string::npos) << err;
    EXPECT_EQ(err.find(kNameLockUnavailable, first + 1), std::string::npos) << "said twice: " << err;
  }
}

// START UPDATE on the gauge the window shows while the one it updated
// before is away for its restart: that one stays held, by name, until its
// check; its outcome is concluded once and shown when it is back, and the
// second update goes on beside it.
TEST(WindowRun, AStartWhileAnotherGaugeRestartsKeepsThatGaugeHeldUntilItsCheck) {
  test::PortableWindowDriver window;
  window.Plug(1, "serial OVG-T-FIRST; needs-update; restart 3000 old-versions");
  window.Plug(2, "serial OVG-T-SECOND; needs-update; restart 300");
  window.Start();
  ASSERT_TRUE(window.RunUntil([&] { return window.View().lamp.value_or(false); }, true));
  ASSERT_EQ(window.View().selected, "OVG-T-FIRST");
  window.Press(test::WindowButton::Start, false);
  // Away: the list shows the other gauge, identified, and START on it.
  ASSERT_TRUE(window.RunUntil(
      [&] { return window.View().selected == "OVG-T-SECOND" && window.View().start.value_or(false); }, false));
  ASSERT_TRUE(window.Order()->Awaiting());
  window.Press(test::WindowButton::Start, false);
  EXPECT_TRUE(*window.Gauge(2).carriedBios) << "the second gauge was not updated";

  const GaugeLockName first{GaugeLockName::By::Serial, "OVG-T-FIRST"};
  auto held = [&] { return window.Hid().TryLockGauge(first, HidLockMode::Exclusive).Busy(); };
  std::vector<std::string> outcomes, statuses;
  std::string lastRecord = window.Order()->LastUpdateOutcome().recordId;
  bool heldUntilChecked = true;
  window.RunUntil(
      [&] {
        const GaugeResult& last = window.Order()->LastUpdateOutcome();
        if (last.recordId != lastRecord) {
          lastRecord = last.recordId;
          outcomes.push_back(last.listedName + ": " + last.message);
        }
        if (outcomes.empty() && !held()) heldUntilChecked = false;
        if (statuses.empty() || statuses.back() != window.View().status) statuses.push_back(*window.View().status);
        return !window.Order()->Awaiting();
      },
      false);
  EXPECT_TRUE(heldUntilChecked) << "another program could take the first gauge before its check";
  EXPECT_EQ(outcomes, (std::vector<std::string>{"OVG-T-SECOND: " + std::string(text::kOk),
                                                "OVG-T-FIRST: " + OldVersionsMessage()}));
  EXPECT_EQ(std::count(statuses.begin(), statuses.end(), Sentence(OldVersionsMessage())), 1)
      << "the first gauge's outcome is not shown once";
  EXPECT_FALSE(held()) << "held after its check";
}

}  // namespace
}  // namespace ovg::cli
