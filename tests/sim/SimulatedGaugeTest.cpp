/*
 * Tests SimulatedGauge through GaugeProtocol, using a Host helper that replays the updater's
 * exchanges. That sequence is an info handshake answered with a CRC, then the key source, then
 * BIOS prepare, erase and the programming of scrambled 512-byte blocks. Data-flash pages follow,
 * and a closing command ends the run. The tests check the order the gauge enforces, with its
 * out-of-sequence and bad-parameter codes. They also check how armed faults count matching reports
 * and what the gauge keeps across vanishing, power cuts and restarts. Every test builds its own
 * gauge, so no state crosses between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/BiosScrambler.h"
#include "app/CarriedImages.h"
#include "app/GaugeProtocol.h"
#include "app/ImageHeader.h"
#include "sim/SimulatedGauge.h"
#include "support/CarriedFigures.h"

namespace ovg {
namespace {

// Drives the gauge the way the updater does, one exchange at a time.
class Host {
 public:
  // The protocol holds a pointer to the gauge, so the gauge must outlive the Host.
  explicit Host(SimulatedGauge& gauge) { protocol.SetDevice(&gauge); }

  // Request, data read, status read; returns the reply length.
  std::uint16_t Read(std::uint8_t code, std::uint16_t value16, std::uint32_t value32 = 0) {
    // These are EXPECTs, not ASSERTs: a failed send or read is recorded, and the call goes on to
    // read the status.
    EXPECT_TRUE(protocol.SendCommand(code, value16, value32));
    EXPECT_TRUE(protocol.ReadDataReport(reply.data()));
    protocol.ReadStatus();
    return protocol.StatusReplyLength();
  }
  // The status code is the first two status bytes, low byte first, read as signed. For example,
  // bytes 0x05 0x00 give 5.
  std::int16_t Status() { return static_cast<std::int16_t>(protocol.StatusReport()[0] | protocol.StatusReport()[1] << 8); }

  // Info block, its answer and the key source; returns the block key.
  BlockKey Handshake() {
    // The order matters: the gauge refuses the key source until the info block has been answered
    // with its CRC16 XORed with kInfoAnswerXor. The key source block that follows then yields the
    // block key.
    const auto length = Read(cmd::kInfo, 0);
    // The reply length can exceed the payload, as the 2000-byte info block later shows. Only the
    // bytes actually received are checksummed.
    const auto crc = Crc16(reply.data(), std::min<std::size_t>(length, kPayloadSize));
    EXPECT_TRUE(protocol.SendCommand(cmd::kInfo, static_cast<std::uint16_t>(crc ^ cmd::kInfoAnswerXor), 0));
    EXPECT_TRUE(protocol.ReadDataReport(reply.data()));
    Read(cmd::kKeySource, cmd::kKeySourceValue);
    return ComputeBlockKey(reply.data());
  }

  // The block is copied into a zeroed payload and scrambled with the key, then sent as a data
  // report. The program command at the address follows. A failed data report returns -1 without
  // sending the command; otherwise the command's status is returned.
  std::int16_t WriteBlock(const std::uint8_t* block512, const BlockKey& key, std::uint32_t address) {
    Payload data{};
    std::memcpy(data.data(), block512, kBiosBlockSize);
    ScrambleBiosBlock(data.data(), key);
    if (!protocol.WriteDataReport(data.data())) return -1;
    return protocol.ExecCommand(cmd::kBios, cmd::kBiosProgram, address);
  }

  // The first BIOS block, scrambled, goes with the prepare command at the start address. The gauge
  // checks the key through it, so a wrong key is refused with kBadParameter.
  std::int16_t Prepare(const std::vector<std::uint8_t>& bios, const BlockKey& key) {
    Payload data{};
    std::memcpy(data.data(), bios.data(), kBiosBlockSize);
    ScrambleBiosBlock(data.data(), key);
    EXPECT_TRUE(protocol.WriteDataReport(data.data()));
    return protocol.ExecCommand(cmd::kBios, cmd::kBiosPrepare, kBiosStartAddress);
  }

  // A whole run in the required order: handshake, prepare, erase, every BIOS block, every flash
  // page, then the closing command. An ASSERT here returns only from this helper, not from the
  // test.
  void WriteImages(const std::vector<std::uint8_t>& bios, const std::vector<std::uint8_t>& flash) {
    const BlockKey key = Handshake();
    ASSERT_EQ(Prepare(bios, key), 0);
    ASSERT_EQ(protocol.ExecCommand(cmd::kEraseBios, 0, 0), 0);
    for (std::size_t offset = 0; offset < bios.size(); offset += kBiosBlockSize) {
      std::array<std::uint8_t, kBiosBlockSize> block{};
      // A last block shorter than 512 bytes is padded with zeros.
      std::copy_n(bios.begin() + offset, std::min(kBiosBlockSize, bios.size() - offset), block.begin());
      ASSERT_EQ(WriteBlock(block.data(), key, static_cast<std::uint32_t>(kBiosStartAddress + offset)), 0);
    }
    std::uint32_t page = 0;
    // The page index goes as value32 and rises by one for each kFlashPageSize bytes.
    for (std::size_t offset = 0; offset < flash.size(); offset += kFlashPageSize, ++page) {
      Payload data{};
      std::copy_n(flash.begin() + offset, std::min(kFlashPageSize, flash.size() - offset), data.begin());
      ASSERT_TRUE(protocol.WriteDataReport(data.data()));
      ASSERT_EQ(protocol.ExecCommand(cmd::kDataFlash, 0, page), 0);
    }
    // The closing command ends the run. Later tests show it makes a rewritten database readable
    // and starts a restart when one is planned.
    ASSERT_EQ(protocol.ExecCommand(cmd::kInfo, cmd::kEndOfUpdate, 0), 0);
  }

  // The same writes, stopping at the first report that fails or is
  // refused; false then.
  bool WriteImagesUntilFailure(const std::vector<std::uint8_t>& bios, const std::vector<std::uint8_t>& flash) {
    // Here the handshake reads the reply length from the status after the info data, since Read's
    // EXPECTs would count a failure where a fault is intended.
    if (!protocol.SendCommand(cmd::kInfo, 0, 0) || !protocol.ReadDataReport(reply.data())) return false;
    protocol.ReadStatus();
    const auto crc = Crc16(reply.data(), std::min<std::size_t>(protocol.StatusReplyLength(), kPayloadSize));
    if (!protocol.SendCommand(cmd::kInfo, static_cast<std::uint16_t>(crc ^ cmd::kInfoAnswerXor), 0) ||
        !protocol.ReadDataReport(reply.data()) || !protocol.SendCommand(cmd::kKeySource, cmd::kKeySourceValue, 0) ||
        !protocol.ReadDataReport(reply.data())) {
      return false;
    }
    // The key comes from the key source block that was just read into reply.
    const BlockKey key = ComputeBlockKey(reply.data());
    Payload first{};
    std::memcpy(first.data(), bios.data(), kBiosBlockSize);
    ScrambleBiosBlock(first.data(), key);
    // The erase is chained after a successful prepare, so a cut at the erase leaves prepare done
    // and nothing erased.
    if (!protocol.WriteDataReport(first.data()) ||
        protocol.ExecCommand(cmd::kBios, cmd::kBiosPrepare, kBiosStartAddress) != 0 ||
        protocol.ExecCommand(cmd::kEraseBios, 0, 0) != 0) {
      return false;
    }
    for (std::size_t offset = 0; offset < bios.size(); offset += kBiosBlockSize) {
      std::array<std::uint8_t, kBiosBlockSize> block{};
      std::copy_n(bios.begin() + offset, std::min(kBiosBlockSize, bios.size() - offset), block.begin());
      if (WriteBlock(block.data(), key, static_cast<std::uint32_t>(kBiosStartAddress + offset)) != 0) return false;
    }
    std::uint32_t page = 0;
    for (std::size_t offset = 0; offset < flash.size(); offset += kFlashPageSize, ++page) {
      Payload data{};
      std::copy_n(flash.begin() + offset, std::min(kFlashPageSize, flash.size() - offset), data.begin());
      if (!protocol.WriteDataReport(data.data()) || protocol.ExecCommand(cmd::kDataFlash, 0, page) != 0) return false;
    }
    // The run counts as whole only if the closing command returns 0.
    return protocol.ExecCommand(cmd::kInfo, cmd::kEndOfUpdate, 0) == 0;
  }

  // Both members are public so that tests can send raw exchanges and inspect the last reply.
  GaugeProtocol protocol;
  // Holds the last data report read; tests index its version bytes.
  Payload reply{};
};

TEST(SimulatedGauge, AWholeWriteThroughTheProtocolLeavesExactlyTheCarriedImages) {
  const auto bios = CarriedImageBytes(CarriedImage::Bios);
  const auto flash = CarriedImageBytes(CarriedImage::Flash);
  SimulatedGauge gauge;
  // The preset starts with other images, so the asserts below prove the write, not the starting
  // state.
  SimulatedGauge::MakeNeedingBothImages(gauge);
  ASSERT_FALSE(gauge.HoldsBios(bios));
  ASSERT_FALSE(gauge.HoldsDataFlash(flash));

  Host host(gauge);
  host.WriteImages(bios, flash);
  EXPECT_TRUE(gauge.HoldsBios(bios));
  EXPECT_TRUE(gauge.HoldsDataFlash(flash));

  // And it now reports the carried versions.
  EXPECT_EQ(host.Read(cmd::kReadBiosHeader, 0), 256);
  const auto& carried = test::Carried();
  EXPECT_EQ(host.reply[12], carried.biosMajor);
  EXPECT_EQ(host.reply[13], carried.biosMinor);
  EXPECT_EQ(host.Read(cmd::kDataFlash, 0), 16);
  EXPECT_EQ(host.reply[4], carried.flashMajor);
  EXPECT_EQ(host.reply[5], carried.flashMinor);
}

// The status reports the length of the reply to the command before it, one length per kind of
// block.
TEST(SimulatedGauge, StatusLengthIsTheLengthOfTheLastReply) {
  SimulatedGauge gauge;
  Host host(gauge);
  struct Case {
    std::uint8_t code;
    std::uint16_t value16;
    std::uint16_t length;
  };
  const Case cases[] = {{cmd::kInfo, 0, 48}, {cmd::kSettings, 256, 16}, {cmd::kReadBiosHeader, 0, 256},
                        {cmd::kDataFlash, 0, 16}};
  for (const auto& c : cases) EXPECT_EQ(host.Read(c.code, c.value16), c.length) << int(c.code);
  // A command without a reply leaves length 0; the status request itself
  // changes nothing.
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kSetClock, 0, 1), 0);
  EXPECT_EQ(host.protocol.StatusReplyLength(), 0);

  // SetReplyLength overrides the info length. 2000 exceeds the payload, yet the status still
  // reports 2000.
  gauge.SetReplyLength(GaugeBlock::Info, 2000);
  EXPECT_EQ(host.Read(cmd::kInfo, 0), 2000);
}

TEST(SimulatedGauge, KeySourceOnlyAfterTheCorrectAnswer) {
  SimulatedGauge gauge;
  Host host(gauge);
  // Before any handshake.
  host.Read(cmd::kKeySource, cmd::kKeySourceValue);
  // Before any handshake the key source is out of sequence.
  EXPECT_EQ(host.Status(), SimulatedGauge::kOutOfSequence);

  // A wrong answer is refused and keeps the key locked.
  const auto length = host.Read(cmd::kInfo, 0);
  const auto crc = Crc16(host.reply.data(), length);
  // XOR with a value other than kInfoAnswerXor gives a wrong answer, which is refused.
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kInfo, static_cast<std::uint16_t>(crc ^ 0x1234), 0),
            SimulatedGauge::kBadParameter);
  // A refused key read still reports length 0, and its status is what marks the refusal.
  EXPECT_EQ(host.Read(cmd::kKeySource, cmd::kKeySourceValue), 0);
  EXPECT_EQ(host.Status(), SimulatedGauge::kOutOfSequence);

  const BlockKey key = host.Handshake();
  EXPECT_EQ(host.Status(), 0);
  // The key the host derives must equal the gauge's, and the reply must be the key source block
  // byte for byte.
  EXPECT_EQ(key, gauge.Key());
  EXPECT_TRUE(std::equal(gauge.KeySourceBlock().begin(), gauge.KeySourceBlock().end(), host.reply.begin()));
}

// Command 6 (kDataFlash) has two roles. With no pending data report it reads the 16-byte version
// block. With one pending, it programs that report into the page given by value32 and uses the
// report up.
TEST(SimulatedGauge, CommandSixReadsWithoutAPendingBlockAndProgramsWithOne) {
  SimulatedGauge gauge;
  const std::vector<std::uint8_t> db{'E', 'R', '1', '4', 1, 0, 7, 7};
  // Eight bytes are loaded; the rest of the flash is left as the gauge keeps it.
  gauge.LoadDataFlash(db);
  Host host(gauge);
  EXPECT_EQ(host.Read(cmd::kDataFlash, 0), 16);
  EXPECT_TRUE(std::equal(db.begin(), db.end(), host.reply.begin()));
  EXPECT_TRUE(gauge.HoldsDataFlash(db));

  Payload page;
  page.fill(0xAB);
  ASSERT_TRUE(host.protocol.WriteDataReport(page.data()));
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kDataFlash, 0, 0), 0);
  EXPECT_EQ(gauge.DataFlash()[0], 0xAB);
  EXPECT_EQ(gauge.DataFlash()[kFlashPageSize - 1], 0xAB);
  // Only kFlashPageSize bytes are programmed; the next byte reads erased (0xFF).
  EXPECT_EQ(gauge.DataFlash()[kFlashPageSize], 0xFF);
  // The block is used up: another 6/0/page without a data report is refused.
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kDataFlash, 0, 1), SimulatedGauge::kOutOfSequence);
  // A database being rewritten reads as erased until the run ends.
  host.Read(cmd::kDataFlash, 0);
  EXPECT_EQ(host.reply[4], 0xFF);
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kInfo, cmd::kEndOfUpdate, 0), 0);
  host.Read(cmd::kDataFlash, 0);
  EXPECT_EQ(host.reply[4], 0xAB);
}

TEST(SimulatedGauge, BiosWriteStepsMustComeInOrder) {
  const auto bios = CarriedImageBytes(CarriedImage::Bios);
  SimulatedGauge gauge;
  SimulatedGauge::MakeNeedingBothImages(gauge);
  Host host(gauge);
  const BlockKey key = host.Handshake();

  // Erase before prepare, program before erase: refused, nothing lost.
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kEraseBios, 0, 0), SimulatedGauge::kOutOfSequence);
  // Programming before the erase is refused as well. The BIOS stays installed because nothing was
  // erased.
  EXPECT_EQ(host.WriteBlock(bios.data(), key, kBiosStartAddress), SimulatedGauge::kOutOfSequence);
  EXPECT_TRUE(gauge.BiosInstalled());

  // A first block scrambled with a wrong key does not prepare.
  for (std::size_t k : {0, 3, 5}) {
    BlockKey wrong = key;
    wrong[k] ^= 1;
    EXPECT_EQ(host.Prepare(bios, wrong), SimulatedGauge::kBadParameter) << "key byte " << k;
  }
  EXPECT_EQ(host.Prepare(bios, key), 0);
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kEraseBios, 0, 0), 0);
  EXPECT_FALSE(gauge.BiosInstalled());

  // Addresses outside the area or off the block grid are refused.
  for (std::uint32_t address : {0x3E00u, 0x4100u, 0x20000u}) {
    EXPECT_EQ(host.WriteBlock(bios.data(), key, address), SimulatedGauge::kBadParameter) << address;
  }
  EXPECT_EQ(host.WriteBlock(bios.data(), key, 0x1FE00), 0);
}

TEST(SimulatedGauge, AGaugeLostInTheMiddleOfTheBiosShowsNoBiosWhenPluggedAgain) {
  const auto bios = CarriedImageBytes(CarriedImage::Bios);
  SimulatedGauge gauge;
  SimulatedGauge::MakeNeedingBothImages(gauge);
  int vanished = 0;
  gauge.OnVanish = [&vanished] { ++vanished; };
  Host host(gauge);
  const BlockKey key = host.Handshake();
  ASSERT_EQ(host.Prepare(bios, key), 0);
  ASSERT_EQ(host.protocol.ExecCommand(cmd::kEraseBios, 0, 0), 0);
  // The header block is already programmed when the gauge goes away.
  gauge.VanishAtCommand({cmd::kBios, cmd::kBiosProgram}, 3);
  for (std::uint32_t block = 0; block < 3; ++block) {
    const auto result = host.WriteBlock(bios.data() + block * 512, key, kBiosStartAddress + block * 512);
    EXPECT_EQ(result, block < 2 ? 0 : -1);
  }
  EXPECT_FALSE(gauge.Present());
  EXPECT_EQ(vanished, 1);
  // Gone for good: every report fails, even the ones no fault named.
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kSetClock, 0, 1), -1);
  Payload untouched;
  untouched.fill(0x11);
  EXPECT_FALSE(host.protocol.ReadDataReport(untouched.data()));
  EXPECT_EQ(untouched[0], 0x11);
  EXPECT_EQ(vanished, 1);

  // Once plugged in again, the erased and unfinished BIOS reads 0xFF.
  gauge.Reconnect();
  host.Read(cmd::kReadBiosHeader, 0);
  EXPECT_EQ(host.reply[12], 0xFF);
  EXPECT_EQ(host.reply[13], 0xFF);
  // The handshake is forgotten with the power: no key before a new one.
  host.Read(cmd::kKeySource, cmd::kKeySourceValue);
  EXPECT_EQ(host.Status(), SimulatedGauge::kOutOfSequence);
}

TEST(SimulatedGauge, FaultsCountMatchingReportsFromWhenTheyAreArmed) {
  SimulatedGauge gauge;
  Host host(gauge);
  // This call comes before arming, so neither fault counts it.
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kSetClock, 0, 1), 0);
  // The second SetClock with value16 1 is refused with code 9. The third status read from now on
  // fails.
  gauge.RefuseCommand({cmd::kSetClock, std::uint16_t{1}}, 9, 2);
  gauge.FailReport(ReportKind::StatusRead, 3);
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kSetClock, 1, 1), 0);   // first minutes command
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kSetClock, 0, 2), 0);   // not a minutes command
  // This is the third status read since arming, so it fails. Its value16 0 is not counted as a
  // minutes command.
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kSetClock, 0, 3), -1);  // third status read fails
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kSetClock, 1, 3), 9);   // second minutes command
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kSetClock, 1, 4), 0);   // each fault fires once
  // Field 1 keeps the last value accepted, 4.
  EXPECT_EQ(gauge.ClockField(1), 4u);
}

TEST(SimulatedGauge, KeepsClockFieldsAndCheckedContrast) {
  SimulatedGauge gauge;
  Host host(gauge);
  const std::pair<std::uint16_t, std::uint32_t> fields[] = {{0, 59}, {1, 0}, {2, 23}, {3, 31}, {6, 12}, {7, 2013}};
  for (const auto& [index, value] : fields) EXPECT_EQ(host.protocol.ExecCommand(cmd::kSetClock, index, value), 0);
  for (const auto& [index, value] : fields) EXPECT_EQ(gauge.ClockField(index), value);
  // Field 4 was never set, so it reads empty.
  EXPECT_FALSE(gauge.ClockField(4).has_value());
  // Out of range: the year where the seconds belong.
  EXPECT_NE(host.protocol.ExecCommand(cmd::kSetClock, 0, 2013), 0);
  EXPECT_EQ(gauge.ClockField(0), 59u);

  // kContrast sets only the display's contrast and keeps its 32-bit argument. The kSettings store
  // with this word and value stores a contrast of 20.
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kContrast, 20, 0x1234), 0);
  EXPECT_EQ(gauge.DisplayContrast(), 20);
  EXPECT_EQ(gauge.DisplayContrastArgument(), 0x1234u);
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kSettings, 0x3014, 0x8263000A), 0);
  EXPECT_EQ(gauge.StoredContrast(), 20);
  // A store value that does not repeat the word is refused.
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kSettings, 0x3015, 0x8263000A), SimulatedGauge::kBadParameter);
  EXPECT_EQ(gauge.StoredContrast(), 20);
}

// A failed data read is recorded too, with its outcome.
TEST(SimulatedGauge, RecordsEveryReportWithItsOutcome) {
  SimulatedGauge gauge;
  Host host(gauge);
  gauge.FailReport(ReportKind::DataRead);
  ASSERT_TRUE(host.protocol.SendCommand(cmd::kInfo, 0, 0));
  EXPECT_FALSE(host.protocol.ReadDataReport(host.reply.data()));
  host.protocol.ReadStatus();
  const auto& r = gauge.Records();
  // Four reports: the info command set, the data read that failed (1025 bytes), the status command
  // set, and a 5-byte status read. Commands lists the kStatus command that ReadStatus sends.
  ASSERT_EQ(r.size(), 4u);
  EXPECT_TRUE(r[0].set && r[0].reportId == 2 && r[0].ok);
  EXPECT_TRUE(!r[1].set && r[1].reportId == 1 && !r[1].ok && r[1].bytes.size() == 1025);
  EXPECT_TRUE(r[2].set && r[2].reportId == 2 && r[2].ok);
  EXPECT_TRUE(!r[3].set && r[3].reportId == 3 && r[3].ok && r[3].bytes.size() == 5);
  EXPECT_EQ(gauge.Commands(), (std::vector<SentCommand>{{cmd::kInfo, 0, 0}, {cmd::kStatus, 0, 0}}));
}

TEST(SimulatedGauge, PresetsIdentifyAsTheirNamesSay) {
  const auto bios = CarriedImageBytes(CarriedImage::Bios);
  const auto flash = CarriedImageBytes(CarriedImage::Flash);
  struct Case {
    const char* name;
    std::uint8_t biosMajor, biosMinor, dbMajor, dbMinor;
  };
  SimulatedGauge needing, upToDate, noBios;
  SimulatedGauge::MakeNeedingBothImages(needing);
  SimulatedGauge::MakeUpToDate(upToDate, bios, flash);
  SimulatedGauge::MakeWithoutBios(noBios, flash);
  const auto& carried = test::Carried();
  // The needing-both preset reports BIOS 1.4 and database 0.9. The preset without BIOS reads 0xFF
  // 0xFF for its BIOS version.
  const std::pair<SimulatedGauge*, Case> cases[] = {
      {&needing, {"needing both", 1, 4, 0, 9}},
      {&upToDate, {"up to date", carried.biosMajor, carried.biosMinor, carried.flashMajor, carried.flashMinor}},
      {&noBios, {"without BIOS", 0xFF, 0xFF, carried.flashMajor, carried.flashMinor}}};
  for (const auto& [gauge, c] : cases) {
    Host host(*gauge);
    host.Read(cmd::kReadBiosHeader, 0);
    EXPECT_EQ(host.reply[12], c.biosMajor) << c.name;
    EXPECT_EQ(host.reply[13], c.biosMinor) << c.name;
    host.Read(cmd::kDataFlash, 0);
    EXPECT_EQ(host.reply[4], c.dbMajor) << c.name;
    EXPECT_EQ(host.reply[5], c.dbMinor) << c.name;
  }
  EXPECT_TRUE(upToDate.HoldsBios(bios));
  EXPECT_TRUE(upToDate.HoldsDataFlash(flash));
}

TEST(SimulatedGauge, RestartsAfterTheClosingCommandIntoWhatItsPlanSays) {
  const auto bios = CarriedImageBytes(CarriedImage::Bios);
  const auto flash = CarriedImageBytes(CarriedImage::Flash);
  const auto& carried = test::Carried();
  struct Case {
    const char* name;
    RestartFault fault;
    bool comesBack;
    std::uint8_t biosMajor, biosMinor, dbMajor, dbMinor;
    std::u16string serial;
  };
  const Case cases[] = {
      {"none", RestartFault::None, true, carried.biosMajor, carried.biosMinor, carried.flashMajor, carried.flashMinor,
       u"OVG-R"},
      {"never returns", RestartFault::NeverReturns, false, 0, 0, 0, 0, u"OVG-R"},
      {"keeps old versions", RestartFault::KeepsOldVersions, true, 1, 4, 0, 9, u"OVG-R"},
      {"loses serial", RestartFault::LosesSerial, true, carried.biosMajor, carried.biosMinor, carried.flashMajor,
       carried.flashMinor, u""},
      {"back as another", RestartFault::BackAsAnother, true, carried.biosMajor, carried.biosMinor,
       carried.flashMajor, carried.flashMinor, u"OVG-OTHER"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The gauge is built under serial OVG-R. backAs is set for every case but is used only by
    // BackAsAnother.
    SimulatedGauge gauge(u"OVG-R");
    SimulatedGauge::MakeNeedingBothImages(gauge);
    gauge.PlannedRestart().fault = c.fault;
    gauge.PlannedRestart().backAs = u"OVG-OTHER";
    int restartCalls = 0;
    gauge.OnRestart = [&] { ++restartCalls; };
    Host host(gauge);
    host.WriteImages(bios, flash);
    // The closing command was answered; then the gauge is silent.
    EXPECT_EQ(restartCalls, 1);
    EXPECT_TRUE(gauge.Restarting());
    std::array<std::uint8_t, kCommandReportLength> info{kCommandReportId, cmd::kInfo};
    // While restarting, the gauge refuses any report.
    EXPECT_FALSE(gauge.SetFeature(info.data(), static_cast<std::int32_t>(info.size())));

    // FinishRestart returns whether the gauge comes back. NeverReturns stays silent even
    // afterwards.
    ASSERT_EQ(gauge.FinishRestart(), c.comesBack);
    EXPECT_EQ(gauge.Restarts(), 1);
    if (!c.comesBack) {
      EXPECT_FALSE(gauge.SetFeature(info.data(), static_cast<std::int32_t>(info.size())));
      continue;
    }
    // LosesSerial returns with an empty serial, and BackAsAnother returns under backAs.
    // KeepsOldVersions returns with BIOS 1.4 and database 0.9 despite the write.
    EXPECT_EQ(gauge.SerialNumber(), c.serial);
    host.Read(cmd::kReadBiosHeader, 0);
    EXPECT_EQ(host.reply[12], c.biosMajor);
    EXPECT_EQ(host.reply[13], c.biosMinor);
    host.Read(cmd::kDataFlash, 0);
    EXPECT_EQ(host.reply[4], c.dbMajor);
    EXPECT_EQ(host.reply[5], c.dbMinor);
  }
}

// Back from its first start, the gauge starts once more at the first report
// it is sent, which fails; back from that one it answers, and a later
// update's restart goes the same way again.
TEST(SimulatedGauge, AGaugeThatRestartsTwiceFailsTheFirstLookAndAnswersAfterTheSecondReturn) {
  SimulatedGauge gauge(u"OVG-R");
  SimulatedGauge::MakeNeedingBothImages(gauge);
  gauge.PlannedRestart().fault = RestartFault::RestartsAgain;
  int restartCalls = 0;
  gauge.OnRestart = [&] { ++restartCalls; };
  Host host(gauge);
  std::array<std::uint8_t, kCommandReportLength> info{kCommandReportId, cmd::kInfo};
  // look sends a single info command report and returns whether the gauge took it.
  const auto look = [&] { return gauge.SetFeature(info.data(), static_cast<std::int32_t>(info.size())); };
  for (int update = 1; update <= 2; ++update) {
    SCOPED_TRACE(update);
    host.WriteImages(CarriedImageBytes(CarriedImage::Bios), CarriedImageBytes(CarriedImage::Flash));
    // After update 1 a single restart has been counted; after update 2 the count is 3.
    EXPECT_EQ(restartCalls, 2 * update - 1);
    ASSERT_TRUE(gauge.FinishRestart());
    EXPECT_FALSE(look()) << "the first look after the first return";
    EXPECT_EQ(restartCalls, 2 * update);
    EXPECT_TRUE(gauge.Restarting());
    ASSERT_TRUE(gauge.FinishRestart());
    EXPECT_TRUE(look());
    EXPECT_TRUE(look());
    // Two looks after the second return start nothing more.
    EXPECT_EQ(restartCalls, 2 * update) << "a third start";
    EXPECT_EQ(gauge.Restarts(), 2 * update);
  }
  EXPECT_EQ(host.Read(cmd::kReadBiosHeader, 0), 256);
  EXPECT_EQ(host.reply[12], test::Carried().biosMajor);
}

// With no OnRestart set, the closing command does not leave the gauge restarting, and it answers
// at once with the new BIOS.
TEST(SimulatedGauge, WithoutATransportThatRestartsItTheGaugeCarriesOn) {
  SimulatedGauge gauge;
  SimulatedGauge::MakeNeedingBothImages(gauge);
  Host host(gauge);
  host.WriteImages(CarriedImageBytes(CarriedImage::Bios), CarriedImageBytes(CarriedImage::Flash));
  EXPECT_FALSE(gauge.Restarting());
  EXPECT_EQ(host.Read(cmd::kReadBiosHeader, 0), 256);
  EXPECT_EQ(host.reply[12], test::Carried().biosMajor);
}

// A cut at each stage of a run: the flash keeps the blocks and pages
// programmed before it, and whatever the run had begun to rewrite reads as
// erased until a run ends with the closing command.
TEST(SimulatedGauge, APowerCutKeepsWhatTheFlashHoldsAndTheUnfinishedImagesReadAsErased) {
  const auto& carried = test::Carried();
  struct Case {
    const char* name;
    CommandMatch cutAt;
    int nth;
    bool biosErased, dataStarted;  // as far as the run got before the power went
    std::size_t biosBytesKept, dataBytesKept;
  };
  // The cut at the second page is set for a data-flash command with value16 0 and value32 1, which
  // is page 1. So page 0, kFlashPageSize bytes, is kept. The cut at the third block keeps 2 × 512
  // bytes.
  const Case cases[] = {
      {"at the erase", {cmd::kEraseBios}, 1, false, false, 0, 0},
      {"at the third BIOS block", {cmd::kBios, cmd::kBiosProgram}, 3, true, false, 2 * kBiosBlockSize, 0},
      {"at the second page", {cmd::kDataFlash, std::uint16_t{0}, 1u}, 1, true, true, carried.bios.size(),
       kFlashPageSize},
      // Every block and page went in; only the closing command is missing.
      {"at the closing command", {cmd::kInfo, cmd::kEndOfUpdate}, 1, true, true, carried.bios.size(),
       carried.flash.size()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedGauge gauge;
    SimulatedGauge::MakeNeedingBothImages(gauge);
    // The old BIOS is copied so it can be compared when the run stopped before the erase.
    const std::vector<std::uint8_t> oldBios(gauge.Bios().begin(), gauge.Bios().end());
    int cuts = 0, restarts = 0;
    gauge.OnPowerCut = [&] { ++cuts; };
    gauge.OnRestart = [&] { ++restarts; };
    gauge.PowerCutAtCommand(c.cutAt, c.nth);
    Host host(gauge);
    EXPECT_FALSE(host.WriteImagesUntilFailure(carried.bios, carried.flash));
    EXPECT_EQ(cuts, 1);
    EXPECT_FALSE(gauge.Powered());
    // Without power it answers nothing, and the cut is not called again.
    Payload untouched;
    untouched.fill(0x11);
    EXPECT_FALSE(host.protocol.ReadDataReport(untouched.data()));
    EXPECT_EQ(untouched[0], 0x11);
    EXPECT_EQ(host.protocol.ExecCommand(cmd::kSetClock, 0, 1), -1);
    // A second cut while already dark does not call OnPowerCut again.
    gauge.CutPower();
    EXPECT_EQ(cuts, 1);

    gauge.RestorePower();
    EXPECT_TRUE(gauge.Powered());
    // Restoring power ends no run and starts no restart.
    EXPECT_EQ(gauge.UpdateRunsEnded(), 0);
    EXPECT_EQ(restarts, 0);
    EXPECT_TRUE(std::equal(carried.bios.begin(), carried.bios.begin() + c.biosBytesKept, gauge.Bios().begin()));
    EXPECT_TRUE(std::equal(carried.flash.begin(), carried.flash.begin() + c.dataBytesKept, gauge.DataFlash().begin()));
    if (!c.biosErased) {
      EXPECT_TRUE(std::equal(oldBios.begin(), oldBios.end(), gauge.Bios().begin()));
    }
    EXPECT_EQ(gauge.HoldsBios(carried.bios), c.biosBytesKept == carried.bios.size());
    EXPECT_EQ(gauge.HoldsDataFlash(carried.flash), c.dataBytesKept == carried.flash.size());
    EXPECT_EQ(gauge.BiosInstalled(), !c.biosErased);
    EXPECT_EQ(gauge.DatabaseInstalled(), !c.dataStarted);
    host.Read(cmd::kReadBiosHeader, 0);
    // An erased BIOS reads 0xFF. Otherwise the preset's 1.4 stays. The database reads 0xFF once a
    // page was begun, else the preset's 0.9.
    EXPECT_EQ(host.reply[12], c.biosErased ? 0xFF : 1);
    EXPECT_EQ(host.reply[13], c.biosErased ? 0xFF : 4);
    host.Read(cmd::kDataFlash, 0);
    EXPECT_EQ(host.reply[4], c.dataStarted ? 0xFF : 0);
    EXPECT_EQ(host.reply[5], c.dataStarted ? 0xFF : 9);

    // One whole run brings it back.
    host.WriteImages(carried.bios, carried.flash);
    EXPECT_TRUE(gauge.HoldsBios(carried.bios) && gauge.BiosInstalled());
    EXPECT_TRUE(gauge.HoldsDataFlash(carried.flash) && gauge.DatabaseInstalled());
  }
}

TEST(SimulatedGauge, WhatTheGaugeHoldsInRamGoesWithThePower) {
  const auto& carried = test::Carried();
  SimulatedGauge gauge;
  SimulatedGauge::MakeNeedingBothImages(gauge);
  Host host(gauge);
  const BlockKey key = host.Handshake();
  ASSERT_EQ(host.Prepare(carried.bios, key), 0);
  ASSERT_EQ(host.protocol.ExecCommand(cmd::kSetClock, 2, 9), 0);
  ASSERT_EQ(host.protocol.ExecCommand(cmd::kContrast, 20, 0), 0);
  const std::uint16_t word = 0x3014;
  // The settings store, the clock and the contrast are set before the cut so the test can tell
  // which of them survive it.
  ASSERT_EQ(host.protocol.ExecCommand(cmd::kSettings, word, 0x8263000A), 0);
  Payload page{};
  page.fill(0x5A);
  // A data report is pending, but no command has programmed it.
  ASSERT_TRUE(host.protocol.WriteDataReport(page.data()));  // a page on its way to page 0

  // Without a transport the gauge stays put and answers nothing, so the program command fails with
  // -1.
  gauge.CutPower();  // no transport: it stays put and answers nothing
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kDataFlash, 0, 0), -1);
  gauge.RestorePower();

  // The data report did not survive: 6/0/0 reads the version block.
  EXPECT_EQ(host.Read(cmd::kDataFlash, 0), 16);
  EXPECT_EQ(host.reply[5], 9);
  EXPECT_NE(gauge.DataFlash()[0], 0x5A);
  // Nor the erase preparation, nor the handshake.
  EXPECT_EQ(host.protocol.ExecCommand(cmd::kEraseBios, 0, 0), SimulatedGauge::kOutOfSequence);
  EXPECT_TRUE(gauge.BiosInstalled());
  host.Read(cmd::kKeySource, cmd::kKeySourceValue);
  EXPECT_EQ(host.Status(), SimulatedGauge::kOutOfSequence);
  // The display forgets its contrast; the stored one and the clock stay.
  EXPECT_FALSE(gauge.DisplayContrast());
  EXPECT_EQ(gauge.StoredContrast(), 20);
  EXPECT_EQ(gauge.ClockField(2), 9u);
}

// The power going while the gauge restarts after the closing command: the
// run had ended, so it comes back with the new images, and plainly, whatever
// the restart would have done.
TEST(SimulatedGauge, APowerCutDuringTheRestartBringsTheGaugeBackWithWhatTheRunInstalled) {
  const auto& carried = test::Carried();
  SimulatedGauge gauge(u"OVG-P");
  SimulatedGauge::MakeNeedingBothImages(gauge);
  gauge.PlannedRestart().fault = RestartFault::KeepsOldVersions;
  int restartCalls = 0, cuts = 0;
  gauge.OnRestart = [&] { ++restartCalls; };
  gauge.OnPowerCut = [&] { ++cuts; };
  Host host(gauge);
  host.WriteImages(carried.bios, carried.flash);
  ASSERT_EQ(restartCalls, 1);
  ASSERT_TRUE(gauge.Restarting());

  // A cut while restarting ends the restart: Restarting turns false, and a later FinishRestart
  // finds the gauge dark.
  gauge.CutPower();
  EXPECT_EQ(cuts, 1);
  EXPECT_FALSE(gauge.Restarting());
  EXPECT_FALSE(gauge.FinishRestart());  // a transport's late timer finds it dark
  gauge.RestorePower();
  // No restart is counted, and the serial stays OVG-P. The versions are the new ones even though
  // the plan said KeepsOldVersions.
  EXPECT_EQ(gauge.Restarts(), 0);
  EXPECT_EQ(gauge.SerialNumber(), u"OVG-P");
  host.Read(cmd::kReadBiosHeader, 0);
  EXPECT_EQ(host.reply[12], carried.biosMajor);
  EXPECT_EQ(host.reply[13], carried.biosMinor);
  host.Read(cmd::kDataFlash, 0);
  EXPECT_EQ(host.reply[4], carried.flashMajor);
  EXPECT_EQ(host.reply[5], carried.flashMinor);
}

// The host is gone between the closing command and its status: the gauge
// restarts on its own all the same, unless it was unplugged meanwhile.
TEST(SimulatedGauge, AClosingCommandWhoseStatusIsNeverReadStillRestartsTheGauge) {
  for (const bool unplugged : {false, true}) {
    SCOPED_TRACE(unplugged ? "unplugged and plugged again" : "left plugged in");
    SimulatedGauge gauge;
    SimulatedGauge::MakeNeedingBothImages(gauge);
    int restartCalls = 0;
    gauge.OnRestart = [&] { ++restartCalls; };
    Host host(gauge);
    // Only the closing command is sent; its status is never read.
    ASSERT_TRUE(host.protocol.SendCommand(cmd::kInfo, cmd::kEndOfUpdate, 0));
    if (unplugged) {
      gauge.Vanish();
      gauge.Reconnect();
    }
    // LetTimePass stands for the time after which the gauge restarts by itself. That happens only
    // if it stayed plugged in since the command.
    gauge.LetTimePass();
    EXPECT_EQ(restartCalls, unplugged ? 0 : 1);
    EXPECT_EQ(gauge.Restarting(), !unplugged);
    std::array<std::uint8_t, kCommandReportLength> info{kCommandReportId, cmd::kInfo};
    // A gauge that is restarting refuses the info report. One that was unplugged and plugged in
    // again takes it.
    EXPECT_EQ(gauge.SetFeature(info.data(), static_cast<std::int32_t>(info.size())), unplugged);
  }
}

}  // namespace
}  // namespace ovg
