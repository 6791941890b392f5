/*
 * Turns the text description of a fake gauge into a GaugeDescription and applies it to a
 * SimulatedGauge. Parser reads the text once, splitting words at blanks and clauses at ';' or line
 * ends and skipping '#' comments. It passes each clause to Clause, which dispatches on the first
 * word, fills description_, and throws GaugeDescriptionError with the word's line and column on
 * anything it cannot take. Named gauges are expanded by parsing their own description text.
 * Prepare and ArmFaults then set up a gauge from the result, and ReportDelays counts reports per
 * kind at run time to find the described stalls and withholds.
 */
#include "sim/GaugeDescription.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "app/GaugeProtocol.h"
#include "base/Text.h"

namespace ovg {
namespace {

// Used by Clause only when a clause is a single word.
struct StateName {
  const char* name;
  GaugeState state;
};
// The order also sets the order of NamedGauges, whose first entry must match GaugeDescription's
// default state, NeedsUpdate.
const StateName kStates[] = {
    {"needs-update", GaugeState::NeedsUpdate},
    {"up-to-date", GaugeState::UpToDate},
    {"no-bios", GaugeState::NoBios},
    {"blank", GaugeState::Blank},
};

// Gauges known by one name, written in the language itself.
struct NamedGauge {
  const char* name;
  const char* description;
};
// Used alone, a name's text is parsed as a description of its own. Its state replaces the current
// one and its faults are appended, so later clauses can still add to it. These texts name no other
// named gauge, so that parse never recurses further.
const NamedGauge kNamedGauges[] = {
    // The third BIOS block is refused.
    {"refuses-block", "needs-update; refuse 4 1 0x4400"},
    // Pulled out half-way through the BIOS.
    {"vanishes", "needs-update; vanish-command 4 1 nth=50"},
};

// Kind matches a word against ReportKindName of each entry here.
constexpr ReportKind kKinds[] = {ReportKind::Command, ReportKind::DataWrite, ReportKind::DataRead,
                                 ReportKind::StatusRead};

// Upper bounds handed to Number; a larger value is refused as out of range.
constexpr long long kMostDelayMs = 60000;
constexpr long long kMostLatencyMs = 1000;
// What the system's time-out takes from a withheld report when none is said.
constexpr long long kWithholdMs = 5000;

// text views the parsed text, so a Word is only valid while that text lives. line and column are
// 1-based and count bytes.
struct Word {
  std::string_view text;
  std::size_t line, column;
};

// A message from its parts, appended one by one (chains of std::string
// operator+ set off a false -Wrestrict in some GCC 12 builds).
template <class... Parts>
std::string Text(const Parts&... parts) {
  std::string text;
  (text.append(std::string_view(parts)), ...);
  return text;
}

class Parser {
 public:
  // Worked out once, so every error message can decide whether to name the line.
  explicit Parser(std::string_view text) : text_(text), multiline_(Multiline(text)) {}

  // The loop runs to i == size and treats that position as a '\n', so the last clause is handled
  // without a trailing newline or ';'. For "blank; port 1-1", the ';' hands {blank} to Clause and
  // the end hands {port, 1-1}.
  GaugeDescription Parse() {
    std::vector<Word> clause;
    std::size_t line = 1, column = 1;
    std::size_t i = 0;
    while (i <= text_.size()) {
      const char c = i < text_.size() ? text_[i] : '\n';
      if (c == '\n' || c == ';') {
        // Clause runs before line and column move on, so its errors use the positions already
        // stored in the words.
        Clause(clause);
        clause.clear();
        if (c == '\n') {
          ++line;
          column = 1;
        } else {
          ++column;
        }
        ++i;
      } else if (c == '#') {
        while (i < text_.size() && text_[i] != '\n') ++i;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        // '\r' does not move clauseEnd_, so a CRLF line end never becomes part of a serial. For
        // "serial AB  \r\n", the serial is "AB  ".
        ++i;
        ++column;
        if (c != '\r') clauseEnd_ = i;
      } else {
        // A word ends at a blank, a line end, ';' or '#', so a '#' right after a word still starts
        // a comment.
        const std::size_t start = i;
        while (i < text_.size() && std::string_view(" \t\r\n;#").find(text_[i]) == std::string_view::npos) ++i;
        clause.push_back({text_.substr(start, i - start), line, column});
        column += i - start;
        clauseEnd_ = i;
      }
    }
    return std::move(description_);
  }

