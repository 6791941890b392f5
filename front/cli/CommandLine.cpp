/*
 * Parses ovgauge's arguments into Options and builds the usage text, both from the same two
 * tables: kCommands names the commands and kOptions gives each option its value kind, numeric
 * range, the commands it belongs to and an apply callback that writes into Options. Parser walks
 * the arguments once, splitting each option from its value, checking that value, calling apply and
 * remembering which specs were given. Only after every argument has been read does
 * CheckCombinations check commands, conflicts and history filters against the finished Options.
 * UsageText walks the same tables in order, so table order is also help order.
 */
#include "front/cli/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>

#include "app/GaugeResult.h"
#include "record/history/HistoryTime.h"
#include "signing/ImageSignature.h"
#include "sim/GaugeDescription.h"

namespace ovg::cli {
namespace {

// The command sets below fill OptionSpec's commands field. CheckCombinations rejects an option
// given with a command outside its set, and UsageText starts a new heading whenever the set
// changes between neighbouring options.
constexpr CommandSet kUpdateSet = Of(Command::Update) | Of(Command::Set);
constexpr CommandSet kGaugeChoice = Of(Command::Info) | kUpdateSet | Of(Command::History);
constexpr CommandSet kClockAndContrast = kUpdateSet | Of(Command::Watch);
constexpr CommandSet kImages = Of(Command::Update) | Of(Command::Watch);
constexpr CommandSet kImageFiles = Of(Command::Info) | kImages;
constexpr CommandSet kHistory = Of(Command::History);
// The longest wait for a plug and the longest simulated delay.
constexpr long long kMostWaitSeconds = 86400;
// Bounds both --simulate-delay and --simulate-interval: 600000 ms is ten minutes.
constexpr long long kMostSimulatedMs = 600000;
// The most gauges --simulate=N puts on the bus.
constexpr long long kMostSimulatedGauges = 64;

// Order here is the order of the usage text and of CommandNames' output. CommandWord matches a
// word against these names exactly.
constexpr CommandSpec kCommands[] = {
    {Command::List, "list", "the connected gauges, one per line: serial number, then the USB port where known"},
    {Command::Info, "info", "the gauge's boot-loader, BIOS and database versions beside the images'"},
    {Command::Update, "update", "write the images the gauge needs, then set its clock and contrast"},
    {Command::Set, "set", "set the gauge's clock and contrast only"},
    {Command::Watch, "watch", "stay running and update each gauge as it is plugged in (Ctrl+C ends)"},
    {Command::History, "history",
     "the service records of this bench or of a collector's benches, oldest first, from the journal or CSV files"},
};

// Sets a bool member through a pointer-to-member and returns the empty string that every apply
// callback here returns on success.
std::string Flag(bool Options::*field, bool value, Options& o) {
  o.*field = value;
  return {};
}

// The gauges of --simulate=KINDS: a comma separates them, except in a
// description's comment ('#' to the end of its line).
std::vector<std::string> SplitGauges(const std::string& text) {
  // Starts with one empty entry, so text without commas yields one gauge and an empty text yields
  // one empty gauge, which ApplySimulate reports as not described. Example: "a,b # x,y\n,c" gives
  // "a", "b # x,y\n" and "c", because the comma after '#' falls inside the comment.
  std::vector<std::string> gauges(1);
  bool comment = false;
  for (const char c : text) {
    if (c == ',' && !comment) {
      gauges.emplace_back();
      continue;
    }
    // '#' and '\n' stay in the entry, so the description parser still sees the comment and the
    // lines. ApplySimulate's column offsets also count on every character being kept.
    if (c == '#') comment = true;
    if (c == '\n') comment = false;
    gauges.back() += c;
  }
  return gauges;
}

std::string Join(const std::vector<std::string>& words, const char* separator) {
  std::string text;
  // The separator is skipped while text is still empty, so leading empty words add nothing: {"",
  // "b"} joins to "b".
  for (const auto& word : words) text += (text.empty() ? "" : separator) + word;
  return text;
}

// Declared ahead because kOptions refers to it, while its body needs ReadNumber and OutOfRange,
// which are defined after the table.
std::string ApplySimulate(Options& o, const OptionValue& v);

// --since and --until: a moment as a user types it, read against the clock
// now.
std::string ApplyMoment(std::optional<std::int64_t> Options::*field, const char* option, Options& o,
                        const OptionValue& v) {
  // The clock is read as each option is applied, so relative moments such as -2h count back from
  // parse time. v.text is always present here, because Required options fail in TakeValue without
  // a value.
  const auto now = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::system_clock::now().time_since_epoch());
  // UserMoment returns an empty optional for text it cannot read, and the error below reports that
  // text.
  o.*field = record::history::UserMoment(*v.text, now.count());
  if (o.*field) return {};
  return std::string(option) + ": '" + *v.text +
         "' is not a time (for instance 2026-12-14, \"2026-12-14 07:16\", 2026-12-14T07:16:48+01:00, today, "
         "yesterday, tomorrow, -2h or -3d)";
}

// --result and --command: one or more names (comma-separated, or the
// option again); checked against their lists once the command is known.
std::string ApplyNames(std::vector<std::string> Options::*field, Options& o, const OptionValue& v) {
  // Splits on commas and skips names already in the list, so "--result failed --result
  // failed,busy" keeps failed once. Empty pieces from "a,,b" are kept and checked like any other
  // name in CheckHistory.
  std::size_t start = 0;
  for (;;) {
    const auto comma = v.text->find(',', start);
    const std::string name = v.text->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (std::find((o.*field).begin(), (o.*field).end(), name) == (o.*field).end()) (o.*field).push_back(name);
    if (comma == std::string::npos) return {};
    start = comma + 1;
  }
}

// The first of names that is not in known, as a usage error.
std::string Unknown(const std::vector<std::string>& names, const std::vector<std::string>& known, const char* option,
                    const char* what) {
  // Reports only the first unknown name in the order given. Example: --result updated,done yields
  // "--result: 'done' is not an outcome (...)". An empty return means every name is known.
  for (const auto& name : names) {
    if (std::find(known.begin(), known.end(), name) == known.end()) {
      return std::string(option) + ": '" + name + "' is not " + what + " (" + Join(known, ", ") + ")";
    }
  }
  return {};
}

// Built once, as a function-local static, from each ResultKind value cast from the ints 0 through
// Interrupted inclusive.
const std::vector<std::string>& OutcomeNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (int k = 0; k <= static_cast<int>(ResultKind::Interrupted); ++k) {
      all.emplace_back(ResultKindName(static_cast<ResultKind>(k)));
    }
    return all;
  }();
  return names;
}

