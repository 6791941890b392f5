// What the interruption sweep costs (tests/faults/InterruptionSweep.h).
//
//   BM_InterruptionCase/way   one case: an update stopped in the middle of
//                             the BIOS, then the plain update that recovers
//   BM_InterruptionSweep/way  every case of one way, one thread: the update
//                             stopped at each of its reports and once after
//                             its last, each followed by the plain update
#include <benchmark/benchmark.h>

#include <stdexcept>
#include <string>

#include "faults/InterruptionSweep.h"

namespace ovg::bench {
namespace {

using test::Interruption;

const test::SweepPlan& Plan() {
  static const test::SweepPlan plan = test::PlanFromCleanUpdate();
  return plan;
}

Interruption WayOf(const benchmark::State& state) { return static_cast<Interruption>(state.range(0)); }

void BM_InterruptionCase(benchmark::State& state) {
  const auto& plan = Plan();
  const test::Cut cut{WayOf(state), (plan.erase + plan.firstPage) / 2};
  state.SetLabel(test::NameOf(cut.way));
  for (auto _ : state) {
    if (const auto failure = test::RunSweepCase(plan, cut); !failure.empty()) state.SkipWithError(failure.c_str());
  }
}
BENCHMARK(BM_InterruptionCase)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_InterruptionSweep(benchmark::State& state) {
  const auto& plan = Plan();
  const Interruption way = WayOf(state);
  state.SetLabel(test::NameOf(way));
  std::int64_t cases = 0;
  for (auto _ : state) {
    for (std::size_t index = 0; index <= plan.reports; ++index) {
      if (const auto failure = test::RunSweepCase(plan, {way, index}); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
      }
      ++cases;
    }
  }
  state.counters["cases"] = benchmark::Counter(static_cast<double>(cases), benchmark::Counter::kAvgIterations);
  state.counters["cases/s"] = benchmark::Counter(static_cast<double>(cases), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InterruptionSweep)->DenseRange(0, 2)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace ovg::bench
