/*
 * Tests the command-line parser, the usage text and the text helpers beside it. A table of
 * argument lists either parses or yields an error containing a given piece, and a few tests read
 * the parsed options back. Further tests walk the option and command tables: each option is tried
 * with each command, each ranged option at both edges and one step past them, and the usage text
 * must list each command and show each option under the heading of its commands. The ovgauge
 * program itself is run for -h and usage errors, and, when the source folder is known, the manual
 * page and README are held to the tables.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>

#include "front/cli/CommandLine.h"
#include "cli/OvgaugeRun.h"
#include "front/cli/GaugeSources.h"
#include "front/cli/TextFormats.h"
#include "record/TextFields.h"

namespace ovg::cli {
namespace {

// errorPart only has to occur inside the error, so a case can check just the range words, as "0 to
// 47".
struct UsageCase {
  std::vector<std::string> args;
  const char* errorPart;  // nullptr: parses
};

// Lets the test framework name a case by its arguments joined with spaces; an empty list prints
// nothing.
void PrintTo(const UsageCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
}

class CommandLineUsage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CommandLineUsage, AcceptsOrRefuses) {
  const auto& c = GetParam();
  const ParseResult r = ParseCommandLine(c.args);
  // A case with no errorPart must parse; any other case passes whenever its piece appears in the
  // error text.
  if (c.errorPart == nullptr) {
    EXPECT_TRUE(r.ok()) << r.error;
  } else {
    EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
  }
}

// --wait takes an optional number: "--wait soon" leaves "soon" as an unexpected argument, while
// "--wait --all" parses with a wait of 0, as a later test shows.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineUsage,
    ::testing::Values(UsageCase{{"list"}, nullptr}, UsageCase{{"--simulate", "info", "--serial", "X"}, nullptr},
                    UsageCase{{"update", "--contrast", "47"}, nullptr},
                    UsageCase{{"update", "--contrast=0", "--all", "--wait"}, nullptr},
                    UsageCase{{"set", "--contrast", "48"}, "--contrast takes a whole number from 0 to 47, not '48'"}, UsageCase{{"set", "--contrast", "-1"}, "0 to 47"},
                    UsageCase{{"set", "--contrast", "2x"}, "0 to 47"}, UsageCase{{"set", "--contrast"}, "--contrast needs a whole number"},
                    UsageCase{{}, "no command"}, UsageCase{{"flash"}, "unknown command"},
                    UsageCase{{"list", "info"}, "unexpected argument"}, UsageCase{{"list", "--bogus"}, "unknown option '--bogus'"}, UsageCase{{"-x", "list"}, "unknown option '-x'"},
                    UsageCase{{"-h"}, nullptr}, UsageCase{{"list", "-h=1"}, "--help takes no value"},
                    UsageCase{{"update", "--log="}, "--log needs a file name"},
                    UsageCase{{"update", "--wait=90000"}, "--wait takes a number of seconds from 0 to 86400, not '90000'"},
                    UsageCase{{"--simulate-delay=600001", "list"}, "--simulate-delay takes milliseconds from 0 to 600000"},
                    UsageCase{{"list", "--serial", "A"}, "--serial belongs to info, update, set and history"}, UsageCase{{"set", "--all"}, "--all belongs to update and watch"},
                    UsageCase{{"info", "--no-clock"}, "--no-clock belongs to update, set and watch"},
                    UsageCase{{"set", "--contrast", "5", "--no-contrast"}, "contradict"},
                    UsageCase{{"--simulate=broken", "list"}, "--simulate: unknown word 'broken' at column 1 of 'broken'"},
                    UsageCase{{"--simulate=needs-update,refuse 4 x", "list"}, "'x' is not a number at column 23"},
                    UsageCase{{"--simulate=needs-update,,up-to-date", "list"}, "gauge 2 of 'needs-update,,up-to-date' is not described"},
                    UsageCase{{"--simulate=serial A; fail data-write 3,up-to-date", "update"}, nullptr},
                    UsageCase{{"update", "--wait", "soon"}, "unexpected argument"},
                    // Several gauges, watch and image files.
                    UsageCase{{"update", "--every", "--wait", "5"}, nullptr},
                    UsageCase{{"set", "--serial", "A", "--serial", "B"}, nullptr},
                    UsageCase{{"--simulate=3", "--simulate-interval", "200", "watch", "--all", "--no-clock"}, nullptr},
                    UsageCase{{"update", "--bios", "b.bin", "--database=f.bin"}, nullptr},
                    UsageCase{{"info", "--bios", "b.bin"}, nullptr},
                    UsageCase{{"update", "--every", "--serial", "A"}, "exclude each other"},
                    UsageCase{{"update", "--serial", "A", "--serial", "A"}, "--serial: serial number A is given twice"},
                    UsageCase{{"info", "--every"}, "--every belongs to update and set"},
                    UsageCase{{"info", "--serial", "A", "--serial", "B"}, "info takes one --serial"},
                    UsageCase{{"watch", "--serial", "A"}, "--serial belongs to info, update, set and history"},
                    // Gauges chosen by their USB port; watch's allow-list.
                    UsageCase{{"update", "--port", "1-1.3", "--serial", "A", "--port=2-1"}, nullptr},
                    UsageCase{{"info", "--port", "1-1.3"}, nullptr},
                    UsageCase{{"update", "--port", "1-1", "--port", "1-1"}, "--port: port 1-1 is given twice"},
                    UsageCase{{"update", "--port"}, "--port needs a USB port path"},
                    UsageCase{{"set", "--port="}, "--port needs a USB port path"},
                    UsageCase{{"set", "--every", "--port", "1-1"}, "--every and --port exclude each other"},
                    UsageCase{{"info", "--serial", "A", "--port", "1-1"}, "info takes one --serial or --port"},
                    UsageCase{{"watch", "--port", "1-1"}, "--port belongs to info, update, set and history"},
                    UsageCase{{"watch", "--only", "A,1-1.3", "--only=B"}, nullptr},
                    UsageCase{{"watch", "--only", "A,,1-2"}, "--only: item 2 of 'A,,1-2' is empty"},
                    UsageCase{{"watch", "--only", "A,"}, "--only: item 2 of 'A,' is empty"},
                    UsageCase{{"watch", "--only="}, "--only needs serial numbers or ports"},
                    UsageCase{{"update", "--only", "A"}, "--only belongs to watch"},
                    UsageCase{{"watch", "--wait"}, "--wait belongs to update"},
                    UsageCase{{"set", "--bios", "b.bin"}, "--bios belongs to info, update and watch"},
                    UsageCase{{"update", "--bios"}, "--bios needs a file name"},
                    UsageCase{{"update", "--database="}, "--database needs a file name"},
                    UsageCase{{"update", "--every=yes"}, "--every takes no value"},
                    UsageCase{{"--json=1", "list"}, "--json takes no value"},
                    UsageCase{{"--simulate=0", "list"}, "--simulate takes kinds or a number of gauges from 1 to 64"},
                    UsageCase{{"--simulate=65", "list"}, "number of gauges from 1 to 64"},
                    UsageCase{{"--simulate=2x", "list"}, "not '2x'"},
                    UsageCase{{"--simulate-interval", "-5", "list"}, "--simulate-interval takes milliseconds from 0 to 600000, not '-5'"},
                    UsageCase{{"--simulate-interval", "fast", "list"}, "--simulate-interval takes milliseconds"},
                    // history: its sources, filters and formats.
                    UsageCase{{"history", "--since", "2026-12-14 07:16", "--until", "tomorrow", "--serial", "A", "--port",
                               "1-1", "--bench", "b", "--json"},
                              nullptr},
                    UsageCase{{"history", "--result", "failed,refused", "--result", "busy", "--command", "update",
                               "--firmware", "v1.5", "--signer", "carried", "-n", "20"},
                              nullptr},
                    UsageCase{{"history", "--since", "-2h", "--until", "now", "--summary", "--csv"}, nullptr},
                    UsageCase{{"history", "--result", "failed,nope"},
                              "--result: 'nope' is not an outcome (updated, up_to_date, identified, set, failed, refused, "
                              "busy, interrupted)"},
                    UsageCase{{"history", "--result="}, "--result needs an outcome"},
                    UsageCase{{"history", "--command", "flash"}, "--command: 'flash' is not a command of the records"},
                    UsageCase{{"history", "-n", "0"}, "--lines takes a number of records from 1 to 1000000000, not '0'"},
                    UsageCase{{"history", "--lines=many"}, "--lines takes a number of records"},
                    UsageCase{{"history", "--summary", "-n", "3"}, "--summary and -n exclude each other"},
                    UsageCase{{"history", "--since", "today", "--until", "yesterday"}, "--since is after --until"},
                    UsageCase{{"history", "--since", "-1h", "--until", "-2h"}, "--since is after --until"},
                    UsageCase{{"history", "--firmware", "1.5", "--firmware", "1.6"}, "--firmware is given twice"},
                    UsageCase{{"update", "--result", "failed"}, "--result belongs to history"},
                    UsageCase{{"history", "--log", "a.csv", "--log", "b.csv", "--csv"}, nullptr},
                    UsageCase{{"history", "--file", "a.journal", "--file", "b.journal"}, nullptr},
                    UsageCase{{"history", "--since", "soon"}, "--since: 'soon' is not a time"},
                    UsageCase{{"history", "--until=2026-02-30"}, "--until: '2026-02-30' is not a time"},
                    UsageCase{{"history", "--json", "--csv"}, "--json and --csv exclude each other"},
                    // --log files are read beside a journal.
                    UsageCase{{"history", "--directory", "d", "--log", "a.csv"}, nullptr},
                    UsageCase{{"history", "--file", "a", "--directory", "d"}, "--directory and --file exclude each other"},
                    UsageCase{{"history", "--directory", "d", "--directory", "e"}, "--directory is given twice"},
                    UsageCase{{"watch", "--csv"}, "--csv belongs to history"}));

// Two selectors of any mix, --serial or --port, make several gauges, as --every and watch do; a
// single selector or none does not.
TEST(CommandLine, SeveralGaugesMeansWatchEveryOrMoreThanOneSerial) {
  struct Case {
    std::vector<std::string> args;
    bool several;
  };
  const Case cases[] = {{{"update"}, false},
                        {{"update", "--serial", "A"}, false},
                        {{"update", "--serial", "A", "--serial", "B"}, true},
                        {{"update", "--serial", "A", "--port", "1-2"}, true},
                        {{"set", "--port", "1-2"}, false},
                        {{"set", "--every"}, true},
                        {{"watch"}, true},
                        {{"info", "--serial", "A"}, false}};
  for (const auto& c : cases) {
    const auto r = ParseCommandLine(c.args);
    ASSERT_TRUE(r.ok()) << r.error;
    // The message names the command and the argument count, enough to tell the cases apart.
    EXPECT_EQ(SeveralGauges(r.options), c.several) << c.args.front() << " " << c.args.size();
  }
}

TEST(CommandLine, SimulateTakesKindsOrACount) {
  auto r = ParseCommandLine({"--simulate=3", "list"});
  ASSERT_TRUE(r.ok()) << r.error;
  // A number of gauges gives that many "needs-update" kinds: 3 gives three.
  EXPECT_EQ(r.options.simulate, (std::vector<std::string>(3, "needs-update")));
  r = ParseCommandLine({"--simulate=needs-update,refuses-block", "--simulate-interval=250", "list"});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.options.simulate.size(), 2u);
  EXPECT_EQ(r.options.simulateIntervalMs, 250);
}

TEST(CommandLine, WaitTakesAnOptionalNumberOfSeconds) {
  auto r = ParseCommandLine({"update", "--wait", "7"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.options.waitSeconds, 7);
  // --wait alone, or followed by another option, leaves waitSeconds at 0.
  r = ParseCommandLine({"update", "--wait"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.options.waitSeconds, 0);
  r = ParseCommandLine({"update", "--wait", "--all"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.options.waitSeconds, 0);
  EXPECT_TRUE(r.options.all);
}

TEST(CommandLine, DefaultsSetClockAndContrastTwenty) {
  // With no options, set writes both the clock and the contrast, at 20, and no gauge is simulated.
  const auto r = ParseCommandLine({"set"});
  ASSERT_TRUE(r.ok());
  EXPECT_TRUE(r.options.setClock);
  EXPECT_TRUE(r.options.setContrast);
  EXPECT_EQ(r.options.contrast, 20);
  EXPECT_TRUE(r.options.simulate.empty());
  const auto s = ParseCommandLine({"--simulate=up-to-date,no-bios", "list"});
  ASSERT_TRUE(s.ok());
  EXPECT_EQ(s.options.simulate, (std::vector<std::string>{"up-to-date", "no-bios"}));
}

// --- The option table --------------------------------------------------------

bool HasRange(const OptionSpec& spec) { return spec.min <= spec.max; }
// For min 0 and max 47 gives "0 to 47", the words the range errors and the usage entries must
// contain.
std::string RangeText(const OptionSpec& spec) {
  return std::to_string(spec.min) + " to " + std::to_string(spec.max);
}
// "--name=VALUE" with a value the option takes, or the option alone.
std::string WithValue(const OptionSpec& spec) {
  // Options that take no value, or an optional one, are given bare.
  if (spec.value != ValueKind::Required) return std::string(spec.name);
  // A time, an outcome and a command must read as one; any other value is
  // taken as it is.
  const char* text = spec.valueName == "TIME"      ? "today"
                     : spec.valueName == "OUTCOME" ? "failed"
                     : spec.valueName == "COMMAND" ? "update"
                                                   : "x";
  // A ranged option gets its minimum, which must be accepted, so "--name=0" for a range starting
  // at 0; other values use a word that reads as the value's kind.
  return std::string(spec.name) + "=" + (HasRange(spec) ? std::to_string(spec.min) : text);
}
// The entry of the option in the usage text, up to the next option.
std::string UsageEntry(const std::string& usage, std::string_view name) {
  // Matches followed by '-' or a letter are skipped, so a search for "--simulate" passes over
  // "--simulate-delay"; the entry ends before the next line that begins with two spaces and a
  // dash, or runs to the end of the text when none follows.
  for (auto at = usage.find(name); at != std::string::npos; at = usage.find(name, at + 1)) {
    const char after = usage[at + name.size()];
    if (after == '-' || std::isalpha(static_cast<unsigned char>(after))) continue;
    return usage.substr(at, usage.find("\n  -", at) - at);
  }
  return {};
}

// Each option is crossed with each command: it must parse where the command's bit is in
// spec.commands, and otherwise fail with exactly "<name> belongs to <commands>".
TEST(CommandLineTable, OptionsAreRefusedOutsideTheirCommandsNamingThemselves) {
  for (const auto& spec : OptionTable()) {
    for (const auto& command : CommandTable()) {
      const std::vector<std::string> args{std::string(command.name), WithValue(spec)};
      SCOPED_TRACE(args[0] + " " + args[1]);
      const ParseResult r = ParseCommandLine(args);
      if (spec.commands & Of(command.command)) {
        EXPECT_TRUE(r.ok()) << r.error;
      } else {
        EXPECT_EQ(r.error, std::string(spec.name) + " belongs to " + CommandNames(spec.commands));
      }
    }
  }
}

TEST(CommandLineTable, NumbersAreCheckedAgainstTheRangeTheUsageShows) {
  const std::string usage = UsageText();
  for (const auto& spec : OptionTable()) {
    if (!HasRange(spec)) continue;
    SCOPED_TRACE(spec.name);
    // Takes the first command the option belongs to, so the number is parsed where the option is
    // allowed.
    const auto command = std::find_if(CommandTable().begin(), CommandTable().end(),
                                      [&](const CommandSpec& c) { return spec.commands & Of(c.command); });
    auto parse = [&](long long number) {
      return ParseCommandLine({std::string(command->name), std::string(spec.name) + "=" + std::to_string(number)});
    };
    // Both edges of the range must be accepted.
    EXPECT_TRUE(parse(spec.min).ok()) << parse(spec.min).error;
    EXPECT_TRUE(parse(spec.max).ok()) << parse(spec.max).error;
    // One step outside each edge must fail with an error starting "<name> takes " and holding
    // "from <min> to <max>, not '<number>'": for 0 to 47, the value 48 gives "from 0 to 47, not
    // '48'".
    for (const long long outside : {spec.min - 1, spec.max + 1}) {
      const std::string error = parse(outside).error;
      EXPECT_EQ(error.rfind(std::string(spec.name) + " takes ", 0), 0u) << error;
      EXPECT_NE(error.find("from " + RangeText(spec) + ", not '" + std::to_string(outside) + "'"), std::string::npos)
          << error;
    }
    // The usage entry of the option must show the same range the parser checks.
    EXPECT_NE(UsageEntry(usage, spec.name).find(RangeText(spec)), std::string::npos) << UsageEntry(usage, spec.name);
  }
}

TEST(CommandLineTable, UsageListsEveryCommandAndOptionUnderItsCommands) {
  const std::string usage = UsageText();
  for (const auto& command : CommandTable()) {
    // Each command must start an indented line, followed by a space.
    EXPECT_NE(usage.find("\n  " + std::string(command.name) + " "), std::string::npos) << command.name;
  }
  for (const auto& spec : OptionTable()) {
    // Finds the option's entry, then walks up from it to the heading that governs it.
    const auto at = usage.find(UsageEntry(usage, spec.name));
    ASSERT_NE(at, std::string::npos) << spec.name;
    // The heading is the nearest line above that is not indented.
    auto header = usage.rfind('\n', at - 1);
    while (header != std::string::npos && usage[header + 1] == ' ') header = usage.rfind('\n', header - 1);
    ASSERT_NE(header, std::string::npos);
    ++header;
    // An option of every command must sit under "Global options:", any other under "Options of "
    // and the names of its commands.
    EXPECT_EQ(usage.substr(header, usage.find('\n', header) - header),
              spec.commands == kAnyCommand ? "Global options:" : "Options of " + CommandNames(spec.commands) + ":")
        << spec.name;
  }
}

// Each listed kind must make exactly one gauge, so the count equals the list's size; a name close
// to a kind must throw rather than become a gauge.
TEST(SimulatedKinds, EveryKindListedMakesAGaugeAndNoOtherNameDoes) {
  Options options;
  options.simulate = SimulatedGaugeKinds();
  EXPECT_EQ(SimulatedHidEnvironment(SimulationOf(options)).Count(), SimulatedGaugeKinds().size());
  // The parser refuses an unknown kind first; the source does not make it a
  // gauge of another kind either.
  options.simulate = {"needs-updates"};
  EXPECT_THROW(SimulatedHidEnvironment{SimulationOf(options)}, GaugeDescriptionError);
}

// What a user sees: -h prints the usage, and a usage error names the option,
// exits 2 and sends nothing.
TEST(OvgaugeUsage, DashHPrintsTheUsageAndUsageErrorsSendNothing) {
  // -h exits 0 with the usage text on the output and nothing on the error stream.
  const auto help = ovg::test::Ovgauge("-h");
  EXPECT_EQ(help.status, 0) << help.err;
  EXPECT_EQ(help.out, UsageText());
  EXPECT_EQ(help.err, "");

  struct Case {
    const char* args;
    const char* option;
  };
  const Case cases[] = {
      {"--simulate --trace update --contrast 48", "--contrast"},
      {"--simulate --trace update --every --serial OVG-SIM-0001", "--every"},
      {"--simulate --trace info --wait 5", "--wait"},
      {"--simulate --trace -x update", "-x"},
      {"--simulate=needs-update,nope --trace update", "--simulate"},
      {"--simulate --trace update --bios", "--bios"},
      {"--simulate --trace update --serial OVG-SIM-0001 --serial OVG-SIM-0001", "--serial"},
  };
  // Each usage error exits 2 with an empty output even under --trace, and the first error line
  // starts "ovgauge: " and names the option at fault.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto run = ovg::test::Ovgauge(c.args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "") << "nothing is sent, so nothing is traced";
    const std::string firstLine = run.err.substr(0, run.err.find('\n'));
    EXPECT_EQ(firstLine.rfind("ovgauge: ", 0), 0u) << firstLine;
    EXPECT_NE(firstLine.find(c.option), std::string::npos) << firstLine;
  }
}

#ifdef OVG_SOURCE_DIR
// Reads a file of the source tree; these checks exist only when OVG_SOURCE_DIR is defined at build
// time.
std::string SourceFile(const char* path) { return ovg::test::ReadBytes(std::string(OVG_SOURCE_DIR) + "/" + path); }

// The manual page describes each option under the heading of the commands
// it belongs to, with the range it takes; it and the README name every
// simulated gauge. (The completion is held to the usage text by its own
// test.)
TEST(CommandLineDocs, ManualPageFollowsTheOptionTable) {
  const std::string page = SourceFile("docs/ovgauge.1.scd");
  ASSERT_FALSE(page.empty());
  for (const auto& spec : OptionTable()) {
    SCOPED_TRACE(spec.name);
    // An entry is a line starting with the bold option name, or with the bold alias, a comma and
    // the bold name when the option has an alias.
    std::size_t at = page.find("\n*" + std::string(spec.name) + "*");
    if (!spec.alias.empty()) at = page.find("\n*" + std::string(spec.alias) + "*, *" + std::string(spec.name) + "*");
    ASSERT_NE(at, std::string::npos) << "no entry";
    // The heading is the nearest line above starting "# "; adding 3 skips the newline, the hash
    // and the space.
    const auto headingAt = page.rfind("\n# ", at) + 3;
    std::string expected = spec.commands == kAnyCommand ? "global options" : "options of " + CommandNames(spec.commands);
    // Page headings are in capitals, so "global options" is compared as "GLOBAL OPTIONS".
    for (auto& c : expected) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_EQ(page.substr(headingAt, page.find('\n', headingAt) - headingAt), expected);
    // The entry runs from its first line to the next blank line, and a ranged option's entry must
    // show its range.
    const std::string entry = page.substr(at, page.find("\n\n", at) - at);
    if (HasRange(spec)) {
      EXPECT_NE(entry.find(RangeText(spec)), std::string::npos) << entry;
    }
  }
  const std::string readme = SourceFile("README.md");
  // Each simulated kind must appear in bold in the manual page and anywhere in the README.
  for (const auto& kind : SimulatedGaugeKinds()) {
    EXPECT_NE(page.find("*" + kind + "*"), std::string::npos) << kind;
    EXPECT_NE(readme.find(kind), std::string::npos) << kind;
  }
}
#endif

TEST(TextFormats, JsonStringsStayValidWhateverTheSerialHolds) {
  EXPECT_EQ(record::JsonString("ABC123"), "\"ABC123\"");
  EXPECT_EQ(record::JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(record::JsonString(std::string("\x01\n\xE9", 3)), "\"\\u0001\\n\\u00e9\"");
  // UTF-8 (a bench's name) stays as it is; a byte that is no UTF-8 is Latin-1.
  EXPECT_EQ(record::JsonString("Prüfstand-Süd 東京"), "\"Prüfstand-Süd 東京\"");
  // 0xC3 starts a two-byte sequence, but '(' cannot continue it, so 0xC3 and the lone 0xFC are
  // both read as Latin-1.
  EXPECT_EQ(record::JsonString("\xC3(\xFC"), "\"\\u00c3(\\u00fc\"");
}

TEST(TextFormats, DisplayWidthCountsWhatATerminalShows) {
  // The combining accent after "e" adds nothing, each wide CJK character counts 2, and each byte
  // that is not UTF-8, including those of a cut-short sequence, counts 1.
  const std::pair<const char*, std::size_t> cases[] = {
      {"", 0}, {"north", 5}, {"Prüfstand-Süd", 13}, {"東京", 4}, {"e\xCC\x81", 1}, {"\xFF\xFE", 2}, {"\xE6\x9D", 2},
  };
  for (const auto& [text, width] : cases) EXPECT_EQ(record::DisplayWidth(text), width) << text;
}

TEST(TextFormats, CsvFieldsQuoteOnlyWhenNeeded) {
  // Only fields with a comma, a quote or a newline are quoted, and quotes inside are doubled.
  EXPECT_EQ(record::CsvLine({"a", "b,c", "say \"hi\"", "x\ny"}), "a,\"b,c\",\"say \"\"hi\"\"\",\"x\ny\"");
}

TEST(TextFormats, HexBytesCutsLongReports) {
  const std::uint8_t bytes[] = {0x02, 0x04, 0x01, 0x00, 0x00, 0x42, 0x00, 0x00};
  EXPECT_EQ(HexBytes(bytes, 8), "02 04 01 00 00 42 00 00");
  // The third argument limits the bytes shown to 3; the rest become "..." with the total length in
  // brackets.
  EXPECT_EQ(HexBytes(bytes, 8, 3), "02 04 01 ... (8 bytes)");
}

}  // namespace
}  // namespace ovg::cli
