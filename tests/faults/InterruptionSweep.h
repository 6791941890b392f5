#pragma once
// An update stopped at any one of its reports, in each way updates are
// stopped in the field, and then one plain update that must bring the gauge
// back whole. Shared by the sweep's tests and its benchmark.
//
// The update is that of a gauge needing both images: identification, the
// BIOS, the database, clock and contrast, the closing command. Its reports
// are numbered from 0 in the order they leave the program; an interruption
// at report i lets reports 0..i-1 through, and report i never reaches the
// gauge. An interruption at the number of reports comes after the update's
// last report, while the gauge restarts into its new images.
//
// The three ways, and how the gauge and the program come back:
//   - the power goes: the gauge keeps its flash and loses its RAM, and is
//     back a moment later; the program that was updating it (a window left
//     open) updates it again;
//   - the gauge vanishes (the cable): the same gauge, the same serial
//     number, is plugged in again, and the update is run again by a new
//     program;
//   - the program is killed: it sends nothing more and none of its objects
//     is used again (they are only kept until the case ends, as a dead
//     process's memory would be); the gauge stays powered with whatever it
//     holds in RAM, and a new program updates it.
#include <stdexcept>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeProtocol.h"
#include "app/GaugeUpdater.h"
#include "base/FeatureReports.h"
#include "sim/SimulatedGauge.h"
#include "support/CarriedFigures.h"
#include "support/FakeGaugeHost.h"

namespace ovg::test {

enum class Interruption { PowerCut, Vanish, Kill };

inline const char* NameOf(Interruption way) {
  switch (way) {
    case Interruption::PowerCut: return "power cut";
    case Interruption::Vanish: return "vanish";
    case Interruption::Kill: return "kill";
  }
  return "?";
}

// Unwinds a killed program's stack. Not an ovg::Exception, so the updater's
// error handler does not take it for an update error: it passes on as any
// foreign error does.
struct ProgramKilled {};

// One report as it left the program.
struct LinkRecord {
  bool set = false;
  std::uint8_t reportId = 0;
  SentCommand command;  // for command reports
};

// The wire between one program and the gauge. It numbers the reports and
// stops the update at the armed one.
class SweepLink final : public FeatureReportDevice {
 public:
  explicit SweepLink(SimulatedGauge& gauge) : gauge_(gauge) {}

  void Arm(Interruption way, std::size_t index) {
    way_ = way;
    armedAt_ = index;
  }
  // Interrupts now unless it happened already; after a kill the program is
  // dead and the link takes no more reports.
  void InterruptNow() {
    if (!armedAt_) return;
    armedAt_.reset();
    switch (way_) {
      case Interruption::PowerCut: gauge_.CutPower(); break;
      case Interruption::Vanish: gauge_.Vanish(); break;
      case Interruption::Kill: dead_ = true; break;
    }
  }
  void KeepLog(bool keep) { keepsLog_ = keep; }
  const std::vector<LinkRecord>& Log() const { return log_; }

  std::size_t Reports() const { return reports_; }
  std::size_t ReportsAfterDeath() const { return reportsAfterDeath_; }
  // The last command report that reached the gauge, and how many reports
  // followed it.
  const std::optional<SentCommand>& LastCommand() const { return lastCommand_; }
  std::size_t ReportsAfterLastCommand() const { return afterLastCommand_; }

  bool SetFeature(void* buffer, std::int32_t length) override {
    if (!Pass()) return false;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    const bool ok = gauge_.SetFeature(buffer, length);
    LinkRecord record{true, bytes[0], {}};
    if (bytes[0] == kCommandReportId && length == kCommandReportLength) {
      record.command = {bytes[1], static_cast<std::uint16_t>(bytes[2] | bytes[3] << 8),
                        static_cast<std::uint32_t>(bytes[4]) | static_cast<std::uint32_t>(bytes[5]) << 8 |
                            static_cast<std::uint32_t>(bytes[6]) << 16 | static_cast<std::uint32_t>(bytes[7]) << 24};
      if (ok) {
        lastCommand_ = record.command;
        afterLastCommand_ = 0;
      }
    } else {
      ++afterLastCommand_;
    }
    if (keepsLog_) log_.push_back(record);
    return ok;
  }
  bool GetFeature(void* buffer, std::int32_t length) override {
    if (!Pass()) return false;
    const std::uint8_t id = static_cast<std::uint8_t*>(buffer)[0];
    ++afterLastCommand_;
    if (keepsLog_) log_.push_back({false, id, {}});
    return gauge_.GetFeature(buffer, length);
  }

