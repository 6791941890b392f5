#pragma once
// The updater with the carried images, the fake window and platform, and a
// simulated gauge that needs both images, wired together.
#include "app/CarriedImages.h"
#include "app/GaugeUpdater.h"
#include "sim/SimulatedGauge.h"
#include "support/FakeGaugeHost.h"

namespace ovg::test {

struct UpdaterSession {
  UpdaterSession()
      : updater(host, host, OpenCarriedImage(CarriedImage::Bios), OpenCarriedImage(CarriedImage::Flash)) {
    SimulatedGauge::MakeNeedingBothImages(gauge);
    updater.SetCurrentDevice(&gauge);
  }
  FakeGaugeHost host;
  SimulatedGauge gauge;
  GaugeUpdater updater;
};

}  // namespace ovg::test
