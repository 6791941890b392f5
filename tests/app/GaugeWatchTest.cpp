// Which gauges a watching bench takes up, and when, on a clock the test
// moves: a new plug once, a busy gauge again after kBusyRetry, a gauge back
// late from its restart not at all, a gauge plugged in anew again.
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

  // What a look takes up now, as "A:start", "B:late", "C:not on list".
  std::vector<std::string> Look(const std::vector<RosterEntry>& listed, std::set<std::string> departed = {}) {
    std::vector<std::string> taken;
    for (const auto& [gauge, take] :
         watch.Look(listed, departed, [&](const std::string& key) { return running.contains(key); },
                    [](const RosterEntry& g) { return g.key != "C"; })) {
      taken.push_back(gauge.key + (take == GaugeWatch::Take::Start      ? ":start"
                                   : take == GaugeWatch::Take::BackLate ? ":late"
                                                                        : ":not on list"));
      if (take == GaugeWatch::Take::Start) running.insert(gauge.key);
    }
    return taken;
  }
  GaugeWatch::Ended End(const std::string& key, const GaugeResult& result) {
    running.erase(key);
    return watch.RunEnded(key, result);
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

// A run that gave up waiting for its gauge after the update: the gauge
// back within another wait is its restart ending late, later a new plug.
TEST(GaugeWatch, AGaugeBackLateFromItsRestartIsNotUpdatedAgain) {
  for (const auto later : {kReturnWait / 2, kReturnWait * 2}) {
    SCOPED_TRACE(later.count());
    WatchBench b;
    b.Look({Gauge("A")});
    b.End("A", Result(GaugeAction::Update, ResultKind::Updated, false));
    EXPECT_EQ(b.Look({}, {"A"}), Taken{});
    b.now += later;
    EXPECT_EQ(b.Look({Gauge("A")}), (Taken{later < kReturnWait ? "A:late" : "A:start"}));
  }
  // Checked after its update, it is not awaited late.
  WatchBench b;
  b.Look({Gauge("A")});
  b.End("A", Result(GaugeAction::Update, ResultKind::Updated, true));
  b.Look({}, {"A"});
  EXPECT_EQ(b.Look({Gauge("A")}), Taken{"A:start"});
}

}  // namespace
}  // namespace ovg
