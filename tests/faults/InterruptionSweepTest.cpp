// No interruption leaves a gauge that one plain update does not bring back:
// the update of a gauge needing both images is stopped at every one of its
// reports (and once after its last), by a power cut, by the gauge vanishing
// and by the program being killed, and the next plain update must complete,
// leave exactly the carried images installed, end with the closing command
// and show the carried versions. Before that update writes anything, the
// gauge must identify as its flash stands: "NO BIOS" from the erase on,
// "NO DATA" from the first page on, until a closing command went through;
// after one, nothing is written again.
//
// A second interruption, during the update that recovers from the first, is
// tried at the update's milestones, every way after every way.
//
// Each way's reports are split over shards (a test each), so CTest runs
// them side by side.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "InterruptionSweep.h"

namespace ovg::test {
namespace {

constexpr std::size_t kShards = 4;

const SweepPlan& Plan() {
  static const SweepPlan plan = PlanFromCleanUpdate();
  return plan;
}

// Collects what went wrong, keeping the first few for the message.
struct Failures {
  void Add(const std::string& what) {
    if (++count <= 10) text += "\n  " + what;
  }
  int count = 0;
  std::string text;
};

class EveryReport : public testing::TestWithParam<std::tuple<Interruption, std::size_t>> {};

TEST_P(EveryReport, OnePlainUpdateBringsTheGaugeBackWhole) {
  const auto [way, shard] = GetParam();
  const SweepPlan& plan = Plan();
  const auto started = std::chrono::steady_clock::now();
  Failures failures;
  int cases = 0;
  for (std::size_t index = shard; index <= plan.reports; index += kShards) {
    const Cut cut{way, index};
    if (const std::string failure = RunSweepCase(plan, cut); !failure.empty()) failures.Add(Describe(cut) + ": " + failure);
    ++cases;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("%s, shard %zu of %zu: %d cases (update of %zu reports), %.2f s\n", NameOf(way), shard + 1, kShards, cases,
              plan.reports, seconds);
  EXPECT_EQ(failures.count, 0) << failures.text;
}

std::string WayName(Interruption way) {
  std::string name = NameOf(way);
  for (auto& c : name) c = c == ' ' ? '_' : c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(InterruptionSweep, EveryReport,
                         testing::Combine(testing::Values(Interruption::PowerCut, Interruption::Vanish, Interruption::Kill),
                                          testing::Range<std::size_t>(0, kShards)),
                         [](const auto& param) {
                           return WayName(std::get<0>(param.param)) + "_shard" + std::to_string(std::get<1>(param.param));
                         });

class RecoveryInterrupted : public testing::TestWithParam<Interruption> {};

TEST_P(RecoveryInterrupted, IsRecoveredTheSameWay) {
  const Interruption firstWay = GetParam();
  const SweepPlan& plan = Plan();
  const auto milestones = MilestonesOf(plan);
  Failures failures;
  int cases = 0;
  for (std::size_t first : milestones) {
    for (Interruption secondWay : {Interruption::PowerCut, Interruption::Vanish, Interruption::Kill}) {
      for (std::size_t second : milestones) {
        const Cut a{firstWay, first}, b{secondWay, second};
        if (const std::string failure = RunSweepCase(plan, a, b); !failure.empty()) {
          failures.Add(Describe(a) + ", then " + Describe(b) + ": " + failure);
        }
        ++cases;
      }
    }
  }
  std::printf("%s first, then every way: %d cases\n", NameOf(firstWay), cases);
  EXPECT_EQ(failures.count, 0) << failures.text;
}

INSTANTIATE_TEST_SUITE_P(InterruptionSweep, RecoveryInterrupted,
                         testing::Values(Interruption::PowerCut, Interruption::Vanish, Interruption::Kill),
                         [](const auto& param) { return WayName(param.param); });

// The plan the sweep leans on is the carried images' own.
TEST(InterruptionSweep, ThePlanFollowsTheCarriedImages) {
  const SweepPlan& plan = Plan();
  const CarriedFigures& carried = Carried();
  // Per block and page: a data report, its command and the command's status.
  EXPECT_EQ(plan.firstPage - plan.erase, 2 + 3 * std::size_t{carried.biosBlocks} + 1);
  EXPECT_EQ(plan.lastPage - plan.firstPage, 3 * (std::size_t{carried.flashPages} - 1));
  EXPECT_LT(plan.lastPage, plan.closing);
  EXPECT_EQ(plan.closing + 2, plan.reports);
}

}  // namespace
}  // namespace ovg::test