 private:
  // True only if a newline comes before the last non-blank character, so trailing line ends do not
  // count. "blank\n" is one line; "blank\nport 1-1" is two.
  static bool Multiline(std::string_view text) {
    const auto end = text.find_last_not_of(" \t\r\n");
    return end != std::string_view::npos && text.substr(0, end).find('\n') != std::string_view::npos;
  }

  [[noreturn]] void Bad(const Word& word, const std::string& why) const {
    throw GaugeDescriptionError(word.line, word.column, why, multiline_);
  }

  // Accepts decimal, or hex after 0x/0X, and from_chars must use every character. "0x4400" gives
  // 17408. "0x" alone leaves nothing and is not a number, nor is "12ms", which stops before 'm'. A
  // '-' sign parses but then fails the range check when least is 0 or 1.
  std::uint32_t Number(const Word& word, long long most, long long least = 0) const {
    std::string_view digits = word.text;
    int base = 10;
    if (digits.starts_with("0x") || digits.starts_with("0X")) {
      digits.remove_prefix(2);
      base = 16;
    }
    long long value = -1;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
      Bad(word, Text("'", word.text, "' is not a number"));
    }
    // For example, "latency 1500" fails with "'1500' is out of range (0 to 1000)".
    if (value < least || value > most) {
      Bad(word, Text("'", word.text, "' is out of range (", std::to_string(least), " to ", std::to_string(most), ")"));
    }
    // Every caller's most is at most 0xFFFFFFFF, so the value fits.
    return static_cast<std::uint32_t>(value);
  }

  // Splits at the first dot. "1.12" gives (1, 12). In "1.2.3", the minor part "2.3" is not a
  // number, and "1." leaves an empty minor. Each part's column points into the word, so an error
  // lands on the bad part.
  std::pair<std::uint8_t, std::uint8_t> Version(const Word& word) const {
    const auto dot = word.text.find('.');
    if (dot == std::string_view::npos) Bad(word, Text("'", word.text, "' is not a version MAJOR.MINOR"));
    const Word major{word.text.substr(0, dot), word.line, word.column};
    const Word minor{word.text.substr(dot + 1), word.line, word.column + dot + 1};
    return {static_cast<std::uint8_t>(Number(major, 255)), static_cast<std::uint8_t>(Number(minor, 255))};
  }

  ReportKind Kind(const Word& word) const {
    for (ReportKind kind : kKinds) {
      if (word.text == ReportKindName(kind)) return kind;
    }
    Bad(word, Text("unknown report kind '", word.text, "' (command, data-write, data-read or status-read)"));
  }

  // Words after the first, exactly `count` of them (or between least and most).
  void Expect(const std::vector<Word>& w, std::size_t least, std::size_t most, const char* what) const {
    // w.size() - 1 is the number of words after the key. A missing word is reported just past the
    // end of the last word, so a bare "latency" is reported right after "latency".
    if (w.size() - 1 < least) {
      const Word& last = w.back();
      Bad({last.text, last.line, last.column + last.text.size()}, Text("'", w[0].text, "' expects ", what));
    }
    // Too many words are reported at the first surplus one, w[most + 1].
    if (w.size() - 1 > most) Bad(w[most + 1], Text("'", w[0].text, "' expects ", what, ", no more"));
  }

