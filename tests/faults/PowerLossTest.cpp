// A gauge that loses power while it is being written, as far as the
// simulated gauge can show it: the gauge vanishes at one report of the BIOS
// part or of the database part (every tenth report of each, in turn), comes
// back as after a power cycle, and is identified and updated again. After
// the re-plug it must identify, show "NO BIOS" / "NO DATA" exactly where a
// part had got as far as erasing or writing, and one more run must bring
// it up to date.
//
// The gauge counts a BIOS or database as installed only once the run's
// closing command arrives, so a run cut short in its database part leaves
// the newly written BIOS unconfirmed as well: both then read as missing.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/BiosScrambler.h"
#include "app/CarriedImages.h"
#include "app/GaugeProtocol.h"
#include "app/GaugeUpdater.h"
#include "sim/SimulatedGauge.h"
#include "UpdaterSession.h"

namespace ovg {
namespace {

using Session = test::UpdaterSession;

ReportKind KindOf(const ReportRecord& r) {
  if (r.set) return r.reportId == kCommandReportId ? ReportKind::Command : ReportKind::DataWrite;
  return r.reportId == kStatusReportId ? ReportKind::StatusRead : ReportKind::DataRead;
}

std::optional<SentCommand> CommandOf(const ReportRecord& r) {
  if (KindOf(r) != ReportKind::Command) return std::nullopt;
  return SentCommand{r.bytes.at(1), static_cast<std::uint16_t>(r.bytes.at(2) | r.bytes.at(3) << 8),
                     static_cast<std::uint32_t>(r.bytes.at(4) | r.bytes.at(5) << 8 | r.bytes.at(6) << 16 |
                                                static_cast<std::uint32_t>(r.bytes.at(7)) << 24)};
}

// The reports of a clean update, split into its parts.
struct CleanRun {
  std::vector<ReportRecord> records;
  std::string oldBiosLabel, oldDatabaseLabel;
  std::size_t biosBegin = 0, biosEnd = 0;  // [begin, end): data write of block 0 to the last block's status
  std::size_t dataBegin = 0, dataEnd = 0;
  std::size_t biosErase = 0;      // the erase command
  std::size_t firstPage = 0;      // the command that programs page 0
  std::size_t biosBlocks = 0, flashPages = 0;
};

CleanRun RunClean() {
  CleanRun clean;
  Session s;
  if (!s.updater.IdentifyDevice()) throw std::runtime_error("clean identification failed");
  clean.oldBiosLabel = s.host.biosLabel;
  clean.oldDatabaseLabel = s.host.databaseLabel;
  const std::size_t identification = s.gauge.Records().size();
  if (s.updater.RunUpdate().end != RunEnd::Completed) throw std::runtime_error("clean update failed");
  clean.records = s.gauge.Records();

  // Each part ends with the status of its last program command; the
  // reports after a part's last one belong to the next.
  std::size_t lastBios = 0, lastPage = 0;
  bool firstPageSeen = false;
  for (std::size_t i = identification; i < clean.records.size(); ++i) {
    const auto command = CommandOf(clean.records[i]);
    if (!command) continue;
    if (command->code == cmd::kEraseBios) clean.biosErase = i;
    if (command->code == cmd::kBios && command->value16 == cmd::kBiosProgram) {
      ++clean.biosBlocks;
      lastBios = i;
    }
    // Page commands carry a page number and follow a data write.
    if (command->code == cmd::kDataFlash && KindOf(clean.records[i - 1]) == ReportKind::DataWrite) {
      if (!firstPageSeen) clean.firstPage = i;
      firstPageSeen = true;
      ++clean.flashPages;
      lastPage = i;
    }
  }
  auto endOfStep = [&](std::size_t command) {
    std::size_t i = command + 1;
    while (i < clean.records.size() && KindOf(clean.records[i]) != ReportKind::StatusRead) ++i;
    return i + 1;
  };
  clean.biosBegin = identification;
  clean.biosEnd = endOfStep(lastBios);
  clean.dataBegin = clean.biosEnd;
  clean.dataEnd = endOfStep(lastPage);
  return clean;
}

std::size_t Blocks(std::size_t bytes, std::size_t blockSize) { return (bytes + blockSize - 1) / blockSize; }

int OccurrenceOfKind(const std::vector<ReportRecord>& records, std::size_t index) {
  int n = 0;
  for (std::size_t i = 0; i <= index; ++i) n += KindOf(records[i]) == KindOf(records[index]) ? 1 : 0;
  return n;
}

TEST(PowerLoss, AGaugeThatVanishesWhileBeingWrittenIsIdentifiedAndRecoveredByOneMoreRun) {
  const CleanRun clean = RunClean();
  const auto bios = CarriedImageBytes(CarriedImage::Bios);
  const auto flash = CarriedImageBytes(CarriedImage::Flash);
  // The clean run wrote every block and page of the carried images once.
  ASSERT_EQ(clean.biosBlocks, Blocks(bios.size(), kBiosBlockSize));
  ASSERT_EQ(clean.flashPages, Blocks(flash.size(), kFlashPageSize));
  ASSERT_LT(clean.biosBegin, clean.biosErase);
  ASSERT_LT(clean.biosEnd, clean.firstPage);

  struct Part {
    const char* name;
    std::size_t begin, end;
  };
  int runs = 0, recovered = 0;
  for (const Part& part : {Part{"BIOS", clean.biosBegin, clean.biosEnd}, Part{"database", clean.dataBegin, clean.dataEnd}}) {
    int partRuns = 0, partRecovered = 0;
    for (std::size_t at = part.begin; at < part.end; at += 10) {
      SCOPED_TRACE(std::string(part.name) + " part, vanished at report " + std::to_string(at));
      Session s;
      s.gauge.VanishAt(KindOf(clean.records[at]), OccurrenceOfKind(clean.records, at));
      ASSERT_TRUE(s.updater.IdentifyDevice());
      ASSERT_NE(s.updater.RunUpdate().end, RunEnd::Completed);
      ASSERT_EQ(s.gauge.Records().size(), at + 1) << "reports went on after the gauge had gone";
      ++runs;
      ++partRuns;

      // Power comes back: the gauge is plugged in again.
      s.gauge.ClearFaults();
      s.gauge.Reconnect();
      ASSERT_TRUE(s.updater.IdentifyDevice()) << s.host.status;
      const bool biosErased = at > clean.biosErase;
      const bool pageWritten = at > clean.firstPage;
      EXPECT_EQ(s.host.biosLabel, biosErased ? text::kNoBios : clean.oldBiosLabel);
      EXPECT_EQ(s.host.databaseLabel, pageWritten ? text::kNoData : clean.oldDatabaseLabel);

      const bool completed = s.updater.RunUpdate().end == RunEnd::Completed;
      EXPECT_TRUE(completed) << s.host.status;
      EXPECT_TRUE(s.gauge.HoldsBios(bios) && s.gauge.BiosInstalled());
      EXPECT_TRUE(s.gauge.HoldsDataFlash(flash) && s.gauge.DatabaseInstalled());
      // And the next look at the gauge finds nothing left to do.
      s.host.status.clear();
      EXPECT_TRUE(s.updater.IdentifyDevice());
      EXPECT_EQ(s.host.status, text::kUpToDate);
      if (completed && s.host.status == text::kUpToDate && s.gauge.BiosInstalled() && s.gauge.DatabaseInstalled()) {
        ++recovered;
        ++partRecovered;
      }
    }
    std::printf("  %-8s part: reports %zu..%zu, vanished at every 10th: %d runs, %d recovered by one more run\n",
                part.name, part.begin, part.end - 1, partRuns, partRecovered);
  }
  std::printf("power loss: %d runs, %d recovered (%zu BIOS blocks, %zu database pages)\n", runs, recovered,
              clean.biosBlocks, clean.flashPages);
  EXPECT_EQ(recovered, runs);
}

}  // namespace
}  // namespace ovg
