// The gauge description that the VM stage and the Wine tests run as well,
// here on ovgauge's own simulated gauges.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "SameEverywhereGauge.h"
#include "app/CarriedImages.h"
#include "cli/InProcessRun.h"
#include "cli/SimulatedSource.h"

namespace ovg::cli {
namespace {

TEST(SameEverywhereGauge, LosesPowerMidUpdateAndIsBroughtBackWhole) {
  const std::string simulate = "--simulate=" + std::string(kSameEverywhereGauge);
  SimulatedSource source(Parse({simulate, "info"}));
  const auto run = [&](std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), simulate);
    BackgroundRun background(Parse(arguments), source);
    const int status = background.Join();
    return std::tuple(status, background.Out(), background.Err());
  };

  auto [status, out, err] = run({"info"});
  EXPECT_EQ(status, 0) << err;
  EXPECT_NE(out.find("Gauge OVG-SAME-0001"), std::string::npos) << out;
  EXPECT_NE(out.find("Bootloader:   v1.3"), std::string::npos) << out;

  std::tie(status, out, err) = run({"update"});
  EXPECT_EQ(status, 1) << out;
  EXPECT_NE(err.find("Biosflash Program Error"), std::string::npos) << err;
  EXPECT_EQ(source.Gauge(0).PowerCuts(), 1);

  std::tie(status, out, err) = run({"update", "--wait", "30"});
  EXPECT_EQ(status, 0) << err;
  EXPECT_NE(out.find("Gauge OVG-SAME-0001: bootloader v1.3, BIOS NO BIOS"), std::string::npos) << out;
  EXPECT_NE(out.find("Update complete."), std::string::npos) << out;
  EXPECT_TRUE(source.Gauge(0).HoldsBios(CarriedImageBytes(CarriedImage::Bios)));
  EXPECT_TRUE(source.Gauge(0).HoldsDataFlash(CarriedImageBytes(CarriedImage::Flash)));
}

}  // namespace
}  // namespace ovg::cli