// The command names records carry, taken from ActionName for identify, update and set. --command
// values are checked against these.
const std::vector<std::string>& CommandNamesOfRecords() {
  static const std::vector<std::string> names{ActionName(GaugeAction::Identify), ActionName(GaugeAction::Update),
                                              ActionName(GaugeAction::Set)};
  return names;
}

// An option that names one thing, given once.
std::string Once(std::optional<std::string> Options::*field, const char* option, Options& o, const OptionValue& v) {
  // A second occurrence is an error rather than overwriting, unlike --bios or --database, where
  // the later value simply wins.
  if (o.*field) return std::string(option) + " is given twice";
  o.*field = *v.text;
  return {};
}

// --serial S and --port P: one more gauge to act on, each named once.
std::string ChooseGauge(Options& o, GaugeSelector selector, const char* option, const char* what) {
  // A selector equal to one already chosen is a usage error, not silently merged. ApplyOnly
  // instead drops duplicates.
  if (std::find(o.gauges.begin(), o.gauges.end(), selector) != o.gauges.end()) {
    return std::string(option) + ": " + what + " " + selector.text + " is given twice";
  }
  o.gauges.push_back(std::move(selector));
  return {};
}

// --only A,B: serial numbers or ports, a comma between them.
std::string ApplyOnly(Options& o, const OptionValue& v) {
  // Items are counted from 1 for the message: "--only A,,B" fails with "item 2 of 'A,,B' is
  // empty". An item made only of blanks is rejected, but a non-blank item keeps its surrounding
  // spaces.
  std::size_t start = 0;
  for (std::size_t item = 1;; ++item) {
    const auto comma = v.text->find(',', start);
    std::string text = v.text->substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (text.find_first_not_of(" \t") == std::string::npos) {
      return "--only: item " + std::to_string(item) + " of '" + *v.text + "' is empty";
    }
    GaugeSelector selector{GaugeSelector::By::SerialOrPort, std::move(text)};
    if (std::find(o.only.begin(), o.only.end(), selector) == o.only.end()) o.only.push_back(std::move(selector));
    if (comma == std::string::npos) return {};
    start = comma + 1;
  }
}