  // A lone word is first tried as a state and then as a named gauge. Otherwise it falls through to
  // the keywords, where a bare keyword fails its Expect and any other word is unknown.
  void Clause(const std::vector<Word>& w) {
    if (w.empty()) return;
    const Word& key = w[0];
    if (w.size() == 1) {
      for (const auto& state : kStates) {
        if (key.text == state.name) {
          description_.state = state.state;
          return;
        }
      }
      for (const auto& named : kNamedGauges) {
        if (key.text == named.name) {
          const GaugeDescription inner = ParseGaugeDescription(named.description);
          // The inner description's state replaces the outer one; its faults are added after those
          // already parsed.
          description_.state = inner.state;
          description_.faults.insert(description_.faults.end(), inner.faults.begin(), inner.faults.end());
          return;
        }
      }
    }
    if (key.text == "serial") {
      // Only reached to throw: with no words after "serial", Expect reports the missing serial
      // number.
      if (w.size() < 2) Expect(w, 1, 1, "the serial number (no-serial for none)");
      // The rest of the clause: a serial number may hold blanks, even at
      // its end.
      const std::size_t begin = static_cast<std::size_t>(w[1].text.data() - text_.data());
      // Words view text_, so the offset of the first word is found in text_. The serial runs from
      // there to clauseEnd_, inner blanks included: "serial A  B" gives "A  B".
      description_.serial = std::string(text_.substr(begin, clauseEnd_ - begin));
    } else if (key.text == "no-serial") {
      Expect(w, 0, 0, "nothing");
      // Set to an empty string rather than reset, so the gauge has no serial instead of a number
      // chosen by the transport.
      description_.serial = std::string();
    } else if (key.text == "port") {
      Expect(w, 1, 1, "a port path BUS-PORT[.PORT...]");
      // The characters of port names on both systems, nothing that could
      // break the location path the stand-in makes of it.
      if (w[1].text.find_first_not_of("0123456789ABCDEFabcdef.:-") != std::string_view::npos) {
        Bad(w[1], Text("'", w[1].text, "' is not a port path"));
      }
      // Only hex digits, '.', ':' and '-' get here, as checked above.
      description_.port = std::string(w[1].text);
    } else if (key.text == "vid" || key.text == "pid" || key.text == "version") {
      Expect(w, 1, 1, "a 16-bit number");
      // The conditional picks which field receives the value. "pid 0x1234" sets productId to
      // 0x1234.
      const auto value = static_cast<std::uint16_t>(Number(w[1], 0xFFFF));
      (key.text == "vid" ? description_.vendorId : key.text == "pid" ? description_.productId
                                                                     : description_.versionNumber) = value;
    } else if (key.text == "boot" || key.text == "requires") {
      Expect(w, 1, 1, "a version MAJOR.MINOR");
      (key.text == "boot" ? description_.bootLoader : description_.requiredTool) = Version(w[1]);
    } else if (key.text == "latency") {
      Expect(w, 1, 1, "milliseconds");
      // Capped at kMostLatencyMs, so 0 to 1000 ms.
      description_.latency = std::chrono::milliseconds(Number(w[1], kMostLatencyMs));
    } else if (key.text == "fail" || key.text == "vanish" || key.text == "power-cut") {
      // These faults count by kind, which leaves match empty. "vanish data-write 3" makes the
      // third data write make the gauge vanish.
      Expect(w, 2, 2, "a report kind and a count");
      GaugeFault fault;
      fault.action = key.text == "fail"     ? GaugeFault::Action::Fail
                     : key.text == "vanish" ? GaugeFault::Action::Vanish
                                            : GaugeFault::Action::PowerCut;
      fault.kind = Kind(w[1]);
      // nth is an ordinal from 1: "1" means the first report of that kind.
      fault.nth = static_cast<int>(Number(w[2], 1000000, 1));
      description_.faults.push_back(fault);
    } else if (key.text == "refuse" || key.text == "fail-command" || key.text == "vanish-command" ||
               key.text == "power-cut-command") {
      CommandFault(w);
    } else if (key.text == "stall" || key.text == "withhold") {
      const bool withhold = key.text == "withhold";
      // stall needs the milliseconds; withhold may leave them out. "withhold status-read 2"
      // withholds the second status read for kWithholdMs, 5000 ms.
      Expect(w, withhold ? 2 : 3, 3, "a report kind, a count and milliseconds");
      ReportDelay delay;
      delay.withhold = withhold;
      delay.kind = Kind(w[1]);
      delay.nth = static_cast<int>(Number(w[2], 1000000, 1));
      delay.time = std::chrono::milliseconds(w.size() > 3 ? Number(w[3], kMostDelayMs) : kWithholdMs);
      description_.delays.push_back(delay);
    } else if (key.text == "power-back") {
      Expect(w, 1, 1, "milliseconds");
      description_.powerBack = std::chrono::milliseconds(Number(w[1], kMostDelayMs));
    } else if (key.text == "restart") {
      Restart(w);
    } else {
      // Also reached by a lone word that is neither a state nor a named gauge.
      Bad(key, Text("unknown word '", key.text, "'"));
    }
  }

