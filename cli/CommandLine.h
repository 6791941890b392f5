#pragma once
// The command line of ovgauge: one command with its options, and the global
// options that may stand anywhere.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ovg::cli {

enum class Command { None, List, Info, Update, Set, Watch };

struct Options {
  Command command = Command::None;
  std::vector<std::string> serials;  // --serial, each at most once
  bool every = false;                // update, set: every connected gauge
  bool all = false;          // update: write both images whatever the gauge holds
  bool setClock = true;      // update, set: set the gauge's clock
  bool setContrast = true;   // update, set: set the display contrast
  std::int32_t contrast = 20;
  std::optional<int> waitSeconds;  // update --wait [SECONDS]; 0 waits without limit
  std::optional<std::string> biosFile;      // info, update, watch: write this BIOS image
  std::optional<std::string> databaseFile;  // info, update, watch: write this database image

  // Global options.
  std::vector<std::string> simulate;  // kinds of simulated gauges; empty: real gauges
  int simulateDelayMs = 0;            // plug the simulated gauges after this delay
  int simulateIntervalMs = 0;         // then plug them one after another, this far apart
  bool trace = false;
  bool json = false;
  std::optional<std::string> logFile;
  bool version = false;
  bool help = false;
};

constexpr std::int32_t kContrastMin = 0;
constexpr std::int32_t kContrastMax = 47;
constexpr int kDefaultWaitSeconds = 0;
// The most gauges --simulate=N puts on the bus.
constexpr int kMostSimulatedGauges = 64;

// The kinds of simulated gauge --simulate knows.
const std::vector<std::string>& SimulatedGaugeKinds();

struct ParseResult {
  Options options;
  std::string error;  // non-empty: a usage error, the message to print
  bool ok() const { return error.empty(); }
};

// Whether the command works on several gauges at once: watch always, update
// and set with --every or more than one --serial.
bool SeveralGauges(const Options& options);

ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText();

}  // namespace ovg::cli