// In the order of the usage text; options with the same commands form one
// group there.
constexpr OptionSpec kOptions[] = {
    {"--serial", "", ValueKind::Required, "S", "a serial number", kGaugeChoice, 1, 0,
     "the gauge with serial number S (needed when several are connected); update and set take it more than once for "
     "several gauges, history for the records of several",
     [](Options& o, const OptionValue& v) {
       // --serial and --port fill the same gauges list, so one of each counts as two gauges for
       // info's one-gauge limit and for SeveralGauges.
       return ChooseGauge(o, {GaugeSelector::By::Serial, *v.text}, "--serial", "serial number");
     }},
    {"--port", "", ValueKind::Required, "P", "a USB port path", kGaugeChoice, 1, 0,
     "the gauge plugged into USB port P, as list shows it (1-1.3), also one without a serial number; update, "
     "set and history take it more than once for several gauges",
     [](Options& o, const OptionValue& v) {
       return ChooseGauge(o, {GaugeSelector::By::Port, *v.text}, "--port", "port");
     }},
    {"--every", "", ValueKind::None, "", "", kUpdateSet, 1, 0, "every connected gauge, each on its own thread",
     [](Options& o, const OptionValue&) { return Flag(&Options::every, true, o); }},
    {"--no-clock", "", ValueKind::None, "", "", kClockAndContrast, 1, 0, "leave the gauge's clock alone",
     [](Options& o, const OptionValue&) { return Flag(&Options::setClock, false, o); }},
    {"--no-contrast", "", ValueKind::None, "", "", kClockAndContrast, 1, 0, "leave the display contrast alone",
     [](Options& o, const OptionValue&) { return Flag(&Options::setContrast, false, o); }},
    {"--contrast", "", ValueKind::Required, "N", "a whole number", kClockAndContrast, gauge::kContrastMin,
     gauge::kContrastMax, "display contrast, {range} (default {default contrast})",
     [](Options& o, const OptionValue& v) -> std::string {
       // By the time this runs, TakeValue has already checked v.number against
       // kContrastMin..kContrastMax, so the cast to int32 cannot truncate.
       o.contrast = static_cast<std::int32_t>(v.number);
       return {};
     }},
    {"--all", "", ValueKind::None, "", "", kImages, 1, 0, "write both images, whatever the gauge holds",
     [](Options& o, const OptionValue&) { return Flag(&Options::all, true, o); }},
    {"--bios", "", ValueKind::Required, "FILE", "a file name", kImageFiles, 1, 0,
     "write this BIOS image instead of the carried one (info: compare with it)",
     [](Options& o, const OptionValue& v) -> std::string {
       // No Once check: a later --bios replaces an earlier one.
       o.biosFile = *v.text;
       return {};
     }},
    {"--database", "", ValueKind::Required, "FILE", "a file name", kImageFiles, 1, 0,
     "write this database image instead of the carried one (info: compare with it)",
     [](Options& o, const OptionValue& v) -> std::string {
       o.databaseFile = *v.text;
       return {};
     }},
    {"--bios-signature", "", ValueKind::Required, "FILE", "a file name", kImageFiles, 1, 0,
     "the signature of --bios's file (default: its name and .sig)",
     [](Options& o, const OptionValue& v) { return Once(&Options::biosSignature, "--bios-signature", o, v); }},
    {"--database-signature", "", ValueKind::Required, "FILE", "a file name", kImageFiles, 1, 0,
     "the signature of --database's file (default: its name and .sig)",
     [](Options& o, const OptionValue& v) { return Once(&Options::databaseSignature, "--database-signature", o, v); }},
    {"--trust-store", "", ValueKind::Required, "DIR", "a directory", kImageFiles, 1, 0,
     "verify the image files' signatures with the public keys (*.pem) in DIR instead of the bench's trust store "
     "({trust store})",
     [](Options& o, const OptionValue& v) { return Once(&Options::trustStore, "--trust-store", o, v); }},
    {"--allow-unsigned", "", ValueKind::None, "", "", kImages, 1, 0,
     "write image files without checking a signature (a developer's bench); every record names them unsigned",
     [](Options& o, const OptionValue&) { return Flag(&Options::allowUnsigned, true, o); }},
    {"--only", "", ValueKind::Required, "LIST", "serial numbers or ports", Of(Command::Watch), 1, 0,
     "take up only the gauges LIST names, a comma-separated list of serial numbers and USB ports; the others are "
     "left alone",
     ApplyOnly},
    {"--wait", "", ValueKind::Number, "[SECONDS]", "a number of seconds", Of(Command::Update), 0, kMostWaitSeconds,
     "wait for a gauge to be plugged in, up to SECONDS ({range}; no limit without SECONDS or with 0)",
     [](Options& o, const OptionValue& v) -> std::string {
       // The range 0 to 86400 keeps the value within int.
       o.waitSeconds = static_cast<int>(v.number);
       return {};
     }},
    {"--bench", "", ValueKind::Required, "HOST", "a host name", kHistory, 1, 0,
     "only the records of the bench HOST (the host name the journal records)",
     [](Options& o, const OptionValue& v) { return Once(&Options::bench, "--bench", o, v); }},
    {"--since", "", ValueKind::Required, "TIME", "a time", kHistory, 1, 0,
     "only the records from TIME on: 2026-12-14, \"2026-12-14 07:16\", 2026-12-14T07:16:48+01:00, today, "
     "yesterday, tomorrow, or relative to now as journalctl: -2h, -3d, +1w",
     [](Options& o, const OptionValue& v) { return ApplyMoment(&Options::since, "--since", o, v); }},
    {"--until", "", ValueKind::Required, "TIME", "a time", kHistory, 1, 0,
     "only the records up to TIME (a day alone is its midnight)",
     [](Options& o, const OptionValue& v) { return ApplyMoment(&Options::until, "--until", o, v); }},
    {"--directory", "", ValueKind::Required, "DIR", "a directory", kHistory, 1, 0,
     "read the journal files in DIR, as journalctl --directory (a collector's /var/log/journal/remote)",
     [](Options& o, const OptionValue& v) { return Once(&Options::journalDirectory, "--directory", o, v); }},
    {"--file", "", ValueKind::Required, "FILE", "a file name", kHistory, 1, 0,
     "read the journal file FILE, as journalctl --file; more than once for several",
     [](Options& o, const OptionValue& v) -> std::string {
       // Each --file adds another path, with no check for repeats.
       o.journalFiles.push_back(*v.text);
       return {};
     }},
    {"--result", "", ValueKind::Required, "OUTCOME", "an outcome", kHistory, 1, 0,
     "only the records that ended so: updated, up_to_date, identified, set, failed, refused, busy, interrupted; "
     "several comma-separated or the option again",
     [](Options& o, const OptionValue& v) { return ApplyNames(&Options::results, o, v); }},
    {"--command", "", ValueKind::Required, "COMMAND", "a command", kHistory, 1, 0,
     "only the records of info, update or set; several comma-separated or the option again",
     [](Options& o, const OptionValue& v) { return ApplyNames(&Options::commands, o, v); }},
    {"--firmware", "", ValueKind::Required, "VERSION", "a version", kHistory, 1, 0,
     "only the gauges left with the BIOS or database VERSION (v1.5 or 1.5)",
     [](Options& o, const OptionValue& v) { return Once(&Options::firmware, "--firmware", o, v); }},
    {"--signer", "", ValueKind::Required, "SIGNER", "a signer", kHistory, 1, 0,
     "only the records of an image signed by SIGNER: a key's fingerprint, carried or unsigned",
     [](Options& o, const OptionValue& v) { return Once(&Options::signer, "--signer", o, v); }},
    {"--lines", "-n", ValueKind::Required, "N", "a number of records", kHistory, 1, 1000000000,
     "only the last N records ({range}), as journalctl -n",
     [](Options& o, const OptionValue& v) -> std::string {
       // The range starts at 1, so "-n 0" is a usage error rather than an empty listing.
       o.lastRecords = v.number;
       return {};
     }},
    {"--summary", "", ValueKind::None, "", "", kHistory, 1, 0,
     "the number of records per result, per bench and per day instead of the records",
     [](Options& o, const OptionValue&) { return Flag(&Options::summary, true, o); }},
    {"--csv", "", ValueKind::None, "", "", kHistory, 1, 0, "print the records as CSV, under the header service records are written with now",
     [](Options& o, const OptionValue&) { return Flag(&Options::csv, true, o); }},
    {"--verify-key", "", ValueKind::Required, "FILE|KEY", "a key file or a key", kHistory, 1, 0,
     "first check the journal files' seals with the bench's verification key (the line journalctl printed when it "
     "made the sealing key), kept in FILE (a KEY given itself shows in ps); each file that does not verify is named "
     "and its records are not shown",
     [](Options& o, const OptionValue& v) { return Once(&Options::verifyKey, "--verify-key", o, v); }},
    {"--simulate", "", ValueKind::Attached, "[=KINDS|=N]", "kinds or a number of gauges", kAnyCommand, 1,
     kMostSimulatedGauges,
     "use simulated gauges instead of real ones; KINDS is a comma-separated list of {kinds} or gauge "
     "descriptions (docs/fake-gauges.md), N a number of gauges that need an update ({range})",
     ApplySimulate},
    {"--simulate-delay", "", ValueKind::Required, "MS", "milliseconds", kAnyCommand, 0, kMostSimulatedMs,
     "plug the simulated gauges in after MS milliseconds ({range})",
     [](Options& o, const OptionValue& v) -> std::string {
       // The 0 to 600000 range keeps the cast to int exact.
       o.simulateDelayMs = static_cast<int>(v.number);
       return {};
     }},
    {"--simulate-interval", "", ValueKind::Required, "MS", "milliseconds", kAnyCommand, 0, kMostSimulatedMs,
     "plug the simulated gauges in one after another, MS milliseconds apart ({range})",
     [](Options& o, const OptionValue& v) -> std::string {
       // The same 0 to 600000 range as --simulate-delay keeps this cast exact.
       o.simulateIntervalMs = static_cast<int>(v.number);
       return {};
     }},
    {"--trace", "", ValueKind::None, "", "", kAnyCommand, 1, 0,
     "print every report exchanged with the gauge in hexadecimal",
     [](Options& o, const OptionValue&) { return Flag(&Options::trace, true, o); }},
    {"--verbose", "", ValueKind::None, "", "", kAnyCommand, 1, 0,
     "also say what the run could not do beside the gauge's work (e.g. keep the machine from sleeping); history "
     "--verify-key names each journal file that verified",
     [](Options& o, const OptionValue&) { return Flag(&Options::verbose, true, o); }},
    {"--json", "", ValueKind::None, "", "", kAnyCommand, 1, 0,
     "print results as JSON (watch: one line per gauge; history: one line per record); other text goes to standard "
     "error",
     [](Options& o, const OptionValue&) { return Flag(&Options::json, true, o); }},
    {"--log", "", ValueKind::Required, "FILE", "a file name", kAnyCommand, 1, 0,
     "append a service record of every gauge of this run to FILE (CSV); history reads FILE instead, more than once "
     "for several files",
     [](Options& o, const OptionValue& v) -> std::string {
       // logFile keeps the last --log, the file records are written to. logFiles keeps every
       // --log, the files history reads and CheckHistory tests against --verify-key.
       o.logFile = *v.text;
       o.logFiles.push_back(*v.text);
       return {};
     }},
    {"--version", "", ValueKind::None, "", "", kAnyCommand, 1, 0, "print the version and the carried images' versions",
     [](Options& o, const OptionValue&) { return Flag(&Options::version, true, o); }},
    {"--help", "-h", ValueKind::None, "", "", kAnyCommand, 1, 0, "print this text",
     [](Options& o, const OptionValue&) { return Flag(&Options::help, true, o); }},
};

