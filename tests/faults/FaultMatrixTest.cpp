// The fault matrix: a clean session (identification, then an update of both
// images with clock and contrast) is run once and its reports recorded. Then,
// for a sample of those reports and for each way the gauge can fail at one
// (transport failure, refusal, the gauge vanishing), the session is run
// again with that fault armed, and
//   - the session ends with the message and run report it must,
//   - nothing more is sent after a fault that ends it (a vanished gauge
//     sees at most the one attempt the updater cannot avoid, which fails),
//   - the session is bounded (never more reports than the clean one), and
//   - after replugging, one identification and update leave the gauge
//     holding exactly the carried images, both installed.
//
// Sample: every report of identification and of SET and the closing
// command; of the BIOS blocks and FLASH pages, the reports of the first,
// the second, a middle and the last one. With OVG_FAULT_MATRIX_FULL set in
// the environment every report of the session is taken (about 5,500 cases,
// some seconds natively).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/CarriedFigures.h"
#include "app/CarriedImages.h"
#include "app/GaugeUpdater.h"
#include "sim/SimulatedGauge.h"
#include "UpdaterSession.h"

namespace ovg {
namespace {

enum class Fault { Transport, Refusal, Vanish };
const char* Name(Fault f) {
  switch (f) {
    case Fault::Transport: return "transport failure";
    case Fault::Refusal: return "refusal";
    case Fault::Vanish: return "vanish";
  }
  return "?";
}

ReportKind KindOf(const ReportRecord& r) {
  if (r.set) return r.reportId == kCommandReportId ? ReportKind::Command : ReportKind::DataWrite;
  return r.reportId == kStatusReportId ? ReportKind::StatusRead : ReportKind::DataRead;
}

SentCommand CommandOf(const ReportRecord& r) {
  return {r.bytes.at(1), static_cast<std::uint16_t>(r.bytes.at(2) | r.bytes.at(3) << 8),
          static_cast<std::uint32_t>(r.bytes.at(4) | r.bytes.at(5) << 8 | r.bytes.at(6) << 16 |
                                     static_cast<std::uint32_t>(r.bytes.at(7)) << 24)};
}

// What a fault at one report of the clean session must lead to.
enum class Effect {
  IdentificationFails,     // IdentifyDevice false, status panel untouched
  WrongInfo,               // IdentifyDevice false with "Wrong Info: " (no length: empty signature)
  IdentificationGoesOn,    // a lost status only keeps the previous length
  LostAfterIdentification, // gone at the last status: the update's first report fails
  RunFails,                // the update stops with the step's message
  RunCompletes,            // the step's result is ignored
  Unspecified,             // the gauge's reply decides; only the common checks
};

struct Report {
  std::size_t index;  // in the clean session
  ReportKind kind;
  std::optional<SentCommand> command;  // for command reports
  std::string unit;                    // "identification", "BIOS block 3", ...
  bool identification;
  std::string message;  // the update step's error message; empty: result ignored
  bool infoStatus;      // the status after the info block's read
  bool lastStatus;      // the status after identification's last read
};

struct CleanSession {
  std::vector<ReportRecord> records;
  std::size_t identificationReports = 0;
  std::vector<Report> reports;
  int biosBlocks = 0, flashPages = 0;
};

// The updater, its host and a gauge that needs both images.
using Session = test::UpdaterSession;

// Labels every report of the clean session with its unit and with the
// message of the update step it belongs to.
CleanSession RunClean() {
  CleanSession clean;
  Session s;
  if (!s.updater.IdentifyDevice()) throw std::runtime_error("clean identification failed");
  clean.identificationReports = s.gauge.Records().size();
  if (s.updater.RunUpdate().end != RunEnd::Completed) throw std::runtime_error("clean update failed: " + s.host.status);
  clean.records = s.gauge.Records();

  const auto& recs = clean.records;
  SentCommand block{};  // last command other than the status request
  SentCommand owner{};  // the command a status read answers
  bool inSet = false;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    Report r{i, KindOf(recs[i]), std::nullopt, "identification", i < clean.identificationReports, "", false, false};
    if (r.kind == ReportKind::Command) {
      r.command = CommandOf(recs[i]);
      if (r.command->code != cmd::kStatus) block = *r.command;
      owner = *r.command;
    }
    if (r.identification) {
      r.infoStatus = (r.kind == ReportKind::StatusRead || (r.command && r.command->code == cmd::kStatus)) &&
                     block.code == cmd::kInfo && block.value16 == 0;
      r.lastStatus = block.code == cmd::kDataFlash && r.kind != ReportKind::DataRead &&
                     !(r.command && r.command->code != cmd::kStatus);
      clean.reports.push_back(r);
      continue;
    }
    // A data write belongs to the command that follows it.
    SentCommand step = owner;
    if (r.kind == ReportKind::DataWrite) {
      for (std::size_t j = i + 1; j < recs.size(); ++j) {
        if (KindOf(recs[j]) == ReportKind::Command) {
          step = CommandOf(recs[j]);
          break;
        }
      }
    }
    if (step.code == cmd::kSetClock) inSet = true;
    if (step.code == cmd::kBios && step.value16 == cmd::kBiosPrepare) {
      r.message = text::kBiosUploadError;
      r.unit = "BIOS block " + std::to_string(clean.biosBlocks);
    } else if (step.code == cmd::kEraseBios) {
      r.message = text::kBiosEraseError;
      r.unit = "BIOS block " + std::to_string(clean.biosBlocks);
    } else if (step.code == cmd::kBios) {
      r.message = r.kind == ReportKind::DataWrite ? text::kBiosflashUploadError : text::kBiosProgramError;
      r.unit = "BIOS block " + std::to_string(clean.biosBlocks);
    } else if (step.code == cmd::kDataFlash && !inSet) {
      r.message = r.kind == ReportKind::DataWrite ? text::kDataflashUploadError : text::kDataflashProgramError;
      r.unit = "FLASH page " + std::to_string(clean.flashPages);
    } else if (step.code == cmd::kSetClock) {
      r.message = text::kClockSetError;
      r.unit = "clock";
    } else {
      r.unit = "contrast and closing";  // 20, 5/v/w and 1/5: results ignored
    }
    // A block or page ends with the status of its program command.
    if (r.kind == ReportKind::StatusRead && step.code == cmd::kBios && step.value16 == cmd::kBiosProgram)
      ++clean.biosBlocks;
    if (r.kind == ReportKind::StatusRead && step.code == cmd::kDataFlash && !inSet) ++clean.flashPages;
    clean.reports.push_back(r);
  }
  return clean;
}

bool Sampled(const std::string& unit, const CleanSession& clean) {
  if (std::getenv("OVG_FAULT_MATRIX_FULL") != nullptr) return true;
  auto pick = [&](const std::string& prefix, int count) {
    for (int n : {0, 1, count / 2, count - 1}) {
      if (unit == prefix + std::to_string(n)) return true;
    }
    return false;
  };
  if (unit.rfind("BIOS block ", 0) == 0) return pick("BIOS block ", clean.biosBlocks);
  if (unit.rfind("FLASH page ", 0) == 0) return pick("FLASH page ", clean.flashPages);
  return true;
}

Effect Expected(const Report& r, Fault fault) {
  if (r.identification) {
    if (fault == Fault::Refusal) return Effect::Unspecified;  // results of reads are never examined
    const bool statusPart = r.kind == ReportKind::StatusRead || (r.command && r.command->code == cmd::kStatus);
    if (!statusPart) return Effect::IdentificationFails;
    if (r.infoStatus) return Effect::WrongInfo;
    if (fault != Fault::Vanish) return Effect::IdentificationGoesOn;
    return r.lastStatus ? Effect::LostAfterIdentification : Effect::IdentificationFails;
  }
  return r.message.empty() ? Effect::RunCompletes : Effect::RunFails;
}

// How many commands of exactly this kind the clean session sent up to and
// including index: the refusal is armed for that occurrence.
int Occurrence(const CleanSession& clean, std::size_t index, const SentCommand& c) {
  int n = 0;
  for (std::size_t i = 0; i <= index; ++i) {
    if (KindOf(clean.records[i]) == ReportKind::Command && CommandOf(clean.records[i]) == c) ++n;
  }
  return n;
}

int OccurrenceOfKind(const CleanSession& clean, std::size_t index, ReportKind kind) {
  int n = 0;
  for (std::size_t i = 0; i <= index; ++i) {
    if (KindOf(clean.records[i]) == kind) ++n;
  }
  return n;
}

// Runs one case; returns the failed checks (empty when it passed).
std::vector<std::string> RunCase(const CleanSession& clean, const Report& r, Fault fault,
                                 const std::vector<std::uint8_t>& bios, const std::vector<std::uint8_t>& flash) {
  std::vector<std::string> failures;
  auto check = [&failures](bool ok, const std::string& what) {
    if (!ok) failures.push_back(what);
  };
  Session s;
  switch (fault) {
    case Fault::Transport:
      s.gauge.FailReport(r.kind, OccurrenceOfKind(clean, r.index, r.kind));
      break;
    case Fault::Vanish:
      s.gauge.VanishAt(r.kind, OccurrenceOfKind(clean, r.index, r.kind));
      break;
    case Fault::Refusal: {
      const SentCommand& c = *r.command;
      s.gauge.RefuseCommand({c.code, c.value16, c.value32}, SimulatedGauge::kRefused,
                            Occurrence(clean, r.index, c));
      break;
    }
  }

  const bool identified = s.updater.IdentifyDevice();
  const std::size_t afterIdentification = s.gauge.Records().size();
  UpdateOutcome run;
  if (identified) run = s.updater.RunUpdate();
  const bool completed = run.end == RunEnd::Completed;
  const auto& recs = s.gauge.Records();
  const std::size_t sent = recs.size();
  check(sent <= clean.records.size(), "more reports than the clean session");
  check(sent > r.index && !recs[r.index].ok == (fault != Fault::Refusal),
        "the fault did not strike at the chosen report");
  auto okAfter = [&recs](std::size_t from) {
    for (std::size_t i = from; i < recs.size(); ++i)
      if (recs[i].ok) return true;
    return false;
  };

  switch (Expected(r, fault)) {
    case Effect::IdentificationFails:
      check(!identified, "identification succeeded");
      check(s.host.status.empty(), "status panel shows \"" + s.host.status + "\"");
      if (r.kind == ReportKind::StatusRead || (r.command && r.command->code == cmd::kStatus)) {
        // A lost status is not noticed: a vanished gauge sees one more
        // (failing) attempt then.
        check(sent <= r.index + 2 && !okAfter(r.index + 1), "reports sent after the fault");
      } else {
        check(sent == r.index + 1, "reports sent after the fault");
      }
      break;
    case Effect::WrongInfo:
      check(!identified, "identification succeeded");
      check(s.host.status == text::kWrongInfo, "status panel shows \"" + s.host.status + "\"");
      check(sent == r.index + 1, "reports sent after the fault");
      break;
    case Effect::IdentificationGoesOn:
      check(identified, "identification failed");
      check(completed, "update failed: " + s.host.status);
      break;
    case Effect::LostAfterIdentification:
      check(identified && !completed, "identification failed or update completed");
      check(s.host.status == text::kBiosUploadError, "status panel shows \"" + s.host.status + "\"");
      check(sent == r.index + 2 && !okAfter(r.index + 1), "reports sent after the first failing one");
      break;
    case Effect::RunFails:
      check(identified && !completed, "update did not fail");
      check(s.host.status == r.message, "status panel shows \"" + s.host.status + "\", expected \"" + r.message + "\"");
      check(s.host.beeps == 1, "error beeps: " + std::to_string(s.host.beeps));
      check(run.end == RunEnd::Failed && run.biosPart, "the run did not report a failed BIOS part");
      {
        // A refused command still has its status read; that is where the
        // refusal shows.
        const std::size_t last = fault == Fault::Refusal && r.kind == ReportKind::Command ? r.index + 2 : r.index + 1;
        check(sent == last, "reports sent after the fault: " + std::to_string(sent - std::min(sent, last)));
      }
      break;
    case Effect::RunCompletes:
      check(identified && completed, "update did not complete: " + s.host.status);
      check(s.host.status == text::kOk, "status panel shows \"" + s.host.status + "\"");
      check(s.host.beeps == 0, "error beep");
      if (fault == Fault::Vanish) {
        check(!okAfter(r.index + 1), "a report reached the vanished gauge");
      } else {
        // The closing command goes out (or is the one that failed; r.index - 1
        // is its command when the fault hit its status).
        const bool closed = std::any_of(recs.begin() + static_cast<std::ptrdiff_t>(r.index - 1), recs.end(),
                                        [](const ReportRecord& x) {
                                          return KindOf(x) == ReportKind::Command &&
                                                 CommandOf(x) == SentCommand{cmd::kInfo, cmd::kEndOfUpdate, 0};
                                        });
        check(closed, "the closing command was not sent");
      }
      break;
    case Effect::Unspecified:
      // Whatever the replies made of it: a failed identification sends
      // nothing more, a failed run ends with the tool's error.
      if (!identified) check(sent == afterIdentification, "update ran after a failed identification");
      if (identified && !completed) check(s.host.beeps == 1, "failed run without its error beep");
      break;
  }

  // Replug: the gauge comes back as after a power cycle, without faults.
  s.gauge.ClearFaults();
  s.gauge.Reconnect();
  s.gauge.ClearRecords();
  s.host.Reset();
  check(s.updater.IdentifyDevice(), "identification after replugging failed: " + s.host.status);
  check(s.updater.RunUpdate().end == RunEnd::Completed, "update after replugging failed: " + s.host.status);
  check(s.gauge.HoldsBios(bios) && s.gauge.BiosInstalled(), "gauge does not hold the carried BIOS");
  check(s.gauge.HoldsDataFlash(flash) && s.gauge.DatabaseInstalled(), "gauge does not hold the carried database");
  return failures;
}

TEST(FaultMatrix, EveryFaultEndsCleanlyAndAReplugRecovers) {
  const CleanSession clean = RunClean();
  // The carried images as the clean session wrote them.
  const auto& carried = test::Carried();
  ASSERT_EQ(clean.biosBlocks, static_cast<int>(carried.biosBlocks));
  ASSERT_EQ(clean.flashPages, static_cast<int>(carried.flashPages));
  const auto& bios = carried.bios;
  const auto& flash = carried.flash;

  int cases = 0, passed = 0;
  std::map<std::string, std::pair<int, int>> perUnit;  // unit group -> cases, passed
  for (const Report& r : clean.reports) {
    if (!Sampled(r.unit, clean)) continue;
    for (Fault fault : {Fault::Transport, Fault::Refusal, Fault::Vanish}) {
      // Only commands can be refused, and refusing the status request
      // itself means nothing.
      if (fault == Fault::Refusal && (!r.command || r.command->code == cmd::kStatus)) continue;
      const auto failures = RunCase(clean, r, fault, bios, flash);
      ++cases;
      const std::string group = r.unit.substr(0, r.unit.find_first_of("0123456789"));
      auto& [groupCases, groupPassed] = perUnit[group];
      ++groupCases;
      if (failures.empty()) {
        ++passed;
        ++groupPassed;
        continue;
      }
      std::ostringstream what;
      what << Name(fault) << " at report " << r.index << " (" << r.unit << "):";
      for (const auto& f : failures) what << "\n  " << f;
      ADD_FAILURE() << what.str();
    }
  }
  for (const auto& [group, counts] : perUnit)
    std::printf("  %-22s %4d cases, %4d passed\n", group.c_str(), counts.first, counts.second);
  std::printf("fault matrix: %d cases, %d passed (clean session: %zu reports)\n", cases, passed,
              clean.records.size());
  EXPECT_EQ(passed, cases);
}

}  // namespace
}  // namespace ovg
