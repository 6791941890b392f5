#include <gtest/gtest.h>

#include "cli/CommandLine.h"
#include "cli/TextFormats.h"

namespace ovg::cli {
namespace {

struct UsageCase {
  std::vector<std::string> args;
  const char* errorPart;  // nullptr: parses
};

void PrintTo(const UsageCase& c, std::ostream* os) {
  for (const auto& a : c.args) *os << a << ' ';
}

class CommandLineUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(CommandLineUsage, AcceptsOrRefuses) {
  const auto& c = GetParam();
  const ParseResult r = ParseCommandLine(c.args);
  if (c.errorPart == nullptr) {
    EXPECT_TRUE(r.ok()) << r.error;
  } else {
    EXPECT_NE(r.error.find(c.errorPart), std::string::npos) << r.error;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineUsage,
    testing::Values(UsageCase{{"list"}, nullptr}, UsageCase{{"--simulate", "info", "--serial", "X"}, nullptr},
                    UsageCase{{"update", "--contrast", "47"}, nullptr},
                    UsageCase{{"update", "--contrast=0", "--all", "--wait"}, nullptr},
                    UsageCase{{"set", "--contrast", "48"}, "0 to 47"}, UsageCase{{"set", "--contrast", "-1"}, "0 to 47"},
                    UsageCase{{"set", "--contrast", "2x"}, "0 to 47"}, UsageCase{{"set", "--contrast"}, "needs"},
                    UsageCase{{}, "no command"}, UsageCase{{"flash"}, "unknown command"},
                    UsageCase{{"list", "info"}, "unexpected argument"}, UsageCase{{"list", "--bogus"}, "unknown option"},
                    UsageCase{{"list", "--serial", "A"}, "list takes no"}, UsageCase{{"set", "--all"}, "belongs to update"},
                    UsageCase{{"info", "--no-clock"}, "belong to update and set"},
                    UsageCase{{"set", "--contrast", "5", "--no-contrast"}, "contradict"},
                    UsageCase{{"--simulate=broken", "list"}, "unknown simulated gauge"},
                    UsageCase{{"update", "--wait", "soon"}, "unexpected argument"},
                    // Several gauges, watch and image files.
                    UsageCase{{"update", "--every", "--wait", "5"}, nullptr},
                    UsageCase{{"set", "--serial", "A", "--serial", "B"}, nullptr},
                    UsageCase{{"--simulate=3", "--simulate-interval", "200", "watch", "--all", "--no-clock"}, nullptr},
                    UsageCase{{"update", "--bios", "b.bin", "--database=f.bin"}, nullptr},
                    UsageCase{{"info", "--bios", "b.bin"}, nullptr},
                    UsageCase{{"update", "--every", "--serial", "A"}, "exclude each other"},
                    UsageCase{{"update", "--serial", "A", "--serial", "A"}, "serial number A is given twice"},
                    UsageCase{{"info", "--every"}, "--every belongs to update and set"},
                    UsageCase{{"info", "--serial", "A", "--serial", "B"}, "info takes one --serial"},
                    UsageCase{{"watch", "--serial", "A"}, "takes no --serial"},
                    UsageCase{{"watch", "--wait"}, "--wait belongs to update"},
                    UsageCase{{"set", "--bios", "b.bin"}, "belong to info, update and watch"},
                    UsageCase{{"update", "--bios"}, "needs a file name"},
                    UsageCase{{"update", "--database="}, "needs a file name"},
                    UsageCase{{"update", "--every=yes"}, "option --every takes no value"},
                    UsageCase{{"--json=1", "list"}, "option --json takes no value"},
                    UsageCase{{"--simulate=0", "list"}, "number of gauges from 1 to 64"},
                    UsageCase{{"--simulate=65", "list"}, "number of gauges from 1 to 64"},
                    UsageCase{{"--simulate=2x", "list"}, "not '2x'"},
                    UsageCase{{"--simulate-interval", "-5", "list"}, "takes milliseconds, not '-5'"},
                    UsageCase{{"--simulate-interval", "fast", "list"}, "takes milliseconds"}));

TEST(CommandLine, SeveralGaugesMeansWatchEveryOrMoreThanOneSerial) {
  struct Case {
    std::vector<std::string> args;
    bool several;
  };
  const Case cases[] = {{{"update"}, false},
                        {{"update", "--serial", "A"}, false},
                        {{"update", "--serial", "A", "--serial", "B"}, true},
                        {{"set", "--every"}, true},
                        {{"watch"}, true},
                        {{"info", "--serial", "A"}, false}};
  for (const auto& c : cases) {
    const auto r = ParseCommandLine(c.args);
    ASSERT_TRUE(r.ok()) << r.error;
    EXPECT_EQ(SeveralGauges(r.options), c.several) << c.args.front() << " " << c.args.size();
  }
}

TEST(CommandLine, SimulateTakesKindsOrACount) {
  auto r = ParseCommandLine({"--simulate=3", "list"});
  ASSERT_TRUE(r.ok()) << r.error;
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
  r = ParseCommandLine({"update", "--wait"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.options.waitSeconds, 0);
  r = ParseCommandLine({"update", "--wait", "--all"});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.options.waitSeconds, 0);
  EXPECT_TRUE(r.options.all);
}

TEST(CommandLine, DefaultsSetClockAndContrastTwenty) {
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

TEST(TextFormats, JsonStringsStayValidWhateverTheSerialHolds) {
  EXPECT_EQ(JsonString("ABC123"), "\"ABC123\"");
  EXPECT_EQ(JsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(JsonString(std::string("\x01\n\xE9", 3)), "\"\\u0001\\n\\u00e9\"");
}

TEST(TextFormats, CsvFieldsQuoteOnlyWhenNeeded) {
  EXPECT_EQ(CsvLine({"a", "b,c", "say \"hi\"", "x\ny"}), "a,\"b,c\",\"say \"\"hi\"\"\",\"x\ny\"");
}

TEST(TextFormats, HexBytesCutsLongReports) {
  const std::uint8_t bytes[] = {0x02, 0x04, 0x01, 0x00, 0x00, 0x42, 0x00, 0x00};
  EXPECT_EQ(HexBytes(bytes, 8), "02 04 01 00 00 42 00 00");
  EXPECT_EQ(HexBytes(bytes, 8, 3), "02 04 01 ... (8 bytes)");
}

}  // namespace
}  // namespace ovg::cli
