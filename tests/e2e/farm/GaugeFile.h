#pragma once
// The text file that stands for one plugged gauge in the device farm:
//
//   serial OVG-0001          USB serial number (omit, or "no-serial", for none)
//   preset needs-both        needs-both | up-to-date | no-bios | blank
//   vid 0x16C0  pid 0x2AA6   USB attributes (a different pair is "another HID device")
//   boot 1.2                 boot-loader version in the info block
//   requires 1.0             tool version the gauge demands
//   latency 3                milliseconds each feature report takes
//   fail DataWrite 3         the 3rd data report written from now on fails
//   vanish Command 50        the gauge disappears at the 50th command report
//   refuse 4 1 0x4600        command 4/1/0x4600 is refused (result 4) ...
//   refuse 4 * * result=7 nth=2   ... '*' matches any value; options after
//   fail-command 20 * * nth=1     a matching command fails in transport
//   vanish-command 1 5            the gauge disappears at command 1/5
//   stall DataWrite 1 3000        the 1st data report written from now on is
//                                 answered only after 3000 ms
//   withhold DataWrite 1 5000     the gauge never answers it: after 5000 ms
//                                 the report fails as the system's timeout
//                                 fails it, and the gauge never saw it
//
//   restart 300 old-versions      after the closing command 1/5 the gauge
//                                 leaves the bus and comes back 300 ms later
//                                 as a new device (device number + 100), as
//                                 a real one restarts; the fault (never,
//                                 old-versions, no-serial) says how it comes
//                                 back. Without the line it stays on the bus
//                                 ("restart off").
//
// While a stalled or withheld report is outstanding the stand-in keeps the
// file state\<serial>.stall (see FarmLayout.h).
//
// The preset applies once, when the stand-in first meets the serial number;
// the fault lines are armed afresh each time the file is written.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/SimulatedGauge.h"

namespace ovg::e2e {

struct FaultLine {
  enum class Action { Fail, Vanish, Refuse, FailCommand, VanishCommand } action = Action::Fail;
  ReportKind kind = ReportKind::Command;  // Fail and Vanish
  CommandMatch match;                     // the command forms
  std::uint16_t result = SimulatedGauge::kRefused;
  int nth = 1;
};

// A report that takes long (stall) or is never answered (withhold).
struct StallLine {
  ReportKind kind = ReportKind::Command;
  int nth = 1;
  unsigned ms = 0;
  bool withhold = false;
};

struct GaugeFile {
  std::optional<std::string> serial = std::string("OVG-SIM-0001");
  std::string preset = "needs-both";
  std::uint16_t vendorId = 0x16C0;
  std::uint16_t productId = 0x2AA6;
  std::uint16_t versionNumber = 0x0100;
  std::optional<std::pair<int, int>> bootLoader;
  std::optional<std::pair<int, int>> requiredTool;
  unsigned latencyMs = 0;
  std::vector<FaultLine> faults;
  std::vector<StallLine> stalls;
  // How the gauge restarts after the closing command; empty: it does not.
  std::optional<RestartPlan> restart;
};

// Throws std::runtime_error naming the line that cannot be read.
GaugeFile ParseGaugeFile(const std::string& text);

// Arms every fault line on the gauge (after clearing the ones it had).
void ArmFaults(SimulatedGauge& gauge, const std::vector<FaultLine>& faults);

const char* ReportKindName(ReportKind kind);

}  // namespace ovg::e2e