// Table entries with min 1 and max 0, such as --serial, mean the option has no numeric range.
// TakeValue then keeps the value as text only.
bool HasRange(const OptionSpec& spec) { return spec.min <= spec.max; }

// For --wait this gives "0 to 86400".
std::string RangeText(const OptionSpec& spec) {
  return std::to_string(spec.min) + " to " + std::to_string(spec.max);
}

// from_chars takes an optional leading '-' but no '+' or blanks, and every character must be
// consumed: "12s" and "" both fail. The value must also fall within the spec's min and max.
bool ReadNumber(const std::string& text, const OptionSpec& spec, long long& value) {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto [rest, error] = std::from_chars(begin, end, value);
  return !text.empty() && error == std::errc() && rest == end && value >= spec.min && value <= spec.max;
}

// Example: "--contrast takes a whole number from <min> to <max>, not 'abc'".
std::string OutOfRange(const OptionSpec& spec, const std::string& text) {
  return std::string(spec.name) + " takes " + std::string(spec.valueWhat) + " from " + RangeText(spec) + ", not '" +
         text + "'";
}

// "--simulate=KINDS" or "--simulate=N"; "--simulate" alone is one gauge of
// the default kind. Each entry of KINDS is a gauge description; a word it
// cannot take is named with its column in the whole list.
std::string ApplySimulate(Options& o, const OptionValue& v) {
  // Needs at least one kind, since both the bare and the counted form copy kinds.front(). Each
  // form replaces any earlier --simulate.
  const auto& kinds = SimulatedGaugeKinds();
  // v.text is absent only for a bare --simulate: the Attached kind passes a value through only
  // from "=".
  if (!v.text) {
    o.simulate = {kinds.front()};
    return {};
  }
  // A leading digit selects the count form. "--simulate=3" gives three copies of the default kind,
  // while "--simulate=0" or "=65" fail the 1 to 64 range.
  if (!v.text->empty() && std::isdigit(static_cast<unsigned char>(v.text->front()))) {
    const OptionSpec& spec = *FindOption("--simulate");
    long long count = 0;
    if (!ReadNumber(*v.text, spec, count)) return OutOfRange(spec, *v.text);
    o.simulate.assign(static_cast<std::size_t>(count), kinds.front());
    return {};
  }
  // "--simulate=" with nothing after it gives one empty entry, so the loop reports gauge 1 as not
  // described.
  o.simulate = SplitGauges(*v.text);
  std::size_t offset = 0;
  for (std::size_t i = 0; i < o.simulate.size(); ++i) {
    const std::string& text = o.simulate[i];
    if (text.find_first_not_of(" \t") == std::string::npos) {
      return "--simulate: gauge " + std::to_string(i + 1) + " of '" + *v.text + "' is not described (gauges: " +
             Join(kinds, ", ") + ", or a description)";
    }
    try {
      // Parsed only to check the description. The entry's text, not the parse, is what stays in
      // o.simulate.
      ParseGaugeDescription(text);
    } catch (const GaugeDescriptionError& error) {
      // An error on an entry's first line is reported by its column in the whole list: in "a,xyz",
      // an error at column 1 of gauge 2 has offset 2 and is reported at column 3. Later lines can
      // only follow a comment's newline, so they are reported by line and column within the gauge.
      if (error.Line() == 1) {
        return "--simulate: " + error.Why() + " at column " + std::to_string(offset + error.Column()) + " of '" +
               *v.text + "'";
      }
      return "--simulate: " + error.Why() + " at line " + std::to_string(error.Line()) + ", column " +
             std::to_string(error.Column()) + " of gauge " + std::to_string(i + 1);
    }
    // Adds one for the comma that SplitGauges removed between entries.
    offset += text.size() + 1;
  }
  return {};
}

