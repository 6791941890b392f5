#pragma once
// What a fake gauge is, in words: what it holds when it is plugged in, how it
// identifies and which faults it carries. The same text describes a gauge of
// `ovgauge --simulate`, a virtual gauge on the kernel's HID stack and a gauge
// of the Windows stand-in; each of them reads it with ParseGaugeDescription
// and builds its simulated gauge from the result. The language is described
// in docs/fake-gauges.md.
//
// A description is clauses separated by ';' or new lines; a clause is words
// separated by blanks; '#' starts a comment that runs to the end of the line.
// A word the language does not know is refused with its place in the text.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/GaugeIdentity.h"
#include "sim/SimulatedGauge.h"

namespace ovg {

// What the gauge holds when it is first plugged in.
enum class GaugeState {
  NeedsUpdate,  // an older BIOS and an older database
  UpToDate,     // the carried images
  NoBios,       // the carried database, the BIOS erased
  Blank,        // nothing at all
};

struct GaugeFault {
  enum class Action { Fail, Refuse, Vanish, PowerCut };
  Action action = Action::Fail;
  // Counted by kind of report, or, when unset, by the commands that match.
  std::optional<ReportKind> kind;
  CommandMatch match;
  int nth = 1;
  std::uint16_t result = SimulatedGauge::kRefused;  // Refuse only
};

// A report the gauge answers late (stall) or never (withhold): a withheld
// report fails after `time`, as the system's time-out fails it, and the gauge
// never sees it. Transports with a time-out of their own (the kernel's) keep
// theirs.
struct ReportDelay {
  ReportKind kind = ReportKind::Command;
  int nth = 1;
  std::chrono::milliseconds time{0};
  bool withhold = false;
};

struct GaugeDescription {
  GaugeState state = GaugeState::NeedsUpdate;
  // Unset: the transport numbers its gauges itself. Empty: no serial number.
  std::optional<std::string> serial;
  std::uint16_t vendorId = gauge::kVendorId;
  std::uint16_t productId = gauge::kProductId;
  std::uint16_t versionNumber = 0x0100;
  // The USB port it is plugged into ("1-1.3"); empty: the transport's own
  // (a kernel gauge is where the kernel puts it) or none.
  std::string port;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> bootLoader;
  std::optional<std::pair<std::uint8_t, std::uint8_t>> requiredTool;
  // Every report takes this long before the gauge answers.
  std::chrono::milliseconds latency{0};
  std::vector<GaugeFault> faults;
  std::vector<ReportDelay> delays;
  // After a power cut the transport restores the power this much later and
  // puts the gauge on its bus again.
  std::chrono::milliseconds powerBack{1000};
  // Unless `restartGiven`, each transport keeps its own habit; given, an
  // empty plan is a gauge that carries on without restarting.
  bool restartGiven = false;
  std::optional<RestartPlan> restart;

  // The restart the gauge makes: the description's, else the transport's.
  std::optional<RestartPlan> RestartOr(std::optional<RestartPlan> transportDefault) const {
    return restartGiven ? restart : transportDefault;
  }
  // Makes the gauge hold what the state says (the images it is up to date
  // with given), with the versions given.
  void Prepare(SimulatedGauge& gauge, std::span<const std::uint8_t> bios, std::span<const std::uint8_t> flash) const;
  // Clears the gauge's faults and arms the described ones, counted from now.
  void ArmFaults(SimulatedGauge& gauge) const;
};

class GaugeDescriptionError : public std::runtime_error {
 public:
  GaugeDescriptionError(std::size_t line, std::size_t column, const std::string& why, bool multiline);
  std::size_t Line() const { return line_; }
  std::size_t Column() const { return column_; }
  // The message without its place.
  const std::string& Why() const { return why_; }

 private:
  std::size_t line_, column_;
  std::string why_;
};

// Reads a description; throws GaugeDescriptionError naming the place (line
// and column, both from 1; the line left out of the message for a text of one
// line) of the first word it cannot take.
GaugeDescription ParseGaugeDescription(std::string_view text);

// The named gauges that stand for a whole description (`refuses-block`), and
// the states; the first is what a gauge is when nothing is said.
const std::vector<std::string>& NamedGauges();

const char* ReportKindName(ReportKind kind);
// The kind of a feature report the host sends (set) or asks for; none for a
// report the gauge does not have.
std::optional<ReportKind> KindOfReport(bool set, std::uint8_t reportId);

// Counts the reports of each kind as a transport passes them to the gauge and
// says which of them the description delays.
class ReportDelays {
 public:
  ReportDelays() = default;
  explicit ReportDelays(std::vector<ReportDelay> delays) : delays_(std::move(delays)) {}
  // The delay of this report, if one is described for it.
  std::optional<ReportDelay> Next(ReportKind kind);

 private:
  std::vector<ReportDelay> delays_;
  int seen_[4] = {0, 0, 0, 0};
};

}  // namespace ovg