  // refuse | fail-command | vanish-command | power-cut-command
  // C [V16 [V32]] [nth=N] [result=R]; '*' matches any value.
  void CommandFault(const std::vector<Word>& w) {
    // These faults leave kind unset, so ArmFaults arms them against commands that match.
    GaugeFault fault;
    fault.action = w[0].text == "refuse"           ? GaugeFault::Action::Refuse
                   : w[0].text == "fail-command"   ? GaugeFault::Action::Fail
                   : w[0].text == "vanish-command" ? GaugeFault::Action::Vanish
                                                   : GaugeFault::Action::PowerCut;
    // Counts the code and values seen so far; name=value words may come anywhere and do not count.
    std::size_t positional = 0;
    for (std::size_t i = 1; i < w.size(); ++i) {
      const Word& word = w[i];
      if (const auto eq = word.text.find('='); eq != std::string_view::npos) {
        const std::string_view name = word.text.substr(0, eq);
        const Word value{word.text.substr(eq + 1), word.line, word.column + eq + 1};
        if (name == "nth") {
          fault.nth = static_cast<int>(Number(value, 1000000, 1));
        } else if (name == "result" && fault.action == GaugeFault::Action::Refuse) {
          // result= is taken only for refuse, and it must be at least 1. For the other actions,
          // result= falls to the unknown-word error.
          fault.result = static_cast<std::uint16_t>(Number(value, 0xFFFF, 1));
        } else {
          Bad(word, Text("unknown word '", word.text, "'"));
        }
        continue;
      }
      // A '*' still uses up its position but leaves that field unset. "refuse * 1" matches any
      // code whose value16 is 1.
      const bool any = word.text == "*";
      switch (positional++) {
        case 0:
          // "refuse 4 1 0x4400" gives code 4, value16 1 and value32 0x4400, with nth 1 and the
          // default refusal result.
          if (!any) fault.match.code = static_cast<std::uint8_t>(Number(word, 0xFF));
          break;
        case 1:
          if (!any) fault.match.value16 = static_cast<std::uint16_t>(Number(word, 0xFFFF));
          break;
        case 2:
          if (!any) fault.match.value32 = Number(word, 0xFFFFFFFFll);
          break;
        default:
          Bad(word, "a command has a code and at most two values");
      }
    }
    // With no code given, this checks the word count against one, so a bare keyword is reported as
    // missing its command code.
    if (positional == 0) Expect(w, 1, 1, "a command code");
    description_.faults.push_back(fault);
  }

  // restart MS [never|old-versions|no-serial|twice|as SERIAL] | restart off
  void Restart(const std::vector<Word>& w) {
    // restartGiven is set before "off" is checked, so "restart off" also overrides the transport's
    // default restart.
    Expect(w, 1, 3, "milliseconds and a fault, or off");
    description_.restartGiven = true;
    if (w[1].text == "off") {
      Expect(w, 1, 1, "nothing after off");
      // An empty plan means the gauge carries on without restarting.
      description_.restart.reset();
      return;
    }
    RestartPlan plan;
    plan.returnAfter = std::chrono::milliseconds(Number(w[1], kMostDelayMs));
    if (w.size() > 2) {
      if (w[2].text == "as") {
        Expect(w, 3, 3, "the serial number it is back under");
        plan.fault = RestartFault::BackAsAnother;
        // Widened because FinishRestart copies backAs into the gauge's u16string serial. "restart
        // 200 as X1" comes back after 200 ms under the serial X1.
        plan.backAs = WidenText(std::string(w[3].text));
      } else {
        Expect(w, 2, 2, "milliseconds and a fault");
        if (w[2].text == "never") {
          plan.fault = RestartFault::NeverReturns;
        } else if (w[2].text == "old-versions") {
          plan.fault = RestartFault::KeepsOldVersions;
        } else if (w[2].text == "no-serial") {
          plan.fault = RestartFault::LosesSerial;
        } else if (w[2].text == "twice") {
          plan.fault = RestartFault::RestartsAgain;
        } else {
          Bad(w[2], Text("unknown restart fault '", w[2].text, "' (never, old-versions, no-serial, twice or as)"));
        }
      }
    }
    description_.restart = plan;
  }

