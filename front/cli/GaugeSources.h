#pragma once
// Where ovgauge finds its gauges: the machine's HID devices, or the
// simulated gauges of --simulate.
#include <memory>

#include "front/cli/CommandLine.h"
#include "hid/HidEnvironment.h"
#include "sim/SimulatedHidEnvironment.h"

namespace ovg::cli {

// The simulated gauges --simulate, --simulate-delay and --simulate-interval
// describe.
SimulationPlan SimulationOf(const Options& options);

// The machine's own HID devices (Linux: hidraw and udev; Windows: the HID and
// setup libraries).
std::unique_ptr<HidEnvironment> MakeSystemEnvironment();

}  // namespace ovg::cli
