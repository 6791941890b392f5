#pragma once
// The updater with the carried images, a host of the test's own kind, and a
// simulated gauge that needs both images, wired together.
#include "app/CarriedImages.h"
#include "app/GaugeUpdater.h"
#include "sim/SimulatedGauge.h"

namespace ovg::test {

template <class Host>
struct UpdaterSession {
  UpdaterSession()
      : updater(host, host, OpenCarriedImage(CarriedImage::Bios), OpenCarriedImage(CarriedImage::Flash)) {
    SimulatedGauge::MakeNeedingBothImages(gauge);
    updater.SetCurrentDevice(&gauge);
  }
  Host host;
  SimulatedGauge gauge;
  GaugeUpdater updater;
};

}  // namespace ovg::test