// Splits "--name=value" (or "-h") into the option and its attached value.
const OptionSpec* SplitOption(const std::string& argument, std::string& name, std::optional<std::string>& value) {
  // Splits at the first '=', so "--bios=a=b" yields the value "a=b". Without '=', value stays
  // unset and TakeValue may take the next argument.
  const auto equals = argument.find('=');
  name = argument.substr(0, equals);
  if (equals != std::string::npos) value = argument.substr(equals + 1);
  return FindOption(name);
}

// A lone "-" is not an option, so it reaches CommandWord and fails as an unknown command.
bool LooksLikeOption(const std::string& argument) { return argument.size() > 1 && argument[0] == '-'; }

class Parser {
 public:
  explicit Parser(const std::vector<std::string>& arguments) : arguments_(arguments) {}

  // Stops at the first error. next_ is shared with TakeValue, which advances it past a value it
  // consumes. Combinations are checked only after the whole line is read, so options may come
  // before or after the command.
  ParseResult Run() {
    for (next_ = 0; next_ < arguments_.size() && result_.ok();) {
      const std::string& argument = arguments_[next_++];
      if (LooksLikeOption(argument)) {
        Option(argument);
      } else {
        CommandWord(argument);
      }
    }
    if (result_.ok()) CheckCombinations();
    return result_;
  }

