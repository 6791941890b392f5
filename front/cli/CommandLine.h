#pragma once
// The command line of ovgauge: one command with its options, and the global
// options that may stand anywhere. One table of commands and one of options
// drive the parsing, the checks of which option belongs to which command and
// the usage text; tests hold the manual page and the completion to them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/ContrastRange.h"
#include "app/GaugeRoster.h"

namespace ovg::cli {

enum class Command { None, List, Info, Update, Set, Watch, History };

struct Options {
  Command command = Command::None;
  // --serial and --port in the order given, each at most once.
  std::vector<GaugeSelector> gauges;
  // watch --only: the serial numbers and ports it takes up; empty: every gauge.
  std::vector<GaugeSelector> only;
  bool every = false;                // update, set: every connected gauge
  bool all = false;          // update: write both images whatever the gauge holds
  bool setClock = true;      // update, set: set the gauge's clock
  bool setContrast = true;   // update, set: set the display contrast
  std::int32_t contrast = gauge::kDefaultContrast;
  std::optional<int> waitSeconds;  // update --wait [SECONDS]; 0 waits without limit
  std::optional<std::string> biosFile;      // info, update, watch: write this BIOS image
  std::optional<std::string> databaseFile;  // info, update, watch: write this database image
  // info, update, watch: the files' signatures (by default FILE.sig) and the
  // folder of trusted keys (by default the bench's trust store).
  std::optional<std::string> biosSignature;
  std::optional<std::string> databaseSignature;
  std::optional<std::string> trustStore;
  bool allowUnsigned = false;  // update, watch: take image files without a signature
  // history: where the records are (the local journal when none is given)
  // and which of them to show.
  std::optional<std::string> journalDirectory;
  std::vector<std::string> journalFiles;
  std::vector<std::string> logFiles;  // every --log given, read as CSV
  std::optional<std::string> bench;
  std::optional<std::int64_t> since;  // seconds since 1970 (UTC)
  std::optional<std::int64_t> until;
  std::vector<std::string> results;    // --result: outcomes (ResultKindName)
  std::vector<std::string> commands;   // --command: info, update, set
  std::optional<std::string> firmware;  // --firmware: a version a gauge was left with
  std::optional<std::string> signer;    // --signer: a fingerprint, "carried" or "unsigned"
  std::optional<long long> lastRecords;  // -n: the last N
  std::optional<std::string> verifyKey;  // --verify-key: a verification key or a file holding it
  bool summary = false;
  bool csv = false;

  // Global options.
  std::vector<std::string> simulate;  // kinds of simulated gauges; empty: real gauges
  int simulateDelayMs = 0;            // plug the simulated gauges after this delay
  int simulateIntervalMs = 0;         // then plug them one after another, this far apart
  bool trace = false;
  bool verbose = false;  // say what the run could not do beside the gauge work
  bool json = false;
  std::optional<std::string> logFile;  // the file the commands append their records to
  bool version = false;
  bool help = false;
};

// The kinds of simulated gauge --simulate knows, the default first.
const std::vector<std::string>& SimulatedGaugeKinds();

// Commands as a set, one bit each.
using CommandSet = unsigned;
constexpr CommandSet Of(Command command) { return 1u << static_cast<unsigned>(command); }
constexpr CommandSet kAnyCommand = ~0u;

struct CommandSpec {
  Command command;
  std::string_view name;
  std::string_view help;
};

enum class ValueKind {
  None,      // a flag: "--name" only
  Required,  // "--name VALUE" or "--name=VALUE"
  Attached,  // "--name" alone or "--name=VALUE"
  Number,    // "--name" alone, "--name=N", or "--name N" when N is a number in range
};

struct OptionValue {
  std::optional<std::string> text;  // as given
  long long number = 0;             // for options with a range, the number it reads as
};

struct OptionSpec {
  std::string_view name;       // "--contrast"
  std::string_view alias;      // "-h", or empty
  ValueKind value;
  std::string_view valueName;  // "N", "FILE": in the usage text
  std::string_view valueWhat;  // "a whole number": in messages
  CommandSet commands;         // the commands it belongs to
  // The numbers it takes (min > max: not a number). A value outside is a
  // usage error naming both ends.
  long long min;
  long long max;
  // For the usage text; "{range}" stands for "MIN to MAX", "{kinds}" for the
  // simulated gauges' kinds.
  std::string_view help;
  // Stores the value; returns a usage error, or an empty text.
  std::string (*apply)(Options&, const OptionValue&);
};

std::span<const CommandSpec> CommandTable();
std::span<const OptionSpec> OptionTable();
// "info, update and set".
std::string CommandNames(CommandSet commands);
// The option of that name ("--serial"); nullptr when there is none.
const OptionSpec* FindOption(std::string_view name);

struct ParseResult {
  Options options;
  std::string error;  // non-empty: a usage error, the message to print
  bool ok() const { return error.empty(); }
};

// Whether the command works on several gauges at once: watch always, update
// and set with --every or more than one --serial or --port.
bool SeveralGauges(const Options& options);

ParseResult ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText();
// The line after a usage error: where the usage is.
std::string UsageHint();

}  // namespace ovg::cli
