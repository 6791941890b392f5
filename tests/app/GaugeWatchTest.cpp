// Which gauges a watching bench takes up, and when, on a clock the test
// moves: a new plug once, a busy gauge again after kBusyRetry, a gauge back
// late from its restart as that update's late return, a gauge plugged in
// anew again.
#include <gtest/gtest.h>

#include <chrono>
#include <set>
#include <string>
#include <vector>

#include "app/GaugeWatch.h"

namespace ovg {
namespace {

RosterEntry Gauge(const std::string& serial) {
  RosterEntry entry;
  entry.key = entry.name = serial;
  entry.path = "/dev/hidraw-" + serial;
  return entry;
}

GaugeResult Result(GaugeAction action, ResultKind kind, bool checkedAfter = true) {
  GaugeResult result;
  result.command = action;
  result.kind = kind;
  result.checkedAfter = checkedAfter;
  return result;
}

struct WatchBench {
  std::chrono::steady_clock::time_point now{};
  GaugeWatch watch{[this] { return now; }};
  std::set<std::string> running;

  GaugeWatch::LateReturn lastLate;

  // What a look takes up now, as "A:start", "B:late", "C:not on list".
  std::vector<std::string> Look(const std::vector<RosterEntry>& listed, std::set<std::string> departed = {}) {
    std::vector<std::string> taken;
    for (const auto& [gauge, take, late] :
         watch.Look(listed, departed, [&](const std::string& key) { return running.contains(key); },
                    [](const RosterEntry& g) { return g.key != "C"; })) {
      taken.push_back(gauge.key + (take == GaugeWatch::Take::Start      ? ":start"
                                   : take == GaugeWatch::Take::BackLate ? ":late"
                                                                        : ":not on list"));
      if (take != GaugeWatch::Take::NotOnList) running.insert(gauge.key);
      if (take == GaugeWatch::Take::BackLate) lastLate = late;
    }
    return taken;
  }
  // A's update ends without seeing it back; it leaves and is listed again:
  // what that look takes up.
  std::vector<std::string> UpdatedThenListedAgain() {
    Look({Gauge("A")});
    GaugeResult update = Result(GaugeAction::Update, ResultKind::Updated, false);
    update.recordId = "update-A";
    End("A", update, ReturnOutcome::NotBack);
    Look({}, {"A"});
    return Look({Gauge("A")});
  }
  GaugeWatch::Ended End(const std::string& key, const GaugeResult& result,
                        ReturnOutcome back = ReturnOutcome::Waiting) {
    running.erase(key);
    return watch.RunEnded(key, result, back);
  }
};

using Taken = std::vector<std::string>;

TEST(GaugeWatch, EachPlugIsTakenUpOnceAndABusyGaugeAgainLater) {
  WatchBench b;
  EXPECT_EQ(b.Look({Gauge("A"), Gauge("C")}), (Taken{"A:start", "C:not on list"}));
  EXPECT_EQ(b.Look({Gauge("A"), Gauge("C")}), Taken{});
  const auto busy = b.End("A", Result(GaugeAction::Update, ResultKind::Busy));
  EXPECT_FALSE(busy.counts);
  EXPECT_TRUE(busy.firstBusy);
  b.now += kBusyRetry / 2;
  EXPECT_EQ(b.Look({Gauge("A"), Gauge("C")}), Taken{}) << "taken up before its time";
  b.now += kBusyRetry / 2;
  EXPECT_EQ(b.Look({Gauge("A"), Gauge("C")}), Taken{"A:start"});
  EXPECT_FALSE(b.End("A", Result(GaugeAction::Update, ResultKind::Busy)).firstBusy) << "said twice";
  b.now += kBusyRetry;
  EXPECT_EQ(b.Look({Gauge("A")}), Taken{"A:start"});
  EXPECT_TRUE(b.End("A", Result(GaugeAction::Update, ResultKind::Updated)).counts);
  // Pulled out and plugged in again between two looks: a new plug.
  b.Look({Gauge("A")});
  EXPECT_EQ(b.Look({Gauge("A")}, {"A"}), Taken{"A:start"});
}

// A run that did not see its gauge back after the update: the gauge listed
// again within another wait is that update's late return, to be checked
// (and updated where the update was seen to take), later a new plug.
TEST(GaugeWatch, AGaugeListedSoonAfterAnUnseenReturnIsTakenUpAsItsLateReturn) {
  struct Case {
    const char* name;
    ReturnOutcome back;
    std::chrono::milliseconds later;
    const char* taken;
    bool updateIfOther;
    const char* completes = "";  // of the update that ended
  };
  const Case cases[] = {
      {"not back, listed within the window", ReturnOutcome::NotBack, kReturnWait / 2, "A:late", false},
      {"never left, pulled and plugged within", ReturnOutcome::NeverLeft, kReturnWait / 2, "A:late", true},
      {"not back, listed after the window", ReturnOutcome::NotBack, kReturnWait * 2, "A:start", false},
      {"checked back after the update", ReturnOutcome::Back, kReturnWait / 2, "A:start", false},
      // An update made after a late return is not made a third time.
      {"never left after an update made after a late return", ReturnOutcome::NeverLeft, kReturnWait / 2, "A:late",
       false, "update-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WatchBench b;
    b.Look({Gauge("A")});
    GaugeResult update = Result(GaugeAction::Update, ResultKind::Updated, c.back == ReturnOutcome::Back);
    update.recordId = "update-A";
    update.completes = c.completes;
    EXPECT_TRUE(b.End("A", update, c.back).counts);
    EXPECT_EQ(b.Look({}, {"A"}), Taken{});
    b.now += c.later;
    EXPECT_EQ(b.Look({Gauge("A")}), Taken{c.taken});
    if (std::string(c.taken) == "A:late") {
      EXPECT_EQ(b.lastLate.completes, "update-A");
      EXPECT_EQ(b.lastLate.updateIfOther, c.updateIfOther);
    }
  }
}

TEST(GaugeWatch, ALateReturnIsCheckedOnceAndCountedWithItsUpdate) {
  WatchBench b;
  EXPECT_EQ(b.UpdatedThenListedAgain(), Taken{"A:late"});
  // Another program held it: looked at again, still as the late return.
  EXPECT_FALSE(b.End("A", Result(GaugeAction::Update, ResultKind::Busy), ReturnOutcome::Waiting).counts);
  b.now += kBusyRetry;
  EXPECT_EQ(b.Look({Gauge("A")}), Taken{"A:late"});
  // The check finds the images written: on record, not counted a second
  // time; the gauge is not taken up again while it stays.
  GaugeResult check = Result(GaugeAction::Identify, ResultKind::Identified);
  check.completes = "update-A";
  EXPECT_FALSE(b.End("A", check).counts);
  EXPECT_EQ(b.Look({Gauge("A")}), Taken{});
  // Back a second time within the window: a new plug, not a second check.
  b.Look({}, {"A"});
  EXPECT_EQ(b.Look({Gauge("A")}), Taken{"A:start"});
  // A check that fails counts.
  check.kind = ResultKind::Failed;
  EXPECT_TRUE(b.End("A", check).counts);
}

// A late return's check that another program kept waiting (on a bench, the
// writer of a gauge without serial number on the same hub) stays the late
// return however long the gauge is held: taken for a new plug once the
// window had passed, it was written a second time.
TEST(GaugeWatch, ALateReturnHeldPastItsWindowIsStillItsLateReturn) {
  WatchBench b;
  EXPECT_EQ(b.UpdatedThenListedAgain(), Taken{"A:late"});
  for (int held = 0; held < 3; ++held) {
    b.End("A", Result(GaugeAction::Update, ResultKind::Busy), ReturnOutcome::Waiting);
    b.now += kReturnWait;
    EXPECT_EQ(b.Look({Gauge("A")}), Taken{"A:late"}) << "after " << held + 1 << " waits for the gauge";
  }
  EXPECT_EQ(b.lastLate.completes, "update-A");
}

}  // namespace
}  // namespace ovg
