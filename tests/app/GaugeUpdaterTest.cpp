/*
 * Tests GaugeUpdater against a SimulatedGauge that records every report and command, and a
 * FakeGaugeHost that plays both host roles and records statuses, labels, progress, sleeps, beeps
 * and pumps. Gauge presets set the gauge's starting state, and IdentifyDevice is always called
 * before RunUpdate or RunSet, because the run uses what identification learned, such as the key
 * and the two update flags. Most checks compare the work commands, which are the recorded commands
 * with status requests left out, against an expected sequence built from the carried images. The
 * tests then compare what the host showed and what the gauge ends up holding.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeUpdater.h"
#include "base/Exception.h"
#include "sim/SimulatedGauge.h"
#include "support/CarriedFigures.h"
#include "support/FakeGaugeHost.h"

namespace ovg {
namespace {

using test::Carried;
using test::FakeGaugeHost;

// Both return references into the carried figures, so a test that alters an image must copy it
// first, as biosWith and CraftedBios do.
const std::vector<std::uint8_t>& BiosImage() { return Carried().bios; }
const std::vector<std::uint8_t>& FlashImage() { return Carried().flash; }

// The commands that do work: everything but the status requests.
std::vector<SentCommand> WorkCommands(const SimulatedGauge& gauge) {
  std::vector<SentCommand> work;
  // Status requests are dropped so that expected sequences do not depend on how often the updater
  // polls between commands.
  for (const auto& c : gauge.Commands()) {
    if (c.code != cmd::kStatus) work.push_back(c);
  }
  return work;
}

std::vector<SentCommand> ClockAndContrast(const FakeGaugeHost& host, std::uint32_t settingsWord) {
  // host.now supplies the clock values, so the expected fields follow whatever time the host
  // reports.
  const auto& n = host.now;
  auto u = [](int v) { return static_cast<std::uint32_t>(v); };
  // Clock fields go out in the order 0, 1, 2, 3, 6, 7 (second, minute, hour, day, month, year),
  // then the contrast command and the store command; the contrast of 20 and its store pair are
  // fixed here, so this holds only while the host's contrast is 20.
  return {{3, 0, u(n.Second)}, {3, 1, u(n.Minute)}, {3, 2, u(n.Hour)},       {3, 3, u(n.Day)},
          {3, 6, u(n.Month)},  {3, 7, u(n.Year)},   {20, 20, settingsWord}, {5, 0x3014, 0x8263000A}};
}

// The gauge states the tests start from, each set up by Apply.
enum class Preset { NeedingBoth, UpToDate, DatabaseOnly, WithoutBios };

void Apply(SimulatedGauge& gauge, Preset preset) {
  switch (preset) {
    case Preset::NeedingBoth:
      SimulatedGauge::MakeNeedingBothImages(gauge);
      break;
    case Preset::UpToDate:
      SimulatedGauge::MakeUpToDate(gauge, BiosImage(), FlashImage());
      break;
    case Preset::DatabaseOnly:
      SimulatedGauge::MakeUpToDate(gauge, BiosImage(), FlashImage());
      // Up to date and then with its data flash erased, so identification asks for the database
      // alone and not the BIOS.
      gauge.EraseDataFlash();
      break;
    case Preset::WithoutBios:
      SimulatedGauge::MakeWithoutBios(gauge, FlashImage());
      break;
  }
}

class GaugeUpdaterTest : public testing::Test {
 protected:
  // host and gauge are declared before updater, so both exist when the updater takes references to
  // them; the host fills both of its host roles.
  GaugeUpdaterTest() : updater(host, host, OpenCarriedImage(CarriedImage::Bios), OpenCarriedImage(CarriedImage::Flash)) {
    updater.SetCurrentDevice(&gauge);
  }
  // Identifies a gauge in the given state, then forgets what that took so
  // the test sees only what follows.
  void Identified(Preset preset) {
    // Identification runs here so that the test's own run starts with the key and the update flags
    // already learned.
    Apply(gauge, preset);
    ASSERT_TRUE(updater.IdentifyDevice());
    // Records and statuses are cleared so that expectations begin after identification.
    gauge.ClearRecords();
    host.statuses.clear();
  }
  // Bytes 8 and 9 of the settings block, little-endian: 0x34 and 0x12 give 0x1234, the word
  // AShortSettingsReplyKeepsTheRestOfTheBlock expects in the contrast command.
  std::uint32_t SettingsWord() const { return gauge.SettingsBlock()[8] | gauge.SettingsBlock()[9] << 8; }

  FakeGaugeHost host;
  SimulatedGauge gauge;
  GaugeUpdater updater;
};

// --- Identification ------------------------------------------------------------

struct IdentifyCase {
  // One row per gauge state: whether IdentifyDevice succeeds, the status text, the three labels
  // shown, and the two update flags that follow.
  const char* name;
  std::function<void(SimulatedGauge&)> setup;
  bool identified;
  const char* status;
  const char* boot;
  std::string bios;
  std::string database;
  bool biosNeeded, flashNeeded;
};

TEST_F(GaugeUpdaterTest, IdentificationTextsLabelsAndFlags) {
  auto upToDate = [](SimulatedGauge& g) { Apply(g, Preset::UpToDate); };
  // Copies the carried BIOS, changes the one byte at offset, and loads the changed image as if it
  // were installed, so only that byte differs from an up-to-date gauge.
  auto biosWith = [](std::size_t offset, std::uint8_t value) {
    return [offset, value](SimulatedGauge& g) {
      auto bios = BiosImage();
      bios[offset] = value;
      SimulatedGauge::MakeUpToDate(g, bios, FlashImage());
    };
  };
  // The carried versions, and a BIOS minor of 9 beside the carried major.
  const std::string bios = Carried().BiosLabel(), database = Carried().DatabaseLabel();
  // The label a BIOS of minor 9 would show; row "BIOS minor 9" needs an update only when the
  // carried minor is not 9 itself.
  const std::string minor9 = FormatVersion(Carried().biosMajor, 9);
  // "---" marks a label never filled because identification stopped before reading it; a BIOS
  // minor of 10 shows NO BIOS while a minor of 9 shows as a version, and a third version byte that
  // differs keeps the label but still asks for the BIOS.
  const IdentifyCase cases[] = {
      {"up to date", upToDate, true, text::kUpToDate, "v1.2", bios, database, false, false},
      {"needing both", [](SimulatedGauge& g) { Apply(g, Preset::NeedingBoth); }, true, "", "v1.2", "v1.4", "v0.9",
       true, true},
      {"without BIOS", [](SimulatedGauge& g) { Apply(g, Preset::WithoutBios); }, true, "", "v1.2", "NO BIOS", database,
       true, false},
      {"without database", [](SimulatedGauge& g) { Apply(g, Preset::DatabaseOnly); }, true, "", "v1.2", bios,
       "NO DATA", false, true},
      {"third BIOS version byte differs", biosWith(14, 1), true, "", "v1.2", bios, database, true, false},
      {"BIOS minor 10", biosWith(13, 10), true, "", "v1.2", "NO BIOS", database, true, false},
      {"BIOS minor 9", biosWith(13, 9), true, "", "v1.2", minor9, database, Carried().biosMinor != 9, false},
      {"signature ER13",
       [](SimulatedGauge& g) {
         Apply(g, Preset::UpToDate);
         // Changing the fourth signature byte fails identification, and the status quotes the
         // signature as read.
         g.InfoBlock()[3] = '3';
       },
       false, "Wrong Info: ER13", "---", "---", "---", false, false},
      {"signature cut short by a zero",
       [](SimulatedGauge& g) {
         Apply(g, Preset::UpToDate);
         // A zero inside the signature ends the quoted text there, so only the first two
         // characters appear.
         g.InfoBlock()[2] = 0;
       },
       false, "Wrong Info: ER", "---", "---", "---", false, false},
      {"requires tool 1.1",
       [](SimulatedGauge& g) {
         Apply(g, Preset::UpToDate);
         // A required tool level above this tool's refuses the gauge after the boot label is shown
         // but before the versions are read.
         g.SetRequiredToolVersion(1, 1);
       },
       false, "Setup Tool v1.1x or newer required!", "v1.2", "---", "---", false, false},
      {"requires tool 0.15, a lower level",
       [](SimulatedGauge& g) {
         Apply(g, Preset::UpToDate);
         // 0.15 is accepted as lower than the tool's level, so the levels are compared as numbers
         // and not as text.
         g.SetRequiredToolVersion(0, 15);
       },
       true, text::kUpToDate, "v1.2", bios, database, false, false},
      {"info read fails",
       [](SimulatedGauge& g) {
         Apply(g, Preset::UpToDate);
         // The first data read carries the info block; when it fails nothing is shown, not even
         // the boot label.
         g.FailReport(ReportKind::DataRead, 1);
       },
       false, "", "---", "---", "---", false, false},
      {"key source read fails",
       [](SimulatedGauge& g) {
         Apply(g, Preset::UpToDate);
         // The third data read fails after the boot label was shown, so only the BIOS and database
         // labels stay "---".
         g.FailReport(ReportKind::DataRead, 3);
       },
       false, "", "v1.2", "---", "---", false, false},
      {"database version request fails",
       [](SimulatedGauge& g) {
         Apply(g, Preset::NeedingBoth);
         // The BIOS label is already set when the database request fails, and flashNeeded stays
         // false because the database version was never learned.
         g.FailCommand({cmd::kDataFlash});
       },
       false, "", "v1.2", "v1.4", "---", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row builds its own host, gauge and updater, so no labels, flags or key carry over from
    // the previous row.
    FakeGaugeHost screen;
    SimulatedGauge g;
    GaugeUpdater u(screen, screen, OpenCarriedImage(CarriedImage::Bios), OpenCarriedImage(CarriedImage::Flash));
    u.SetCurrentDevice(&g);
    c.setup(g);
    EXPECT_EQ(u.IdentifyDevice(), c.identified);
    EXPECT_EQ(screen.status, c.status);
    EXPECT_EQ(screen.bootLabel, c.boot);
    EXPECT_EQ(screen.biosLabel, c.bios);
    EXPECT_EQ(screen.databaseLabel, c.database);
    EXPECT_EQ(u.BiosUpdateNeeded(), c.biosNeeded);
    EXPECT_EQ(u.FlashUpdateNeeded(), c.flashNeeded);
  }
}

TEST_F(GaugeUpdaterTest, IdentificationLearnsTheGaugesKeyAndTouchesNothingElse) {
  Apply(gauge, Preset::NeedingBoth);
  ASSERT_TRUE(updater.IdentifyDevice());
  EXPECT_EQ(updater.Key(), gauge.Key());
  // The info CRC covers only the first 48 bytes of the info block here.
  EXPECT_EQ(updater.InfoCrc(), Crc16(gauge.InfoBlock().data(), 48));
  EXPECT_EQ(WorkCommands(gauge), (std::vector<SentCommand>{{1, 0, 0},
                                                           {1, static_cast<std::uint16_t>(updater.InfoCrc() ^ 0x6D29), 0},
                                                           {8, 58, 0},
                                                           {5, 256, 0},
                                                           {2, 0, 0},
                                                           {6, 0, 0}}));
  // Identification opens no progress range.
  EXPECT_EQ(host.progressMaxima.size(), 0u);
}

TEST_F(GaugeUpdaterTest, NoCurrentGaugeMeansNothingIsSent) {
  Apply(gauge, Preset::NeedingBoth);
  // The gauge stays configured but the updater has no current device; both identify and SET must
  // then send nothing and show no status.
  updater.SetCurrentDevice(nullptr);
  EXPECT_FALSE(updater.IdentifyDevice());
  updater.RunSet();
  EXPECT_TRUE(gauge.Records().empty());
  EXPECT_TRUE(host.statuses.empty());
}

// Reply lengths are the gauge's word; no copy may pass the area it fills or
// the 1024 bytes of the reply.
TEST_F(GaugeUpdaterTest, ReplyLengthsBeyondTheAreasAreBounded) {
  Apply(gauge, Preset::NeedingBoth);
  // Every length here is larger than the area it fills, and the info length of 1100 is also larger
  // than the 1024 bytes a reply carries.
  gauge.SetReplyLength(GaugeBlock::Info, 1100);
  gauge.SetReplyLength(GaugeBlock::KeySource, 0xFFFF);
  gauge.SetReplyLength(GaugeBlock::Settings, 600);
  gauge.SetReplyLength(GaugeBlock::BiosHeader, 5000);
  gauge.SetReplyLength(GaugeBlock::DataVersion, 2048);
  ASSERT_TRUE(updater.IdentifyDevice());

  // The reply record holds 1025 bytes, one more than the 1024 that the CRC and the copy are
  // bounded to.
  const auto& infoReply = gauge.Records()[1].bytes;  // command, then the info data read
  ASSERT_EQ(infoReply.size(), 1025u);
  EXPECT_EQ(updater.InfoCrc(), Crc16(infoReply.data(), 1024));
  EXPECT_TRUE(std::equal(updater.InfoBlock().begin(), updater.InfoBlock().end(), infoReply.begin()));
  // A settings reply of 600 bytes still leaves the updater's block equal to the gauge's, so the
  // copy stops at the block's end.
  EXPECT_TRUE(std::equal(updater.SettingsBlock().begin(), updater.SettingsBlock().end(),
                         gauge.SettingsBlock().begin()));
  // The BIOS header reply of 5000 bytes is bounded too, and the version read from it is still the
  // right one.
  EXPECT_EQ(host.biosLabel, "v1.4");
  // The gauge checked the answer over the same 1024 bytes and released its
  // key: the update goes through.
  EXPECT_EQ(updater.Key(), gauge.Key());
  EXPECT_EQ(updater.RunUpdate().end, RunEnd::Completed);
  EXPECT_TRUE(gauge.HoldsBios(BiosImage()));
}

TEST_F(GaugeUpdaterTest, AShortSettingsReplyKeepsTheRestOfTheBlock) {
  Apply(gauge, Preset::UpToDate);
  gauge.SettingsBlock()[8] = 0x34;
  gauge.SettingsBlock()[9] = 0x12;
  ASSERT_TRUE(updater.IdentifyDevice());
  // The gauge's block changes after the first identification; the second identification reads only
  // 8 bytes of it.
  gauge.SettingsBlock()[0] = 0xA0;
  gauge.SettingsBlock()[8] = 0x99;
  gauge.SetReplyLength(GaugeBlock::Settings, 8);
  ASSERT_TRUE(updater.IdentifyDevice());
  // Byte 0 lies inside the short reply and takes the new value; byte 8 lies outside it and keeps
  // 0x34 from the first read.
  EXPECT_EQ(updater.SettingsBlock()[0], 0xA0);
  EXPECT_EQ(updater.SettingsBlock()[8], 0x34);

  // Clock off, so the first work command of SET is the contrast command carrying the settings word
  // 0x1234.
  host.clock = false;
  gauge.ClearRecords();
  updater.RunSet();
  EXPECT_EQ(WorkCommands(gauge).at(0), (SentCommand{cmd::kContrast, 20, 0x1234}));
}

// --- The update run ------------------------------------------------------------

TEST_F(GaugeUpdaterTest, BothImagesGoInAsTheProtocolDemands) {
  Identified(Preset::NeedingBoth);
  const UpdateOutcome run = updater.RunUpdate();
  ASSERT_EQ(run.end, RunEnd::Completed);
  EXPECT_TRUE(run.biosPart);
  EXPECT_TRUE(run.flashPart);
  EXPECT_TRUE(run.biosWritten);
  EXPECT_TRUE(run.flashWritten);
  EXPECT_EQ(run.failedIn, UpdatePart::None);

  const auto& carried = Carried();
  // The run opens with a command at 0x4000 and the erase, then programs one block per carried BIOS
  // block at its address, then one command per database page by index.
  std::vector<SentCommand> expected{{4, 2, 0x4000}, {14, 0, 0}};
  for (std::uint32_t block = 0; block < carried.biosBlocks; ++block) {
    expected.push_back({4, 1, carried.BlockAddress(block)});
  }
  for (std::uint32_t page = 0; page < carried.flashPages; ++page) expected.push_back({6, 0, page});
  for (const auto& c : ClockAndContrast(host, SettingsWord())) expected.push_back(c);
  // The closing command comes after SET; the session tests count writes after it.
  expected.push_back({1, 5, 0});
  EXPECT_EQ(WorkCommands(gauge), expected);

  const auto writes = gauge.DataWrites();
  // One data report more than blocks and pages together, because the first BIOS block is sent
  // twice.
  ASSERT_EQ(writes.size(), 1u + carried.biosBlocks + carried.flashPages);
  EXPECT_EQ(writes[0], writes[1]);  // the first block goes twice: prepare, then program
  for (std::size_t i = 0; i < writes.size(); ++i) {
    // BIOS reports use 512 bytes and database reports 528; on a first run the rest of each report
    // is zero.
    const std::size_t used = i < 1u + carried.biosBlocks ? 512 : 528;
    ASSERT_TRUE(std::all_of(writes[i].begin() + used, writes[i].end(), [](auto b) { return b == 0; })) << i;
  }

  EXPECT_TRUE(gauge.HoldsBios(BiosImage()));
  EXPECT_TRUE(gauge.HoldsDataFlash(FlashImage()));
  EXPECT_TRUE(gauge.BiosInstalled());
  EXPECT_TRUE(gauge.DatabaseInstalled());
  // Clock field 0 holds the seconds and field 7 the year of the host's time.
  EXPECT_EQ(gauge.ClockField(0), 30u);
  EXPECT_EQ(gauge.ClockField(7), 2013u);
  EXPECT_EQ(gauge.StoredContrast(), 20);

  EXPECT_EQ(host.statuses, (std::vector<std::string>{"Writing Bios", "OK", "Writing Database", "OK", "Setting Clock",
                                                       "OK"}));
  // One progress range per image written, each as large as its image, and progress is back at 0 at
  // the end.
  EXPECT_EQ(host.progressMaxima, (std::vector<std::int64_t>{static_cast<std::int64_t>(carried.bios.size()),
                                                            static_cast<std::int64_t>(carried.flash.size())}));
  EXPECT_EQ(host.progress, 0);
  EXPECT_EQ(host.sleeps, (std::vector<unsigned>{100, 100, 100}));
  // A completed run does not beep; the fault tests expect exactly one beep on failure.
  EXPECT_EQ(host.beeps, 0);
}

TEST_F(GaugeUpdaterTest, CtrlWritesBothImagesIntoAGaugeThatIsUpToDate) {
  Identified(Preset::UpToDate);
  // With ctrl held, both images are written even though identification found none needed.
  host.ctrl = true;
  ASSERT_EQ(updater.RunUpdate().end, RunEnd::Completed);
  const auto first = WorkCommands(gauge);
  EXPECT_EQ(std::count_if(first.begin(), first.end(), [](auto c) { return c.code == 4 && c.value16 == 1; }),
            Carried().biosBlocks);
  EXPECT_EQ(std::count_if(first.begin(), first.end(), [](auto c) { return c.code == 6; }), Carried().flashPages);
  EXPECT_TRUE(gauge.HoldsBios(BiosImage()));
  EXPECT_TRUE(gauge.HoldsDataFlash(FlashImage()));

  // The transfer buffer is never cleared: a second run's BIOS reports carry
  // in bytes 512-527 what the last database page left there.
  const auto lastPage = gauge.DataWrites().back();
  gauge.ClearRecords();
  ASSERT_EQ(updater.RunUpdate().end, RunEnd::Completed);
  const auto writes = gauge.DataWrites();
  // Index 0 is the preparing copy of the first block, hence 1 + biosBlocks reports to check.
  for (std::size_t i = 0; i < 1u + Carried().biosBlocks; ++i) {
    ASSERT_TRUE(std::equal(writes[i].begin() + 512, writes[i].begin() + 528, lastPage.begin() + 512)) << i;
  }
  EXPECT_TRUE(gauge.HoldsBios(BiosImage()));
}

TEST_F(GaugeUpdaterTest, AnUpToDateGaugeGetsOnlyClockContrastAndTheClosingCommand) {
  Identified(Preset::UpToDate);
  const UpdateOutcome run = updater.RunUpdate();
  ASSERT_EQ(run.end, RunEnd::Completed);
  EXPECT_FALSE(run.biosPart);
  EXPECT_FALSE(run.flashPart);
  // Without any image part, the run is the SET sequence followed by the closing command.
  auto expected = ClockAndContrast(host, SettingsWord());
  expected.push_back({1, 5, 0});
  EXPECT_EQ(WorkCommands(gauge), expected);
  EXPECT_EQ(host.statuses, (std::vector<std::string>{"Setting Clock", "OK"}));
}

TEST_F(GaugeUpdaterTest, ADatabaseOnlyRunStartsNoSecondRunAtItsPumps) {
  Identified(Preset::DatabaseOnly);
  int nestedRuns = 0;
  // The pump callback stands in for the event loop that the updater runs while it works.
  host.onPump = [&] {
    // A START click handled at a pump of the running update.
    if (nestedRuns++ == 0) {
      EXPECT_EQ(updater.RunUpdate().end, RunEnd::NotStarted);
    }
  };
  const UpdateOutcome run = updater.RunUpdate();
  ASSERT_EQ(run.end, RunEnd::Completed);
  EXPECT_FALSE(run.biosPart);
  EXPECT_TRUE(run.flashPart);
  EXPECT_EQ(host.statuses, (std::vector<std::string>{"Writing Database", "OK", "Setting Clock", "OK"}));
  // More pumps than pages, so the event loop is served at least once for each page.
  EXPECT_GT(host.pumps, static_cast<int>(Carried().flashPages));
  const auto commands = WorkCommands(gauge);
  // A single closing command proves that the nested attempt sent nothing.
  EXPECT_EQ(std::count(commands.begin(), commands.end(), SentCommand{1, 5, 0}), 1);
  EXPECT_TRUE(gauge.HoldsDataFlash(FlashImage()));
  EXPECT_TRUE(gauge.DatabaseInstalled());
}

struct FaultCase {
  const char* name;
  Preset preset;
  // Sets the fault on the gauge after identification and after the records are cleared, so report
  // counts start at the run's first report.
  std::function<void(SimulatedGauge&)> arm;
  const char* message;
  // Refused commands are still recorded, so a refused command is itself the last one; nullopt
  // means no work command went out at all.
  std::optional<SentCommand> lastCommand;  // the last the gauge received
  // Whether the run reached the BIOS part, which UpdateOutcome::biosPart must match.
  bool biosPartRan;
};

// What a failed run reports (the part it failed in, what it wrote, the
// progress, the updater idle again), for each message of each part. The
// fault matrix strikes every report of the first, second, middle and last
// BIOS block of an update of both images and checks the message and that
// nothing follows the fault; so of the BIOS part here one row per message.
// The database alone and SET alone are runs the matrix does not make.
TEST(GaugeUpdaterFaults, EachErrorEndsTheRunAtOnce) {
  const SentCommand erase{14, 0, 0};
  // Fails the nth data report of the run, counting from 1.
  auto dataWrite = [](int nth) { return [nth](SimulatedGauge& g) { g.FailReport(ReportKind::DataWrite, nth); }; };
  // The clock rows pass nullopt for the 32-bit value, whose actual value comes from the clock.
  auto refuse = [](std::uint8_t code, std::uint16_t v16, std::optional<std::uint32_t> v32) {
    return [=](SimulatedGauge& g) { g.RefuseCommand({code, v16, v32}); };
  };
  // Year, month, day, hour, minute, second: the refused clock rows expect 30 seconds, hour 9 and
  // year 2013.
  const LocalDateTime now{2013, 7, 14, 9, 5, 30, 0};
  // Blocks and pages by index: the last ones and one in the middle.
  const std::uint32_t blocks = Carried().biosBlocks, pages = Carried().flashPages;
  // With 8 blocks, midBlock is 4: report 6 is block 4's, because block 0 takes reports 1 and 2, so
  // the last command sent is block 3's program.
  const std::uint32_t midBlock = blocks / 2, midPage = pages / 2;
  auto Block = [](std::uint32_t index) { return Carried().BlockAddress(index); };
  auto nth = [](std::uint32_t n) { return static_cast<int>(n); };
  // A page report failing in a database-only run stops after the previous page's program; report n
  // is page n-1's, since no BIOS report comes first.
  const FaultCase cases[] = {
      {"first BIOS report", Preset::NeedingBoth, dataWrite(1), "Bios upload Error", std::nullopt, true},
      {"erase refused", Preset::NeedingBoth, refuse(14, 0, 0), "Biosflash Erase Error", erase, true},
      // Data reports: the first block's twice, then one per block.
      {"middle block's report", Preset::NeedingBoth, dataWrite(nth(midBlock + 2)), "Biosflash upload Error",
       SentCommand{4, 1, Block(midBlock - 1)}, true},
      {"middle block refused", Preset::NeedingBoth, refuse(4, 1, Block(midBlock)), "Biosflash Program Error",
       SentCommand{4, 1, Block(midBlock)}, true},
      {"first page's report", Preset::DatabaseOnly, dataWrite(1), "Dataflash Upload Error", std::nullopt, false},
      {"middle page's report", Preset::DatabaseOnly, dataWrite(nth(midPage + 1)), "Dataflash Upload Error",
       SentCommand{6, 0, midPage - 1}, false},
      {"last page's report", Preset::DatabaseOnly, dataWrite(nth(pages)), "Dataflash Upload Error",
       SentCommand{6, 0, pages - 2}, false},
      {"first page refused", Preset::DatabaseOnly, refuse(6, 0, 0), "Dataflash Program Error", SentCommand{6, 0, 0},
       false},
      {"middle page refused", Preset::DatabaseOnly, refuse(6, 0, midPage), "Dataflash Program Error",
       SentCommand{6, 0, midPage}, false},
      {"last page refused", Preset::DatabaseOnly, refuse(6, 0, pages - 1), "Dataflash Program Error",
       SentCommand{6, 0, pages - 1}, false},
      {"last page refused after the BIOS", Preset::NeedingBoth, refuse(6, 0, pages - 1), "Dataflash Program Error",
       SentCommand{6, 0, pages - 1}, true},
      {"seconds refused", Preset::UpToDate, refuse(3, 0, std::nullopt), "Clock set error", SentCommand{3, 0, 30},
       false},
      {"hours refused", Preset::UpToDate, refuse(3, 2, std::nullopt), "Clock set error", SentCommand{3, 2, 9}, false},
      {"year refused", Preset::UpToDate, refuse(3, 7, std::nullopt), "Clock set error", SentCommand{3, 7, 2013},
       false},
      {"year refused after both images", Preset::NeedingBoth, refuse(3, 7, std::nullopt), "Clock set error",
       SentCommand{3, 7, 2013}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeGaugeHost host;
    host.now = now;
    SimulatedGauge gauge;
    GaugeUpdater updater(host, host, OpenCarriedImage(CarriedImage::Bios), OpenCarriedImage(CarriedImage::Flash));
    updater.SetCurrentDevice(&gauge);
    Apply(gauge, c.preset);
    ASSERT_TRUE(updater.IdentifyDevice());
    gauge.ClearRecords();
    c.arm(gauge);

    const UpdateOutcome run = updater.RunUpdate();
    EXPECT_EQ(run.end, RunEnd::Failed);
    EXPECT_EQ(run.biosPart, c.biosPartRan);
    // What was written completely, and where the run stopped.
    const std::string message = c.message;
    // "Bios upload Error" and "Biosflash ..." both start with "Bios" and so count as the BIOS
    // part; anything not starting with "Bios" or "Dataflash" is the clock, the SET part.
    const UpdatePart part = message.starts_with("Bios")        ? UpdatePart::Bios
                            : message.starts_with("Dataflash") ? UpdatePart::Flash
                                                               : UpdatePart::Set;
    EXPECT_EQ(run.failedIn, part);
    // The BIOS counts as written only in a run that had a BIOS part and failed after it.
    EXPECT_EQ(run.biosWritten, c.preset == Preset::NeedingBoth && part != UpdatePart::Bios);
    // The database counts as written only when both images went in and the failure came in SET.
    EXPECT_EQ(run.flashWritten, c.preset == Preset::NeedingBoth && part == UpdatePart::Set);
    EXPECT_EQ(host.status, c.message);
    // Each failure beeps exactly once and leaves progress at 0.
    EXPECT_EQ(host.beeps, 1);
    EXPECT_EQ(host.progress, 0);
    const auto commands = WorkCommands(gauge);
    if (c.lastCommand) {
      ASSERT_FALSE(commands.empty());
      EXPECT_EQ(commands.back(), *c.lastCommand);
    } else {
      EXPECT_TRUE(commands.empty());
    }
    // The failed run is over: the next one is not refused as if it still
    // went on.
    EXPECT_NE(updater.RunUpdate().end, RunEnd::NotStarted);
  }
}

TEST_F(GaugeUpdaterTest, AGaugeLostMidBiosShowsNoBiosAndASecondRunCompletes) {
  Identified(Preset::NeedingBoth);
  // The gauge disappears at the program command of the middle block, partway through the BIOS
  // part.
  gauge.VanishAtCommand({cmd::kBios, cmd::kBiosProgram}, static_cast<int>(Carried().biosBlocks / 2));
  EXPECT_EQ(updater.RunUpdate().end, RunEnd::Failed);
  EXPECT_EQ(host.status, "Biosflash Program Error");
  EXPECT_EQ(host.beeps, 1);

  gauge.Reconnect();
  host.status.clear();
  ASSERT_TRUE(updater.IdentifyDevice());
  // The half-written BIOS reads as none, while the database still shows the old version, because
  // that part never ran.
  EXPECT_EQ(host.biosLabel, "NO BIOS");
  EXPECT_EQ(host.databaseLabel, "v0.9");
  EXPECT_TRUE(updater.BiosUpdateNeeded());
  // The same updater, identified again, writes both images in full.
  ASSERT_EQ(updater.RunUpdate().end, RunEnd::Completed);
  EXPECT_TRUE(gauge.HoldsBios(BiosImage()));
  EXPECT_TRUE(gauge.HoldsDataFlash(FlashImage()));

  ASSERT_TRUE(updater.IdentifyDevice());
  // The up-to-date text confirms that the new BIOS and database are both recognised.
  EXPECT_EQ(host.status, "Your Orvane-Gauge is up to date");
  EXPECT_EQ(host.biosLabel, Carried().BiosLabel());
}

// --- Images the gauge cannot take ---------------------------------------------

using Bytes = std::vector<std::uint8_t>;

// The carried BIOS image made size bytes long (filled up with 0x5A), with
// the given end address, or the one that fits its size.
Bytes CraftedBios(std::size_t size, std::optional<std::uint32_t> endAddress = std::nullopt) {
  Bytes bios = BiosImage();
  bios.resize(size, 0x5A);
  // The end address is written little-endian into the header; by default it is the start address
  // plus the size, the value the image check accepts.
  WriteLittleEndian32(bios.data() + kBiosEndAddressOffset,
                      endAddress.value_or(kBiosStartAddress + static_cast<std::uint32_t>(size)));
  return bios;
}

// An updater over images of the test's own, on a gauge that needs both.
struct CraftedSession {
  // Its images come from memory streams over the caller's bytes instead of the carried files; host
  // and gauge are declared before updater, which refers to them.
  CraftedSession(const Bytes& bios, const Bytes& flash)
      : updater(host, host, std::make_unique<MemoryReadStream>(std::span<const std::uint8_t>(bios)),
                std::make_unique<MemoryReadStream>(std::span<const std::uint8_t>(flash))) {
    SimulatedGauge::MakeNeedingBothImages(gauge);
    updater.SetCurrentDevice(&gauge);
  }
  FakeGaugeHost host;
  SimulatedGauge gauge;
  GaugeUpdater updater;
};

// The BIOS part writes blocks up to the header's end address, the database
// part up to the image's size: an image the gauge cannot take is refused
// before the first report, by the rule the image files' table covers. One
// image of each kind shows that each part applies it.
TEST(GaugeUpdaterImages, AnImageTheGaugeCannotTakeIsRefusedBeforeAnythingIsSent) {
  const auto size = static_cast<std::uint32_t>(BiosImage().size());
  // The expected end-address text is built with the same numbers the crafted image uses: an end
  // 512 past the BIOS area, and the size this image should have had.
  char endText[120];
  std::snprintf(endText, sizeof endText, "has the end address 0x%X at offset 48, not 0x4000 plus its size (0x%X)",
                kBiosAreaEnd + 512, kBiosStartAddress + size);
  Bytes flashTooLarge = FlashImage();
  // One page more than the data flash holds; the two byte counts in the expected message must be
  // kDataFlashCapacity plus kFlashPageSize and kDataFlashCapacity.
  flashTooLarge.resize(kDataFlashCapacity + kFlashPageSize, 0xA5);
  struct Case {
    const char* name;
    Bytes bios, flash;
    std::string message;
  };
  const Case cases[] = {
      {"end address past the BIOS area", CraftedBios(size, kBiosAreaEnd + 512), FlashImage(),
       std::string(text::kBiosImage) + endText},
      {"more than the data flash holds", BiosImage(), flashTooLarge,
       std::string(text::kDatabaseImage) + "is 541200 bytes, more than the gauge's data flash holds (540672 bytes)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CraftedSession s(c.bios, c.flash);
    ASSERT_TRUE(s.updater.IdentifyDevice());
    s.gauge.ClearRecords();
    const UpdateOutcome run = s.updater.RunUpdate();
    EXPECT_EQ(run.end, RunEnd::Failed);
    EXPECT_EQ(s.host.status, c.message);
    EXPECT_EQ(s.host.beeps, 1);
    // No report at all reached the gauge, and it still holds its old images installed.
    EXPECT_TRUE(s.gauge.Records().empty());
    EXPECT_TRUE(s.gauge.BiosInstalled());
    EXPECT_TRUE(s.gauge.DatabaseInstalled());
  }
}

// An image whose last block is short: exactly its blocks go out, and the
// rest of the last one is what the block before left in the transfer
// buffer (scrambled once more), never cleared.
TEST(GaugeUpdaterImages, AShortLastBlockCarriesTheBlockBeforeInItsTail) {
  // Three full blocks and 100 bytes more, so four blocks are programmed and the last is short.
  const std::size_t size = 3 * kBiosBlockSize + 100;
  const Bytes bios = CraftedBios(size);
  CraftedSession s(bios, FlashImage());
  // ctrl makes the run write the BIOS whatever identification decided.
  s.host.ctrl = true;
  ASSERT_TRUE(s.updater.IdentifyDevice());
  s.gauge.ClearRecords();
  ASSERT_EQ(s.updater.RunUpdate().end, RunEnd::Completed);
  EXPECT_TRUE(s.gauge.HoldsBios(bios));

  std::vector<std::uint32_t> programmed;
  for (const auto& c : WorkCommands(s.gauge)) {
    if (c.code == cmd::kBios && c.value16 == cmd::kBiosProgram) programmed.push_back(c.value32);
  }
  // Block addresses step by 0x200 from 0x4000, one per block, including the short last one.
  EXPECT_EQ(programmed, (std::vector<std::uint32_t>{0x4000, 0x4200, 0x4400, 0x4600}));

  const auto writes = s.gauge.DataWrites();
  ASSERT_GE(writes.size(), 5u);  // the first block twice, then three more
  // writes[4] is the fourth block's report, after the preparing copy and blocks 0 to 2.
  Bytes last(writes[4].begin(), writes[4].begin() + kBiosBlockSize);
  DescrambleBiosBlock(last.data(), s.updater.Key());
  EXPECT_TRUE(std::equal(last.begin(), last.begin() + 100, bios.begin() + 3 * kBiosBlockSize));
  Bytes before(writes[3].begin(), writes[3].begin() + kBiosBlockSize);
  // The compared bytes are the block before's report as sent, still scrambled, so the tail was
  // scrambled a second time for the last block.
  EXPECT_TRUE(std::equal(last.begin() + 100, last.end(), before.begin() + 100));
}

// --- SET -----------------------------------------------------------------------

TEST_F(GaugeUpdaterTest, ContrastCommandsCarryTheWordAndItsStoreValue) {
  struct Case {
    int contrast;
    std::uint16_t word;
    std::uint32_t store;
  };
  // Each row pairs a contrast with the store command's word and value that this updater sends for
  // it.
  const Case cases[] = {{0, 0x2400, 0x764F000A}, {20, 0x3014, 0x8263000A}, {47, 0x0B2F, 0x5D7E000A}};
  Identified(Preset::UpToDate);
  // Clock off, so each SET is just the contrast command and the store command.
  host.clock = false;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contrast);
    gauge.ClearRecords();
    host.contrastValue = c.contrast;
    updater.RunSet();
    EXPECT_EQ(WorkCommands(gauge),
              (std::vector<SentCommand>{{20, static_cast<std::uint16_t>(c.contrast), SettingsWord()},
                                        {5, c.word, c.store}}));
    EXPECT_EQ(gauge.DisplayContrast(), c.contrast);
    // Both the shown and the stored contrast must follow, not just the one on the display.
    EXPECT_EQ(gauge.StoredContrast(), c.contrast);
  }
  EXPECT_TRUE(host.statuses.empty());  // the contrast part shows no text
  // Contrast 20 on the wire: the store command, then its status.
  host.contrastValue = 20;
  updater.RunSet();
  // The record before the last is the store command, and the last is its status request; 0x3014
  // and 0x8263000A appear little-endian after the code byte 0x05.
  EXPECT_EQ(gauge.Records()[gauge.Records().size() - 2].bytes,
            (std::vector<std::uint8_t>{0x02, 0x05, 0x14, 0x30, 0x0A, 0x00, 0x63, 0x82}));
}

TEST_F(GaugeUpdaterTest, ARefusedClockFieldStopsTheSetAction) {
  Identified(Preset::UpToDate);
  // Field 1 is the minutes, so the seconds go through and the refusal comes at the second clock
  // command.
  gauge.RefuseCommand({cmd::kSetClock, std::uint16_t{1}});
  try {
    // RunSet reports the failure by throwing, unlike RunUpdate, which returns Failed.
    updater.RunSet();
    FAIL() << "no exception";
  } catch (const Exception& error) {
    EXPECT_EQ(error.Message(), "Clock set error");
  }
  // Nothing follows the refused minutes field, and the contrast part is never reached.
  EXPECT_EQ(WorkCommands(gauge), (std::vector<SentCommand>{{3, 0, 30}, {3, 1, 5}}));
  // The status stays at the clock step's text, with no "OK" after it.
  EXPECT_EQ(host.status, "Setting Clock");
}

TEST_F(GaugeUpdaterTest, SetWithNothingCheckedSendsNothing) {
  Identified(Preset::UpToDate);
  host.clock = false;
  host.contrast = false;
  updater.RunSet();
  // With neither clock nor contrast chosen, not even a status request goes to the gauge.
  EXPECT_TRUE(gauge.Records().empty());
}

}  // namespace
}  // namespace ovg