 private:
  // Counts the report; false when it does not reach the gauge. A killed
  // program unwinds at once.
  bool Pass() {
    if (dead_) {
      ++reportsAfterDeath_;
      return false;
    }
    if (armedAt_ && *armedAt_ == reports_) {
      InterruptNow();
      if (dead_) throw ProgramKilled{};
    }
    ++reports_;
    // The gauge restarted after a closing command; it is back on the bus
    // by the time anything is sent to it again.
    if (gauge_.Restarting()) gauge_.FinishRestart();
    return true;
  }

  SimulatedGauge& gauge_;
  Interruption way_ = Interruption::PowerCut;
  std::optional<std::size_t> armedAt_;
  bool dead_ = false, keepsLog_ = false;
  std::size_t reports_ = 0, reportsAfterDeath_ = 0, afterLastCommand_ = 0;
  std::optional<SentCommand> lastCommand_;
  std::vector<LinkRecord> log_;
};

// One running program: its window (the fake host), its updater with the
// carried images, its wire to the gauge.
struct SweepProgram {
  explicit SweepProgram(SimulatedGauge& gauge)
      : link(gauge), updater(host, host, OpenCarriedImage(CarriedImage::Bios), OpenCarriedImage(CarriedImage::Flash)) {
    updater.SetCurrentDevice(&link);
  }
  // A plain update: identification, then the run. A kill unwinds through it.
  bool Update() { return updater.IdentifyDevice() && updater.RunUpdate().end == RunEnd::Completed; }

