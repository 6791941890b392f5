// Several gauges inside the test process, over simulated gauges the test can
// look into, pull out and plug in again: what each gauge received, watch
// picking up a replugged gauge, and stop requests.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <thread>

#include "app/CarriedImages.h"
#include "app/GaugeIdentity.h"
#include "front/cli/CommandLine.h"
#include "cli/InProcessRun.h"
#include "cli/OvgaugeRun.h"
#include "front/cli/GaugeSources.h"
#include "support/CarriedFigures.h"
#include "support/Wait.h"

namespace ovg::cli {
namespace {

using ovg::test::CountLines;
using ovg::test::Json;

TEST(SeveralGaugesInProcess, EachGaugeHoldsExactlyTheImagesWhateverHappensToTheOthers) {
  const Options options =
      Parse({"--simulate=needs-update,refuses-block,needs-update,vanishes,needs-update", "--json", "update", "--every"});
  SimulatedHidEnvironment source(SimulationOf(options));
  // Reports that take their time make the runs overlap block by block.
  source.SetReportLatency(std::chrono::microseconds(100));
  BackgroundRun run(options, source);
  EXPECT_EQ(run.Join(), 1);
  const auto bios = CarriedImageBytes(CarriedImage::Bios);
  const auto flash = CarriedImageBytes(CarriedImage::Flash);
  for (std::size_t i : {0u, 2u, 4u}) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(source.Gauge(i).HoldsBios(bios));
    EXPECT_TRUE(source.Gauge(i).HoldsDataFlash(flash));
    EXPECT_TRUE(source.Gauge(i).BiosInstalled());
    EXPECT_TRUE(source.Gauge(i).DatabaseInstalled());
    EXPECT_EQ(source.Gauge(i).UpdateRunsEnded(), 1);
  }
  for (std::size_t i : {1u, 3u}) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(source.Gauge(i).BiosInstalled());
    EXPECT_EQ(source.Gauge(i).UpdateRunsEnded(), 0);
  }
}

