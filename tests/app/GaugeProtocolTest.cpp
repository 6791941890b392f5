/*
 * Tests GaugeProtocol against a SimulatedGauge that records every report with its bytes and
 * outcome, and that can be told to fail one kind of report, refuse a command or echo the report
 * ID. The records let each test check both what went over the wire and which steps ran.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/GaugeProtocol.h"
#include "sim/SimulatedGauge.h"

namespace ovg {
namespace {

struct CrcCase {
  std::string data;
  std::uint16_t crc;
};

TEST(Crc16, CheckValues) {
  const CrcCase cases[] = {{"123456789", 0xEA53}, {"abc", 0x0CD7}, {"", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(Crc16(reinterpret_cast<const std::uint8_t*>(c.data.data()), c.data.size()), c.crc) << c.data;
  }
}

TEST(GaugeProtocol, CommandReportIsLittleEndianOnTheWire) {
  SimulatedGauge gauge;
  GaugeProtocol protocol;
  protocol.SetDevice(&gauge);
  ASSERT_TRUE(protocol.SendCommand(cmd::kBios, 1, 0x4200));
  // Byte 0 is 0x02, byte 1 the command, bytes 2–3 the 16-bit argument and bytes 4–7 the 32-bit
  // one, each with the low byte first: 1 gives 01 00 and 0x4200 gives 00 42 00 00.
  const std::vector<std::uint8_t> expected{0x02, 0x04, 0x01, 0x00, 0x00, 0x42, 0x00, 0x00};
  ASSERT_EQ(gauge.Records().size(), 1u);
  EXPECT_EQ(gauge.Records()[0].bytes, expected);
  EXPECT_EQ(std::vector<std::uint8_t>(protocol.CommandReport().begin(), protocol.CommandReport().end()), expected);

  ASSERT_TRUE(protocol.SendCommand(cmd::kSettings, 0x3014, 0x8263000A));
  // The same layout holds for larger values: 0x3014 goes out as 14 30 and 0x8263000A as 0A 00 63
  // 82.
  EXPECT_EQ(gauge.Records()[1].bytes, (std::vector<std::uint8_t>{0x02, 0x05, 0x14, 0x30, 0x0A, 0x00, 0x63, 0x82}));
}

TEST(GaugeProtocol, WithoutDeviceEveryOperationFails) {
  GaugeProtocol protocol;
  Payload destination;
  destination.fill(0x5A);
  EXPECT_FALSE(protocol.SendCommand(1, 0, 0));
  EXPECT_FALSE(protocol.WriteDataReport(destination.data()));
  EXPECT_FALSE(protocol.ReadDataReport(destination.data()));
  // ExecCommand reports −1 here, and the 0x5A fill checked next shows that the failed read left
  // destination unwritten.
  EXPECT_EQ(protocol.ExecCommand(1, 5, 0), -1);
  EXPECT_EQ(destination[0], 0x5A);
}

class ExecCommandTest : public testing::Test {
 protected:
  void SetUp() override { protocol.SetDevice(&gauge); }
  // A read leaves the gauge's reply length (16 for the settings block) in
  // the status, so tests can see whether a later status read changed it.
  void ReadSettings() {
    ASSERT_TRUE(protocol.SendCommand(cmd::kSettings, cmd::kReadSettingsValue, 0));
    protocol.ReadStatus();
    ASSERT_EQ(protocol.StatusReplyLength(), 16);
  }
  SimulatedGauge gauge;
  GaugeProtocol protocol;
};

TEST_F(ExecCommandTest, ZeroOnSuccessTheGaugesResultOnRefusal) {
  EXPECT_EQ(protocol.ExecCommand(cmd::kSetClock, 0, 30), 0);
  // From here on the gauge answers kSetClock with the result 0x0102, which ExecCommand passes
  // through unchanged.
  gauge.RefuseCommand({cmd::kSetClock}, 0x0102);
  EXPECT_EQ(protocol.ExecCommand(cmd::kSetClock, 0, 30), 0x0102);
  // The gauge's own refusal: a clock field out of range.
  EXPECT_EQ(protocol.ExecCommand(cmd::kSetClock, 0, 60), SimulatedGauge::kBadParameter);
}

TEST_F(ExecCommandTest, CommandTransportFailureSkipsTheStatusRead) {
  gauge.FailReport(ReportKind::Command);
  EXPECT_EQ(protocol.ExecCommand(cmd::kSetClock, 0, 30), -1);
  // There is only one record: after the failed command report no status read was attempted.
  ASSERT_EQ(gauge.Records().size(), 1u);
  EXPECT_FALSE(gauge.Records()[0].ok);
}

TEST_F(ExecCommandTest, StatusTransportFailureKeepsRequestBytesAndOldLength) {
  ReadSettings();
  gauge.FailReport(ReportKind::StatusRead);
  EXPECT_EQ(protocol.ExecCommand(cmd::kSetClock, 0, 30), -1);
  // The status buffer still holds the request just sent, report ID then 0, and the reply length
  // from ReadSettings was not overwritten.
  EXPECT_EQ(protocol.StatusReport()[0], kStatusReportId);
  EXPECT_EQ(protocol.StatusReport()[1], 0);
  EXPECT_EQ(protocol.StatusReplyLength(), 16);
}

TEST_F(ExecCommandTest, AGaugeEchoingTheReportIdNeverSucceeds) {
  gauge.SetEchoesReportId(true);
  // The result is 3, not 0, so a gauge that echoes the report ID is never taken as having
  // succeeded.
  EXPECT_EQ(protocol.ExecCommand(cmd::kSetClock, 0, 30), 3);
}

TEST(ReadDataReport, KeepsBytes0To1023AndDropsTheLast) {
  SimulatedGauge gauge;
  GaugeProtocol protocol;
  protocol.SetDevice(&gauge);
  ASSERT_TRUE(protocol.SendCommand(cmd::kInfo, 0, 0));
  Payload destination;
  destination.fill(0);
  ASSERT_TRUE(protocol.ReadDataReport(destination.data()));

  const auto& reply = gauge.Records().back().bytes;
  // 1025 bytes arrive; the first 1024 fill the destination from byte 0, and the trailing byte is
  // dropped.
  ASSERT_EQ(reply.size(), 1025u);
  EXPECT_EQ(reply[1024], SimulatedGauge::kTrailingReplyByte);
  EXPECT_TRUE(std::equal(destination.begin(), destination.end(), reply.begin()));
  // The payload starts at byte 0, where the request carried the report ID.
  EXPECT_EQ(std::string(destination.begin(), destination.begin() + 4), "ER14");
}

TEST(ReadDataReport, FailureLeavesTheDestinationAlone) {
  SimulatedGauge gauge;
  GaugeProtocol protocol;
  protocol.SetDevice(&gauge);
  ASSERT_TRUE(protocol.SendCommand(cmd::kInfo, 0, 0));
  gauge.FailReport(ReportKind::DataRead);
  Payload destination;
  destination.fill(0x77);
  EXPECT_FALSE(protocol.ReadDataReport(destination.data()));
  for (auto b : destination) ASSERT_EQ(b, 0x77);
}

TEST(WriteDataReport, SendsReportIdThenThePayload) {
  SimulatedGauge gauge;
  GaugeProtocol protocol;
  protocol.SetDevice(&gauge);
  Payload source;
  // i * 7 + 1 gives neighbouring bytes different values, so a payload shifted by one byte would
  // not compare equal.
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<std::uint8_t>(i * 7 + 1);
  ASSERT_TRUE(protocol.WriteDataReport(source.data()));
  const auto& sent = gauge.Records().back().bytes;
  ASSERT_EQ(sent.size(), 1025u);
  EXPECT_EQ(sent[0], kDataReportId);
  EXPECT_TRUE(std::equal(source.begin(), source.end(), sent.begin() + 1));

  gauge.FailReport(ReportKind::DataWrite);
  EXPECT_FALSE(protocol.WriteDataReport(source.data()));
}

}  // namespace
}  // namespace ovg
