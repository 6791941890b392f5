/*
 * Turns the --simulate options into a simulation plan, with both millisecond counts as durations,
 * and offers the simulator's named gauge kinds.
 */
#include "front/cli/GaugeSources.h"

#include <chrono>

#include "sim/GaugeDescription.h"

namespace ovg::cli {

const std::vector<std::string>& SimulatedGaugeKinds() { return NamedGauges(); }

SimulationPlan SimulationOf(const Options& options) {
  return {options.simulate, std::chrono::milliseconds(options.simulateDelayMs),
          std::chrono::milliseconds(options.simulateIntervalMs)};
}

}  // namespace ovg::cli