 private:
  // Only one command word is accepted. Any later bare word, such as a value left unconsumed, is an
  // "unexpected argument".
  void CommandWord(const std::string& word) {
    if (result_.options.command != Command::None) {
      result_.error = "unexpected argument '" + word + "'";
      return;
    }
    const auto found = std::find_if(std::begin(kCommands), std::end(kCommands),
                                    [&](const CommandSpec& c) { return c.name == word; });
    if (found == std::end(kCommands)) {
      result_.error = "unknown command '" + word + "'";
      return;
    }
    result_.options.command = found->command;
  }

  // given_ records each spec in order of appearance, repeats included, and only once its value has
  // been accepted. The string apply returns becomes result_.error.
  void Option(const std::string& argument) {
    std::string name;
    OptionValue value;
    const OptionSpec* spec = SplitOption(argument, name, value.text);
    if (spec == nullptr) {
      result_.error = "unknown option '" + name + "'";
      return;
    }
    if (!TakeValue(*spec, value)) return;
    given_.push_back(spec);
    result_.error = spec->apply(result_.options, value);
  }

  // Reads the option's value, from its "=" or from the next argument, and
  // checks a number against the option's range.
  bool TakeValue(const OptionSpec& spec, OptionValue& value) {
    const std::string name(spec.name);
    // Only a "--" prefix stops the next argument from being a value, so "--since -2h" takes -2h as
    // the value while "--bios --all" does not take --all.
    const bool nextIsValue = next_ < arguments_.size() && arguments_[next_].rfind("--", 0) != 0;
    switch (spec.value) {
      // "--every=1" fails with "--every takes no value".
      case ValueKind::None:
        if (value.text) result_.error = name + " takes no value";
        return !value.text;
      // No value is taken from the next argument: "--simulate 3" leaves "3" to become a command
      // word.
      case ValueKind::Attached:
        return true;
      case ValueKind::Number:
        // The number is optional: taken from the next argument only when it
        // is one.
        if (!value.text && nextIsValue && ReadNumber(arguments_[next_], spec, value.number)) ++next_;
        // A bare --wait applies with whatever value.number OptionValue starts with.
        if (!value.text) return true;
        break;
      // "--bios=" counts as missing, because an empty text fails just as an absent one does.
      case ValueKind::Required:
        if (!value.text && nextIsValue) value.text = arguments_[next_++];
        if (!value.text || value.text->empty()) {
          result_.error = name + " needs " + std::string(spec.valueWhat);
          return false;
        }
        break;
    }
    // Checks a Required option that has a range, such as --contrast or -n, and a Number option
    // given with "=", such as "--wait=30".
    if (HasRange(spec) && !ReadNumber(*value.text, spec, value.number)) {
      result_.error = OutOfRange(spec, *value.text);
      return false;
    }
    return true;
  }