  std::string_view text_;
  bool multiline_;
  std::size_t clauseEnd_ = 0;  // just past the clause's last blank or word
  GaugeDescription description_;
};

std::string Place(std::size_t line, std::size_t column, bool multiline) {
  return multiline ? Text("line ", std::to_string(line), ", column ", std::to_string(column))
                   : Text("column ", std::to_string(column));
}

}  // namespace

// what() becomes, for example, "column 9: unknown word 'x'"; Why() keeps only the text after the
// place.
GaugeDescriptionError::GaugeDescriptionError(std::size_t line, std::size_t column, const std::string& why,
                                             bool multiline)
    : std::runtime_error(Text(Place(line, column, multiline), ": ", why)), line_(line), column_(column), why_(why) {}

GaugeDescription ParseGaugeDescription(std::string_view text) { return Parser(text).Parse(); }

// Built once, on the first call, as a function-local static: the states first, then the named
// gauges.
const std::vector<std::string>& NamedGauges() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> list;
    for (const auto& state : kStates) list.emplace_back(state.name);
    for (const auto& named : kNamedGauges) list.emplace_back(named.name);
    return list;
  }();
  return names;
}

// "?" covers a value outside the four enumerators.
const char* ReportKindName(ReportKind kind) {
  switch (kind) {
    case ReportKind::Command: return "command";
    case ReportKind::DataWrite: return "data-write";
    case ReportKind::DataRead: return "data-read";
    case ReportKind::StatusRead: return "status-read";
  }
  return "?";
}

void GaugeDescription::Prepare(SimulatedGauge& gauge, std::span<const std::uint8_t> bios,
                               std::span<const std::uint8_t> flash) const {
  // Blank leaves the gauge's contents as they are.
  switch (state) {
    case GaugeState::NeedsUpdate: SimulatedGauge::MakeNeedingBothImages(gauge); break;
    case GaugeState::UpToDate: SimulatedGauge::MakeUpToDate(gauge, bios, flash); break;
    case GaugeState::NoBios: SimulatedGauge::MakeWithoutBios(gauge, flash); break;
    case GaugeState::Blank: break;
  }
  // Applied after the contents so they replace the versions the gauge was constructed with.
  if (bootLoader) gauge.SetBootLoaderVersion(bootLoader->first, bootLoader->second);
  if (requiredTool) gauge.SetRequiredToolVersion(requiredTool->first, requiredTool->second);
}

void GaugeDescription::ArmFaults(SimulatedGauge& gauge) const {
  gauge.ClearFaults();
  // Faults are armed in list order. Refuse always counts by command, because only CommandFault
  // creates it.
  for (const GaugeFault& f : faults) {
    switch (f.action) {
      case GaugeFault::Action::Fail:
        if (f.kind) {
          gauge.FailReport(*f.kind, f.nth);
        } else {
          gauge.FailCommand(f.match, f.nth);
        }
        break;
      case GaugeFault::Action::Refuse: gauge.RefuseCommand(f.match, f.result, f.nth); break;
      case GaugeFault::Action::Vanish:
        if (f.kind) {
          gauge.VanishAt(*f.kind, f.nth);
        } else {
          gauge.VanishAtCommand(f.match, f.nth);
        }
        break;
      case GaugeFault::Action::PowerCut:
        if (f.kind) {
          gauge.PowerCutAt(*f.kind, f.nth);
        } else {
          gauge.PowerCutAtCommand(f.match, f.nth);
        }
        break;
    }
  }
}

// Commands exist only as set reports and status only as get reports, while data goes both ways.
// (false, kCommandReportId) gives nullopt.
std::optional<ReportKind> KindOfReport(bool set, std::uint8_t reportId) {
  if (reportId == kCommandReportId && set) return ReportKind::Command;
  if (reportId == kDataReportId) return set ? ReportKind::DataWrite : ReportKind::DataRead;
  if (reportId == kStatusReportId && !set) return ReportKind::StatusRead;
  return std::nullopt;
}

std::optional<ReportDelay> ReportDelays::Next(ReportKind kind) {
  // The count is raised before the lookup, so the first report of a kind is 1, the same numbering
  // as nth. Each call counts one report. If two delays share a kind and nth, only the first in the
  // list is returned.
  const int seen = ++seen_[static_cast<int>(kind)];
  for (const ReportDelay& delay : delays_) {
    if (delay.kind == kind && delay.nth == seen) return delay;
  }
  return std::nullopt;
}

}  // namespace ovg
