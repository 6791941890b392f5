// Windows: the updater keeps the system from sleeping for the span of a
// write through the thread's execution state. The state is read back the
// only way the system offers, as the previous state returned by a call that
// sets the same one again.
#include <windows.h>

#include <gtest/gtest.h>

#include "app/CarriedImages.h"
#include "app/GaugeUpdater.h"
#include "power/SystemPowerGuard.h"
#include "sim/SimulatedGauge.h"
#include "support/FakeGaugeHost.h"

namespace ovg {
namespace {

constexpr EXECUTION_STATE kHeld = ES_CONTINUOUS | ES_SYSTEM_REQUIRED;

// The thread's state, left as it was.
EXECUTION_STATE CurrentState() {
  const EXECUTION_STATE state = SetThreadExecutionState(ES_CONTINUOUS);
  SetThreadExecutionState(state & (ES_CONTINUOUS | ES_SYSTEM_REQUIRED | ES_DISPLAY_REQUIRED | ES_AWAYMODE_REQUIRED));
  return state;
}

TEST(ExecutionState, SystemRequiredForTheWholeWriteAndNotAfter) {
  SetThreadExecutionState(ES_CONTINUOUS);
  const auto guard = MakeSystemPowerGuard("OVGauge_Up", {});
  test::FakeGaugeHost host;
  SimulatedGauge gauge;
  SimulatedGauge::MakeNeedingBothImages(gauge);
  GaugeUpdater updater(host, host, OpenCarriedImage(CarriedImage::Bios), OpenCarriedImage(CarriedImage::Flash));
  updater.SetCurrentDevice(&gauge);
  updater.SetPowerGuard(guard.get(), "OVG-SIM-0001");
  ASSERT_TRUE(updater.IdentifyDevice());
  EXPECT_EQ(CurrentState() & kHeld, static_cast<EXECUTION_STATE>(ES_CONTINUOUS)) << "identifying holds nothing";

  int pumps = 0, heldAtPumps = 0;
  host.onPump = [&] {
    ++pumps;
    heldAtPumps += (CurrentState() & kHeld) == kHeld;
  };
  EXPECT_EQ(updater.RunUpdate().end, RunEnd::Completed);
  EXPECT_GT(pumps, 100);
  EXPECT_EQ(heldAtPumps, pumps);
  EXPECT_EQ(CurrentState() & kHeld, static_cast<EXECUTION_STATE>(ES_CONTINUOUS)) << "given back after the run";
}

}  // namespace
}  // namespace ovg