  // Compares the spec's name, not the typed text, so "-n" counts as Given("--lines").
  bool Given(std::string_view name) const {
    return std::any_of(given_.begin(), given_.end(), [&](const OptionSpec* s) { return s->name == name; });
  }

  // The contrast contradiction is checked before --help and --version return early, so it is
  // reported even with them. After that, every given option must belong to the command before any
  // per-command checks run.
  void CheckCombinations() {
    const Options& o = result_.options;
    if (Given("--contrast") && Given("--no-contrast")) {
      result_.error = "--contrast and --no-contrast contradict each other";
      return;
    }
    if (o.help || o.version) return;
    if (o.command == Command::None) {
      result_.error = "no command given";
      return;
    }
    for (const OptionSpec* spec : given_) {
      if (!(spec->commands & Of(o.command))) {
        result_.error = std::string(spec->name) + " belongs to " + CommandNames(spec->commands);
        return;
      }
    }
    if (o.command == Command::History) {
      CheckHistory();
    } else if (!CheckSignatures()) {
      return;
    } else if (o.command == Command::Info && o.gauges.size() > 1) {
      result_.error = "info takes one --serial or --port";
    } else if (o.every && !o.gauges.empty()) {
      // Names --serial when it was given, even if --port was given too.
      result_.error = std::string("--every and ") + (Given("--serial") ? "--serial" : "--port") + " exclude each other";
    }
  }

  // Unsigned files need no signature nor keys: asking for both is a
  // mistake.
  bool CheckSignatures() {
    // Stops at the first conflicting option, in the order listed. A false return skips the info
    // and --every checks after it.
    const Options& o = result_.options;
    if (o.allowUnsigned) {
      for (const char* checked : {"--bios-signature", "--database-signature", "--trust-store"}) {
        if (Given(checked)) {
          result_.error = std::string("--allow-unsigned and ") + checked + " exclude each other";
          break;
        }
      }
    }
    return result_.ok();
  }

  // One journal (--log files may be read beside it), one way to print the
  // records, a span of time that is one.
  void CheckHistory() {
    // The chain reports only the first failing rule in this order. The since/until test compares
    // the two parsed moments directly.
    const Options& o = result_.options;
    if (auto error = Unknown(o.results, OutcomeNames(), "--result", "an outcome"); !error.empty()) {
      result_.error = std::move(error);
    } else if (error = Unknown(o.commands, CommandNamesOfRecords(), "--command", "a command of the records");
               !error.empty()) {
      result_.error = std::move(error);
    } else if (Given("--directory") && Given("--file")) {
      result_.error = "--directory and --file exclude each other";
    } else if (o.json && o.csv) {
      result_.error = "--json and --csv exclude each other";
    } else if (o.since && o.until && *o.since > *o.until) {
      result_.error = "--since is after --until: no record could be in between";
    } else if (o.verifyKey && !o.logFiles.empty()) {
      result_.error = "--verify-key and --log exclude each other (a CSV file carries no seals)";
    } else if (o.summary && o.lastRecords) {
      result_.error = "--summary and -n exclude each other (--since and --until choose the records counted)";
    }
  }

  // Held by reference, so a Parser must not outlive the arguments. ParseCommandLine uses it only
  // within the call.
  const std::vector<std::string>& arguments_;
  std::size_t next_ = 0;
  ParseResult result_;
  std::vector<const OptionSpec*> given_;
};

// The usage text's lines: two columns, the help wrapped at the width.
constexpr std::size_t kHelpColumn = 23;
// Help text starts at column 23, and lines wrap before exceeding 80 characters.
constexpr std::size_t kWidth = 80;
// Stands in for blanks that must not become wrap points. AddEntry turns it back into a space after
// wrapping.
constexpr char kJoin = '\x1F';

// Replaces only the first occurrence, and leaves text unchanged when the placeholder is absent.
void Replace(std::string& text, std::string_view placeholder, const std::string& by) {
  if (const auto at = text.find(placeholder); at != std::string::npos) text.replace(at, placeholder.size(), by);
}

