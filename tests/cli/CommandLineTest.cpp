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
                    UsageCase{{"list", "--serial", "A"}, "list takes no"}, UsageCase{{"set", "--all"}, "belong to update"},
                    UsageCase{{"info", "--no-clock"}, "belong to update and set"},
                    UsageCase{{"set", "--contrast", "5", "--no-contrast"}, "contradict"},
                    UsageCase{{"--simulate=broken", "list"}, "unknown simulated gauge"},
                    UsageCase{{"update", "--wait", "soon"}, "unexpected argument"}));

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
