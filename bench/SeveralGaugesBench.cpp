// update --every over simulated gauges that answer each report after 1 ms:
// eight gauges side by side with one. With a thread and a handle per gauge,
// the host's own work must not make eight take much longer than one; only
// the gauges' transfers count.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "front/cli/CommandLine.h"
#include "front/cli/CommandExecution.h"
#include "front/cli/GaugeSources.h"

namespace {

constexpr auto kReportLatency = std::chrono::milliseconds(1);

void BM_UpdateEvery(benchmark::State& state) {
  const std::string count = std::to_string(state.range(0));
  // Clock and contrast stay as they are: the run is the two images and the
  // identifications around them.
  const auto parsed = ovg::cli::ParseCommandLine({"--simulate=" + count, "update", "--every", "--no-clock"});
  if (!parsed.ok()) {
    state.SkipWithError(parsed.error.c_str());
    return;
  }
#ifdef _WIN32
  std::FILE* sink = std::fopen("NUL", "w");
#else
  std::FILE* sink = std::fopen("/dev/null", "w");
#endif
  ovg::cli::Console console;
  console.out = sink;
  console.err = sink;
  // The process's CPU time, every thread's, over the timed runs: the host's
  // own work, which the gauges' waiting does not count in.
  std::clock_t cpu = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ovg::SimulatedHidEnvironment source(ovg::cli::SimulationOf(parsed.options));
    source.SetReportLatency(kReportLatency);
    state.ResumeTiming();
    const std::clock_t start = std::clock();
    const int status = ovg::cli::RunCommand(parsed.options, source, console);
    cpu += std::clock() - start;
    if (status != ovg::cli::kExitOk) {
      state.SkipWithError("a gauge's update failed");
      break;
    }
  }
  std::fclose(sink);
  state.counters["gauges"] = static_cast<double>(state.range(0));
  state.counters["host_cpu_ms"] = benchmark::Counter(1000.0 * static_cast<double>(cpu) / CLOCKS_PER_SEC /
                                                     static_cast<double>(state.iterations()));
}
BENCHMARK(BM_UpdateEvery)->Arg(1)->Arg(8)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