// Pads the left column to kHelpColumn when at least two blanks would remain. Otherwise the help
// starts on the next line: "  --database-signature FILE" is 27 characters long. A line's first
// word is placed even if it alone passes kWidth.
void AddEntry(std::string& usage, const std::string& left, const std::string& help) {
  std::string line = "  " + left;
  line += line.size() + 2 <= kHelpColumn ? std::string(kHelpColumn - line.size(), ' ')
                                         : "\n" + std::string(kHelpColumn, ' ');
  // Counts from the last newline, so the column is right whether or not the left column
  // overflowed.
  std::size_t column = line.size() - line.rfind('\n') - 1;
  std::size_t start = 0;
  bool first = true;
  while (start < help.size()) {
    const auto space = help.find(' ', start);
    const std::string word = help.substr(start, space == std::string::npos ? std::string::npos : space - start);
    if (!first && column + 1 + word.size() > kWidth) {
      line += "\n" + std::string(kHelpColumn, ' ');
      column = kHelpColumn;
      first = true;
    }
    line += (first ? "" : " ") + word;
    column += word.size() + (first ? 0 : 1);
    first = false;
    if (space == std::string::npos) break;
    start = space + 1;
  }
  // Runs after wrapping, so a range such as "0 to 86400" is never split across lines.
  std::replace(line.begin(), line.end(), kJoin, ' ');
  usage += line + "\n";
}

// The range is computed for every option but lands only where "{range}" appears.
std::string OptionHelp(const OptionSpec& spec) {
  std::string help(spec.help);
  // A range stays on one line: its blanks are joined until the text is
  // wrapped.
  std::string range = RangeText(spec);
  std::replace(range.begin(), range.end(), ' ', kJoin);
  Replace(help, "{range}", range);
  // Marks the first kind as the default, matching ApplySimulate's use of kinds.front().
  Replace(help, "{kinds}", SimulatedGaugeKinds().front() + " (default), " +
                               Join({SimulatedGaugeKinds().begin() + 1, SimulatedGaugeKinds().end()}, ", "));
  Replace(help, "{default contrast}", std::to_string(gauge::kDefaultContrast));
  Replace(help, "{trust store}", signing::DefaultTrustStore());
  return help;
}

// Examples: "-n, --lines N", and "--simulate[=KINDS|=N]" with no blank, because an Attached value
// follows its '='.
std::string OptionLeft(const OptionSpec& spec) {
  std::string left = spec.alias.empty() ? "" : std::string(spec.alias) + ", ";
  left += spec.name;
  if (!spec.valueName.empty()) {
    if (spec.value != ValueKind::Attached) left += ' ';
    left += spec.valueName;
  }
  return left;
}

}  // namespace

// Lists names in kCommands order, joining the last two with "and": the info, update and watch set
// reads "info, update and watch". An empty set gives "".
std::string CommandNames(CommandSet commands) {
  std::vector<std::string> names;
  for (const auto& c : kCommands) {
    if (commands & Of(c.command)) names.emplace_back(c.name);
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
  }
  return text;
}

// Views the static table, so the span stays valid for the program's life.
std::span<const CommandSpec> CommandTable() { return kCommands; }

// Views the static table, so the span stays valid for the program's life.
std::span<const OptionSpec> OptionTable() { return kOptions; }

// The empty-alias test keeps a lookup of "" from matching the first option that has no alias.
const OptionSpec* FindOption(std::string_view name) {
  for (const auto& spec : kOptions) {
    if (spec.name == name || (!spec.alias.empty() && spec.alias == name)) return &spec;
  }
  return nullptr;
}

// Parses with a fresh Parser per call, so no state carries over between calls.
ParseResult ParseCommandLine(const std::vector<std::string>& arguments) { return Parser(arguments).Run(); }

// watch always counts as several. update and set count only with --every or more than one
// selector: "update --serial A" is one gauge, "update --serial A --port 1-1.3" is two. info and
// history never count.
bool SeveralGauges(const Options& options) {
  if (options.command == Command::Watch) return true;
  const bool updateOrSet = options.command == Command::Update || options.command == Command::Set;
  return updateOrSet && (options.every || options.gauges.size() > 1);
}

std::string UsageHint() { return "Try 'ovgauge --help' for the commands and their options."; }

// A heading is printed whenever an option's command set differs from the previous one's. group
// starts at 0, so the first option always gets one, and only the global heading is preceded by a
// blank line.
std::string UsageText() {
  std::string usage = "usage: ovgauge [global options] COMMAND [options]\n\nCommands:\n";
  for (const auto& c : kCommands) AddEntry(usage, std::string(c.name), std::string(c.help));
  usage += "\n";
  CommandSet group = 0;
  for (const auto& spec : kOptions) {
    if (spec.commands != group) {
      group = spec.commands;
      usage += group == kAnyCommand ? "\nGlobal options:\n" : "Options of " + CommandNames(group) + ":\n";
    }
    AddEntry(usage, OptionLeft(spec), OptionHelp(spec));
  }
  usage += "\nExit status: 0 success (every gauge), 1 a gauge refused or failed, 2 usage error. history: 0\n"
           "records found, 1 none matched, 2 a usage error or a source that could not be read, 3 a\n"
           "journal file did not verify (--verify-key).\n";
  return usage;
}

}  // namespace ovg::cli