TEST(SeveralGaugesInProcess, WatchTakesAReplugButNotAGaugeThatStays) {
  // The second gauge is plugged in by the test alone, as a marker: once its
  // run has started, the watch has looked at the first gauge again.
  const Options options = Parse({"--simulate=needs-update,up-to-date", "--simulate-interval", "600000", "--json", "watch"});
  SimulatedHidEnvironment source(SimulationOf(options));
  BackgroundRun run(options, source);
  auto results = run.WaitForResults(1);
  ASSERT_EQ(results.size(), 1u) << run.Err();
  EXPECT_EQ(results[0]["written"].size(), 2u);

  // Staying plugged (after its restart): no second run before the marker's.
  source.Replug(1);
  results = run.WaitForResults(2);
  ASSERT_EQ(results.size(), 2u) << run.Err();
  EXPECT_EQ(results[1]["serial"].str(), "OVG-SIM-0002");

  // Pulled out until a change pass has taken the notice, then plugged in
  // again: updated once more (now up to date, so only clock and contrast).
  source.Unplug(0);
  while (source.PendingNotices() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  source.Replug(0);
  results = run.WaitForResults(3);
  ASSERT_EQ(results.size(), 3u) << run.Err();
  EXPECT_EQ(results[2]["serial"].str(), "OVG-SIM-0001");
  EXPECT_EQ(results[2]["written"].size(), 0u);
  EXPECT_TRUE(results[2]["clock_set"].boolean());
  EXPECT_EQ(results[2]["message"].str(), "OK");

  std::raise(SIGINT);
  EXPECT_EQ(run.Join(), 0);
  // Every run started has ended and been printed by now.
  EXPECT_EQ(run.WaitForResults(4, std::chrono::milliseconds(0)).size(), 3u) << "no fourth run";
  EXPECT_EQ(source.Gauge(0).UpdateRunsEnded(), 2);
  EXPECT_TRUE(run.ErrHas("\nRESULT       GAUGES\nupdated           1\nup_to_date        2\n")) << run.Err();
}

TEST(SeveralGaugesInProcess, ADeviceThatCannotBeOpenedDuringAPassDoesNotEndTheWatch) {
  // As a gauge that leaves the bus while a change pass opens it: the pass
  // fails, the watch goes on and takes the next gauge.
  const Options options = Parse({"--simulate=needs-update", "--simulate-delay", "600000", "--json", "watch"});
  SimulatedHidEnvironment source(SimulationOf(options));
  auto& platform = static_cast<InMemoryHidPlatform&>(source.Platform());
  BackgroundRun run(options, source);
  InMemoryHidInterface gone;
  gone.Instance = 7;
  gone.Path = "sim:gone";
  gone.VendorID = gauge::kVendorId;
  gone.ProductID = gauge::kProductId;
  gone.Open = InMemoryOpen::Never;
  platform.Plug(gone);
  while (source.PendingNotices() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  platform.Unplug(7);
  source.Replug(0);
  const auto results = run.WaitForResults(1);
  ASSERT_EQ(results.size(), 1u) << run.Err();
  EXPECT_EQ(results[0]["message"].str(), "OK");
  std::raise(SIGINT);
  EXPECT_EQ(run.Join(), 0);
}

TEST(SeveralGaugesInProcess, ASecondStopRequestEndsRunsBetweenBlocks) {
  const Options options = Parse({"--simulate=2", "--json", "watch"});
  SimulatedHidEnvironment source(SimulationOf(options));
  source.SetReportLatency(std::chrono::milliseconds(1));
  BackgroundRun run(options, source);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!(run.ErrHas("OVG-SIM-0001: Writing Bios 10%") && run.ErrHas("OVG-SIM-0002: Writing Bios 10%")) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::raise(SIGINT);
  std::raise(SIGINT);
  EXPECT_EQ(run.Join(), 1);
  const auto results = run.WaitForResults(2);
  ASSERT_EQ(results.size(), 2u) << run.Err();
  for (std::size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(results[i]["message"].str(), "stopped before the run ended");
    // Every data report went out with its command: nothing was left
    // half-sent.
    std::size_t blockCommands = 0;
    for (const auto& command : source.Gauge(i).Commands()) blockCommands += command.code == 4;
    EXPECT_EQ(source.Gauge(i).DataWrites().size(), blockCommands);
    // Stopped after a tenth of the BIOS at the earliest.
    EXPECT_GE(blockCommands, ovg::test::Carried().biosBlocks / 10);
    EXPECT_FALSE(source.Gauge(i).BiosInstalled());
  }
}

// Another program holds the gauge: update and set, on one gauge or on every
// one, send nothing, say so and fail; watch leaves it alone and takes it up
// once free, with one result line for the gauge.
TEST(GaugeHeldByAnotherProgram, IsRefusedAsBusyAndWatchWaitsForIt) {
  const std::string path = "sim:needs-update:1";
  const std::string busy = "OVG-SIM-0001: the gauge is being updated by another program";
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--simulate=needs-update", "--json", "update"},
           {"--simulate=needs-update", "--json", "set", "--serial", "OVG-SIM-0001"},
           {"--simulate=needs-update", "--json", "update", "--every"},
           {"--simulate=needs-update", "--json", "info"}}) {
    SCOPED_TRACE(arguments[2] + " " + std::to_string(arguments.size()));
    const Options options = Parse(arguments);
    SimulatedHidEnvironment source(SimulationOf(options));
    const HidLockAttempt other = source.Platform().TryLock(path, HidLockMode::Exclusive);
    ASSERT_NE(other.lock, nullptr);
    BackgroundRun run(options, source);
    EXPECT_EQ(run.Join(), 1);
    EXPECT_TRUE(run.ErrHas(busy)) << run.Err();
    EXPECT_TRUE(source.Gauge(0).Records().empty()) << "nothing reached the gauge";
    if (arguments[2] != "info") {
      const auto results = run.WaitForResults(1, std::chrono::milliseconds(0));
      ASSERT_EQ(results.size(), 1u);
      EXPECT_EQ(results[0]["result"].str(), "busy");
    }
  }

  const Options options = Parse({"--simulate=needs-update", "--json", "watch"});
  SimulatedHidEnvironment source(SimulationOf(options));
  HidLockAttempt other = source.Platform().TryLock(path, HidLockMode::Exclusive);
  auto& platform = static_cast<InMemoryHidPlatform&>(source.Platform());
  // Each look at the gauge opens it before asking for its lock.
  const auto opens = [&] { return platform.CallCount("Open"); };
  BackgroundRun run(options, source);
  ASSERT_TRUE(run.AwaitErr(busy + "; it is taken up once free")) << run.Err();
  // Two more looks: the first of them found the gauge still held, or there
  // would be no second.
  const auto looked = opens();
  ovg::test::WaitFor([&] { return opens() >= looked + 2; }, std::chrono::seconds(20));
  ASSERT_GE(opens(), looked + 2) << "the watch did not look at the held gauge again";
  EXPECT_TRUE(run.WaitForResults(1, std::chrono::milliseconds(0)).empty()) << "no result while it is held";
  EXPECT_TRUE(source.Gauge(0).Records().empty());
  EXPECT_EQ(CountLines(run.Err(), busy), 1) << "said once: " << run.Err();
  other.lock.reset();
  const auto results = run.WaitForResults(1);
  ASSERT_EQ(results.size(), 1u) << run.Err();
  EXPECT_EQ(results[0]["result"].str(), "ok");
  EXPECT_TRUE(source.Gauge(0).HoldsBios(CarriedImageBytes(CarriedImage::Bios)));
  std::raise(SIGINT);
  EXPECT_EQ(run.Join(), 0);
  EXPECT_EQ(run.WaitForResults(2, std::chrono::milliseconds(300)).size(), 1u) << "taken up once";
}

}  // namespace
}  // namespace ovg::cli
