// What an update costs the host beyond the USB transfers it must make.
//
//   BM_ScrambleBiosBlock     scrambling one 512-byte block
//   BM_BiosPart / FlashPart  a BIOS-only / database-only run against a gauge
//                            that answers at once: read, scramble, framing,
//                            progress bar, per block or page
//   BM_WholeUpdateInstant    both images, clock and contrast, instant gauge;
//                            counts the reports and the progress bar's
//                            off-screen rebuilds
//   BM_WholeUpdateDelayed    the same against the simulated gauge answering
//                            each report after a delay (1000 us models a USB
//                            full-speed control transfer), with the run's real
//                            sleeps; compares the time with reports x delay +
//                            the fixed sleeps
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

#include "BenchHost.h"
#include "app/BiosScrambler.h"
#include "app/CarriedImages.h"
#include "app/GaugeUpdater.h"
#include "sim/SimulatedGauge.h"
#include "support/CarriedFigures.h"

namespace ovg::bench {
namespace {

// Accepts every report and answers every status with success, at once: what
// remains of a run is the host's own work.
class InstantGauge final : public FeatureReportDevice {
 public:
  bool SetFeature(void*, std::int32_t) override {
    ++reports;
    return true;
  }
  bool GetFeature(void* buffer, std::int32_t length) override {
    ++reports;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    for (std::int32_t i = 0; i < length; ++i) bytes[i] = 0;
    return true;
  }
  long reports = 0;
};

// Forwards to a device after waiting a fixed time per report. The wait spins
// on the clock so the delay is exact and any excess is the host's.
class DelayedDevice final : public FeatureReportDevice {
 public:
  DelayedDevice(FeatureReportDevice& inner, std::chrono::microseconds delay) : inner_(inner), delay_(delay) {}
  bool SetFeature(void* buffer, std::int32_t length) override {
    Wait();
    return inner_.SetFeature(buffer, length);
  }
  bool GetFeature(void* buffer, std::int32_t length) override {
    Wait();
    return inner_.GetFeature(buffer, length);
  }
  long reports = 0;

 private:
  void Wait() {
    ++reports;
    const auto until = std::chrono::steady_clock::now() + delay_;
    while (std::chrono::steady_clock::now() < until) {
    }
  }
  FeatureReportDevice& inner_;
  std::chrono::microseconds delay_;
};

std::unique_ptr<GaugeUpdater> MakeUpdater(BenchHost& host) {
  return std::make_unique<GaugeUpdater>(host, host, OpenCarriedImage(CarriedImage::Bios),
                                        OpenCarriedImage(CarriedImage::Flash));
}

void BM_ScrambleBiosBlock(benchmark::State& state) {
  std::vector<std::uint8_t> block(kBiosBlockSize, 0x5A);
  const BlockKey key{1, 2, 3, 4, 5, 6, 7, 8};
  for (auto _ : state) {
    ScrambleBiosBlock(block.data(), key);
    benchmark::DoNotOptimize(block.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBiosBlockSize);
}
BENCHMARK(BM_ScrambleBiosBlock);

// One image part alone: the simulated gauge identifies with only that image
// out of date, then the run goes to the instant gauge.
void RunPart(benchmark::State& state, bool bios) {
  static const auto biosImage = CarriedImageBytes(CarriedImage::Bios);
  static const auto flashImage = CarriedImageBytes(CarriedImage::Flash);
  BenchHost host;
  host.clock = host.contrast = false;
  auto updater = MakeUpdater(host);
  SimulatedGauge gauge;
  SimulatedGauge::MakeUpToDate(gauge, biosImage, flashImage);
  bios ? gauge.EraseBios() : gauge.EraseDataFlash();
  updater->SetCurrentDevice(&gauge);
  if (!updater->IdentifyDevice()) state.SkipWithError("identification failed");
  InstantGauge instant;
  updater->SetCurrentDevice(&instant);
  const long units = bios ? test::Carried().biosBlocks : test::Carried().flashPages;
  for (auto _ : state) {
    if (updater->RunUpdate().end != RunEnd::Completed) state.SkipWithError("update failed");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["per_unit"] = benchmark::Counter(static_cast<double>(units) * n,
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["reports"] = static_cast<double>(instant.reports) / n;
  state.counters["rebuilds"] = static_cast<double>(host.Rebuilds()) / n;
}
void BM_BiosPart(benchmark::State& state) { RunPart(state, true); }
void BM_FlashPart(benchmark::State& state) { RunPart(state, false); }
BENCHMARK(BM_BiosPart)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlashPart)->Unit(benchmark::kMillisecond);

void BM_WholeUpdateInstant(benchmark::State& state) {
  BenchHost host;
  host.ctrl = true;
  auto updater = MakeUpdater(host);
  SimulatedGauge gauge;
  SimulatedGauge::MakeNeedingBothImages(gauge);
  updater->SetCurrentDevice(&gauge);
  if (!updater->IdentifyDevice()) state.SkipWithError("identification failed");
  InstantGauge instant;
  updater->SetCurrentDevice(&instant);
  for (auto _ : state) {
    if (updater->RunUpdate().end != RunEnd::Completed) state.SkipWithError("update failed");
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["reports"] = static_cast<double>(instant.reports) / n;
  state.counters["rebuilds"] = static_cast<double>(host.Rebuilds()) / n;
}
BENCHMARK(BM_WholeUpdateInstant)->Unit(benchmark::kMillisecond);

// Argument: the delay per report in microseconds.
void BM_WholeUpdateDelayed(benchmark::State& state) {
  const std::chrono::microseconds delay(state.range(0));
  BenchHost host(/*realSleeps=*/true);
  host.ctrl = true;
  auto updater = MakeUpdater(host);
  SimulatedGauge gauge;
  SimulatedGauge::MakeNeedingBothImages(gauge);
  DelayedDevice device(gauge, delay);
  double seconds = 0;
  long reports = 0;
  unsigned slept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh session on the gauge, as after plugging it in; identification
    // is not part of the update.
    gauge.Reconnect();
    gauge.ClearRecords();
    updater->SetCurrentDevice(&gauge);
    if (!updater->IdentifyDevice()) state.SkipWithError("identification failed");
    updater->SetCurrentDevice(&device);
    device.reports = 0;
    host.sleptMs = 0;
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    if (updater->RunUpdate().end != RunEnd::Completed) state.SkipWithError("update failed");
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    reports += device.reports;
    slept += host.sleptMs;
  }
  const double n = static_cast<double>(state.iterations());
  const double expected = static_cast<double>(reports) / n * std::chrono::duration<double>(delay).count() +
                          static_cast<double>(slept) / n / 1000.0;
  state.counters["reports"] = static_cast<double>(reports) / n;
  state.counters["fixed_sleeps_s"] = static_cast<double>(slept) / n / 1000.0;
  state.counters["expected_s"] = expected;
  state.counters["measured_s"] = seconds / n;
  state.counters["host_overhead_s"] = seconds / n - expected;
}
BENCHMARK(BM_WholeUpdateDelayed)->Arg(0)->Arg(1000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ovg::bench
