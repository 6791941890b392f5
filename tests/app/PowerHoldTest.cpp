// The updater keeps the machine awake for exactly the span of its writes:
// taken before the first report of a run, dropped after its last one (the
// closing command, or the report that failed), however the run ends.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeUpdater.h"
#include "app/PowerGuard.h"
#include "sim/SimulatedGauge.h"
#include "support/CarriedFigures.h"
#include "support/FakeGaugeHost.h"

namespace ovg {
namespace {

// Notes, in reports the gauge has seen, when each hold was taken and
// dropped, and whether one is held now.
class RecordingGuard final : public PowerGuard {
 public:
  // The guard holds the gauge by reference, so the gauge must outlive it: the fixture declares
  // gauge before guard, and each table case builds caseGauge before caseGuard.
  explicit RecordingGuard(const SimulatedGauge& gauge) : gauge_(gauge) {}

  // The reason and the gauge's report count are noted even when the hold is refused, so with
  // grants false takenAt still grows by one while held stays at 0 and null is returned.
  std::unique_ptr<PowerHold> Hold(const std::string& why) override {
    reasons.push_back(why);
    takenAt.push_back(gauge_.Records().size());
    if (!grants) return nullptr;
    ++held;
    return std::make_unique<RecordedHold>(*this);
  }

  bool grants = true;  // false: as where no logind answers
  int held = 0;
  std::vector<std::string> reasons;
  std::vector<std::size_t> takenAt, droppedAt;

 private:
  // Dropping is the hold's destruction: whoever owns the returned pointer decides when droppedAt
  // gets its entry.
  class RecordedHold final : public PowerHold {
   public:
    explicit RecordedHold(RecordingGuard& guard) : guard_(guard) {}
    // Notes the report count at the moment of the drop and lowers held, so a second drop or a
    // missing one shows in droppedAt's size and in held.
    ~RecordedHold() override {
      guard_.droppedAt.push_back(guard_.gauge_.Records().size());
      --guard_.held;
    }

   private:
    RecordingGuard& guard_;
  };

  const SimulatedGauge& gauge_;
};

class PowerHoldTest : public testing::Test {
 protected:
  // The fixture's updater starts on its own gauge and guard; the table test points it at fresh
  // ones for each case.
  PowerHoldTest()
      : updater(host, host, OpenCarriedImage(CarriedImage::Bios), OpenCarriedImage(CarriedImage::Flash)) {
    updater.SetCurrentDevice(&gauge);
    updater.SetPowerGuard(&guard, "OVG-0042");
  }

  test::FakeGaugeHost host;
  SimulatedGauge gauge;
  RecordingGuard guard{gauge};
  GaugeUpdater updater;
};

struct HoldCase {
  const char* name;
  std::function<void(SimulatedGauge&)> setup;
  RunEnd end;
};

TEST_F(PowerHoldTest, HeldFromBeforeTheFirstReportOfARunToAfterItsLast) {
  const auto& carried = test::Carried();
  const HoldCase cases[] = {
      {"needing both images", [](SimulatedGauge& g) { SimulatedGauge::MakeNeedingBothImages(g); }, RunEnd::Completed},
      {"up to date: clock, contrast and the closing command",
       [&](SimulatedGauge& g) { SimulatedGauge::MakeUpToDate(g, carried.bios, carried.flash); }, RunEnd::Completed},
      {"a BIOS block refused",
       [](SimulatedGauge& g) {
         SimulatedGauge::MakeNeedingBothImages(g);
         g.RefuseCommand({.code = cmd::kBios, .value16 = cmd::kBiosProgram}, SimulatedGauge::kRefused, 10);
       },
       RunEnd::Failed},
      {"gone in the middle of the database",
       [](SimulatedGauge& g) {
         SimulatedGauge::MakeNeedingBothImages(g);
         g.VanishAt(ReportKind::DataWrite, 300);
       },
       RunEnd::Failed},
  };
  // Each case gets its own gauge and guard, so takenAt, droppedAt and held start empty for every
  // run.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimulatedGauge caseGauge;
    RecordingGuard caseGuard(caseGauge);
    c.setup(caseGauge);
    updater.SetCurrentDevice(&caseGauge);
    updater.SetPowerGuard(&caseGuard, "OVG-0042");
    ASSERT_TRUE(updater.IdentifyDevice());
    // Records are cleared after identification, so a takenAt of 0 means no report of the run came
    // before the hold.
    caseGauge.ClearRecords();
    bool heldThroughout = true;
    // Each pump of the host during the run checks that exactly one hold is live; one false result
    // sticks for the rest of the case.
    host.onPump = [&] { heldThroughout = heldThroughout && caseGuard.held == 1; };

    EXPECT_EQ(updater.RunUpdate().end, c.end);
    ASSERT_EQ(caseGuard.takenAt.size(), 1u);
    ASSERT_EQ(caseGuard.droppedAt.size(), 1u);
    EXPECT_EQ(caseGuard.takenAt[0], 0u) << "taken before the first report";
    // Equal to the final record count: no report of the run came after the drop.
    EXPECT_EQ(caseGuard.droppedAt[0], caseGauge.Records().size()) << "dropped after the last report";
    EXPECT_EQ(caseGuard.held, 0);
    EXPECT_TRUE(heldThroughout);
    EXPECT_EQ(caseGuard.reasons[0], "Writing the firmware of the gauge OVG-0042");
    if (c.end == RunEnd::Completed) {
      EXPECT_EQ(caseGauge.Commands().back(), (SentCommand{cmd::kInfo, cmd::kEndOfUpdate, 0}))
          << "the closing command went out under the hold";
    }
  }
}

TEST_F(PowerHoldTest, IdentificationAndSetAloneTakeNoHold) {
  SimulatedGauge::MakeNeedingBothImages(gauge);
  ASSERT_TRUE(updater.IdentifyDevice());
  updater.RunSet();
  EXPECT_TRUE(guard.takenAt.empty());
}

TEST_F(PowerHoldTest, AnUpdateGoesOnWhereTheMachineCannotBeHeld) {
  // The guard refuses, so Hold returns null: the update must still run to the end, having asked
  // once.
  guard.grants = false;
  SimulatedGauge::MakeNeedingBothImages(gauge);
  ASSERT_TRUE(updater.IdentifyDevice());
  EXPECT_EQ(updater.RunUpdate().end, RunEnd::Completed);
  EXPECT_EQ(guard.takenAt.size(), 1u);
  EXPECT_TRUE(gauge.HoldsBios(test::Carried().bios));
}

TEST_F(PowerHoldTest, DroppedWhenAnErrorOfAnotherFamilyLeavesTheRun) {
  SimulatedGauge::MakeNeedingBothImages(gauge);
  ASSERT_TRUE(updater.IdentifyDevice());
  int pumps = 0;
  // The twentieth pump throws an error the updater does not report as a run end, so the hold must
  // be dropped while the stack unwinds.
  host.onPump = [&] {
    if (++pumps == 20) throw std::runtime_error("out of memory");
  };
  EXPECT_THROW(updater.RunUpdate(), std::runtime_error);
  EXPECT_EQ(guard.droppedAt.size(), 1u);
  EXPECT_EQ(guard.held, 0);
}

}  // namespace
}  // namespace ovg