  FakeGaugeHost host;
  SweepLink link;
  GaugeUpdater updater;
};

// Where the milestones of a clean update of a gauge needing both images lie,
// worked out from whatever images the build carries.
struct SweepPlan {
  std::size_t reports = 0;         // identification and run
  std::size_t identification = 0;  // reports of the identification
  std::size_t erase = 0;           // the BIOS erase command
  std::size_t firstPage = 0;       // the command that programs page 0
  std::size_t lastPage = 0;        // the command that programs the last page
  std::size_t closing = 0;         // the closing command
  std::string oldBiosLabel, oldDatabaseLabel;
};

// A gauge needing both images that restarts after the closing command, as
// a real one does; the link brings it back.
inline void MakeSweepGauge(SimulatedGauge& gauge) {
  // The older images are made once; thousands of cases copy them.
  static const auto older = [] {
    SimulatedGauge made;
    SimulatedGauge::MakeNeedingBothImages(made);
    return std::pair{std::vector<std::uint8_t>(made.Bios().begin(), made.Bios().end()),
                     std::vector<std::uint8_t>(made.DataFlash().begin(), made.DataFlash().end())};
  }();
  gauge.LoadBios(older.first);
  gauge.LoadDataFlash(older.second);
  gauge.KeepRecords(false);
  gauge.OnRestart = [] {};
}

inline SweepPlan PlanFromCleanUpdate() {
  SweepPlan plan;
  SimulatedGauge gauge;
  MakeSweepGauge(gauge);
  SweepProgram program(gauge);
  program.link.KeepLog(true);
  if (!program.updater.IdentifyDevice()) throw std::runtime_error("the clean identification failed");
  plan.identification = program.link.Reports();
  plan.oldBiosLabel = program.host.biosLabel;
  plan.oldDatabaseLabel = program.host.databaseLabel;
  if (program.updater.RunUpdate().end != RunEnd::Completed) throw std::runtime_error("the clean update failed");
  const auto& log = program.link.Log();
  plan.reports = log.size();
  bool pageSeen = false;
  for (std::size_t i = plan.identification; i < log.size(); ++i) {
    if (!log[i].set || log[i].reportId != kCommandReportId) continue;
    const SentCommand& c = log[i].command;
    if (c.code == cmd::kEraseBios) plan.erase = i;
    // A page command follows its data report; 6/0/0 alone reads the version.
    if (c.code == cmd::kDataFlash && log[i - 1].set && log[i - 1].reportId == kDataReportId) {
      if (!pageSeen) plan.firstPage = i;
      pageSeen = true;
      plan.lastPage = i;
    }
    if (c.code == cmd::kInfo && c.value16 == cmd::kEndOfUpdate) plan.closing = i;
  }
  if (plan.erase == 0 || !pageSeen || plan.closing == 0) throw std::runtime_error("the clean update lacks a step");
  return plan;
}

struct Cut {
  Interruption way;
  std::size_t index;
};

inline std::string Describe(const Cut& cut) { return std::string(NameOf(cut.way)) + " at report " + std::to_string(cut.index); }

namespace detail {

// The program that updates the gauge after an interruption: the same one
// after a power cut, a new one otherwise. The gauge comes back first.
inline SweepProgram& Return(const Cut& cut, SimulatedGauge& gauge, std::vector<std::unique_ptr<SweepProgram>>& programs) {
  switch (cut.way) {
    case Interruption::PowerCut:
      gauge.RestorePower();
      return *programs.back();
    case Interruption::Vanish:
      gauge.Reconnect();
      break;
    case Interruption::Kill:
      // The next program starts a while later.
      gauge.LetTimePass();
      break;
  }
  programs.push_back(std::make_unique<SweepProgram>(gauge));
  return *programs.back();
}

// Runs the update armed with the cut; a cut past its last report comes
// after it.
inline void RunInterrupted(SweepProgram& program, const Cut& cut) {
  program.link.Arm(cut.way, program.link.Reports() + cut.index);
  try {
    program.Update();
  } catch (const ProgramKilled&) {
  }
  program.link.InterruptNow();
}

}  // namespace detail

// A gauge needing both images, its update interrupted by the first cut, the
// update after it by the second (if any), then one plain update. Empty when
// all went as it must; otherwise what did not.
inline std::string RunSweepCase(const SweepPlan& plan, const Cut& first, const std::optional<Cut>& second = std::nullopt) {
  const CarriedFigures& carried = Carried();
  SimulatedGauge gauge;
  MakeSweepGauge(gauge);
  std::vector<std::unique_ptr<SweepProgram>> programs;
  programs.push_back(std::make_unique<SweepProgram>(gauge));

  detail::RunInterrupted(*programs.back(), first);
  SweepProgram* program = &detail::Return(first, gauge, programs);
  if (second) {
    detail::RunInterrupted(*program, *second);
    program = &detail::Return(*second, gauge, programs);
  }

  // The plain update, with what the gauge shows before it is written.
  const std::size_t start = program->link.Reports();
  if (!program->updater.IdentifyDevice()) return "the gauge did not identify: \"" + program->host.status + "\"";
  if (!second) {
    // What the flash says after one interruption: the BIOS is gone from its
    // erase, the database from its first page, until a closing command.
    const bool closed = first.index > plan.closing;
    const std::string bios = closed ? carried.BiosLabel() : first.index > plan.erase ? text::kNoBios : plan.oldBiosLabel;
    const std::string database =
        closed ? carried.DatabaseLabel() : first.index > plan.firstPage ? text::kNoData : plan.oldDatabaseLabel;
    if (program->host.biosLabel != bios || program->host.databaseLabel != database) {
      return "identified with " + program->host.biosLabel + " / " + program->host.databaseLabel + ", expected " + bios +
             " / " + database;
    }
  }
  const UpdateOutcome run = program->updater.RunUpdate();
  if (run.end != RunEnd::Completed) return "the plain update failed: \"" + program->host.status + "\"";
  // After a closing command the gauge holds the images installed: writing
  // them again would gain nothing.
  if (!second && first.index > plan.closing && (run.biosPart || run.flashPart)) {
    return "the plain update wrote an image the gauge already held";
  }
  if (!gauge.HoldsBios(carried.bios) || !gauge.BiosInstalled()) return "the BIOS is not the carried one, installed";
  if (!gauge.HoldsDataFlash(carried.flash) || !gauge.DatabaseInstalled()) {
    return "the database is not the carried one, installed";
  }
  const auto& last = program->link.LastCommand();
  if (!last || *last != SentCommand{cmd::kInfo, cmd::kEndOfUpdate, 0} || program->link.ReportsAfterLastCommand() > 1) {
    return "the closing command was not the last report";
  }
  if (program->link.Reports() == start) return "the plain update sent nothing";

  program->host.status.clear();
  if (!program->updater.IdentifyDevice() || program->host.biosLabel != carried.BiosLabel() ||
      program->host.databaseLabel != carried.DatabaseLabel() || program->host.status != text::kUpToDate) {
    return "afterwards the gauge shows " + program->host.biosLabel + " / " + program->host.databaseLabel + ", \"" +
           program->host.status + "\"";
  }
  // A killed program sent nothing more.
  std::size_t afterDeath = 0;
  for (const auto& p : programs) afterDeath += p->link.ReportsAfterDeath();
  if (afterDeath != 0) return std::to_string(afterDeath) + " reports after the kill";
  return {};
}

// The reports an interruption is tried at when the sweep samples: each step
// of the update at its edges, and the middle of both images.
inline std::vector<std::size_t> MilestonesOf(const SweepPlan& plan) {
  const std::size_t middleBios = (plan.erase + plan.firstPage) / 2;
  const std::size_t middlePages = (plan.firstPage + plan.lastPage) / 2;
  return {0,
          plan.identification - 1,
          plan.identification,
          plan.erase,
          plan.erase + 1,
          middleBios,
          plan.firstPage,
          middlePages,
          plan.lastPage,
          plan.closing,
          plan.closing + 1,
          plan.reports};
}

}  // namespace ovg::test
