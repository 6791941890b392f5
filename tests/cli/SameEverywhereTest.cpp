// The gauge description that the VM stage and the Wine tests run as well,
// here on ovgauge's own simulated gauges.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "SameEverywhereGauge.h"
#include "app/CarriedImages.h"
#include "cli/InProcessRun.h"
#include "front/cli/GaugeSources.h"

namespace ovg::cli {
namespace {

// One watch: the first update is cut off by the power cut, the gauge comes
// back without a BIOS and is taken up and brought back whole.
TEST(SameEverywhereGauge, LosesPowerMidUpdateAndWatchBringsItBackWhole) {
  const Options options = Parse({"--simulate=" + std::string(kSameEverywhereGauge), "--json", "watch"});
  SimulatedHidEnvironment source(SimulationOf(options));
  BackgroundRun watch(options, source);
  const auto results = watch.WaitForResults(2, std::chrono::seconds(60));
  ASSERT_EQ(results.size(), 2u) << watch.Err();
  EXPECT_EQ(results[0]["serial"].str(), "OVG-SAME-0001");
  EXPECT_EQ(results[0]["before"]["bootloader"].str(), "v1.3");
  EXPECT_EQ(results[0]["result"].str(), "failed");
  EXPECT_EQ(results[0]["message"].str(), "Biosflash Program Error");
  EXPECT_EQ(results[1]["serial"].str(), "OVG-SAME-0001");
  EXPECT_EQ(results[1]["before"]["bios"].str(), "NO BIOS");
  EXPECT_EQ(results[1]["result"].str(), "ok");
  EXPECT_EQ(source.Gauge(0).PowerCuts(), 1);
  EXPECT_TRUE(source.Gauge(0).HoldsBios(CarriedImageBytes(CarriedImage::Bios)));
  EXPECT_TRUE(source.Gauge(0).HoldsDataFlash(CarriedImageBytes(CarriedImage::Flash)));
}

}  // namespace
}  // namespace ovg::cli
