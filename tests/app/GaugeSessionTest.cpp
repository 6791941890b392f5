// One gauge's session as every front end drives it: the lock each action
// takes, the access check, and the wait after an update, over the real
// updater, a simulated gauge, the roster and the in-memory platform's locks.
// The wait is driven pass by pass as the front ends drive it: each pass is
// published to the roster, and the session looks at what it lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeIdentity.h"
#include "app/GaugeRoster.h"
#include "app/GaugeSession.h"
#include "hid/inmemory/InMemoryHidPlatform.h"
#include "sim/SimulatedGauge.h"
#include "support/FakeGaugeHost.h"

namespace ovg {
namespace {

RosterEntry Listed(const std::string& serial, const std::string& path) {
  ListedGauge gauge;
  gauge.serial = serial;
  gauge.text = gauge::ListName(serial);
  gauge.path = path;
  return EntryOf(gauge, true);
}

// A gauge A at p1 that needs both images, its updater and session, the
// roster of a front end and the platform's locks.
struct Bench {
  Bench()
      : updater_(host_, host_, OpenCarriedImage(CarriedImage::Bios), OpenCarriedImage(CarriedImage::Flash)),
        session_(updater_, hid_) {
    SimulatedGauge::MakeNeedingBothImages(gauge_);
    updater_.SetCurrentDevice(&gauge_);
    PlugPath("p1");
  }

  void PlugPath(const std::string& path) {
    InMemoryHidInterface itf;
    itf.Instance = ++instances_;
    itf.Path = path;
    itf.VendorID = gauge::kVendorId;
    itf.ProductID = gauge::kProductId;
    itf.Backend = &gauge_;
    hid_.Plug(itf);
  }

  // Identifies and updates gauge A at p1, then awaits it as a front end does.
  void UpdateAndAwait() {
    roster_.Publish({a_});
    ASSERT_EQ(session_.Begin(GaugeAction::Update, a_.path, true), SessionStart::Go);
    ASSERT_TRUE(session_.Identify());
    ASSERT_EQ(session_.Update().end, RunEnd::Completed);
    ASSERT_GT(WritesAfterClosing(), 0);
    gauge_.ClearRecords();
    session_.AwaitReturn(a_);
    roster_.AwaitReturn(a_.key);
  }

  // One pass of the front end: the roster lists these, the session looks,
  // and identifies what it names as the gauge it is.
  void Pass(std::vector<RosterEntry> entries) {
    roster_.Publish(std::move(entries));
    const auto path = session_.Look(roster_.ReturnOf(a_.key));
    if (!path) return;
    host_.biosLabel = host_.databaseLabel = gauge::kNoVersion;
    host_.status.clear();
    const bool identified = session_.Identify();
    session_.Identified(identified, host_.biosLabel, host_.databaseLabel, IdentifyFailure(host_.status));
  }

  // What was written to the gauge since its closing command: data reports
  // and clock fields.
  std::ptrdiff_t WritesAfterClosing() const {
    const auto& records = gauge_.Records();
    const auto commands = gauge_.Commands();
    return std::count_if(records.begin(), records.end(),
                         [](const ReportRecord& r) { return r.set && r.reportId == 1; }) +
           std::count_if(commands.begin(), commands.end(), [](const SentCommand& c) { return c.code == cmd::kSetClock; });
  }

  test::FakeGaugeHost host_;
  SimulatedGauge gauge_{u"A"};
  GaugeUpdater updater_;
  InMemoryHidPlatform hid_;
  GaugeRoster roster_;
  GaugeSession session_;
  std::uint32_t instances_ = 0;
  const RosterEntry a_ = Listed("A", "p1");
};

// Which action may go on beside what another program holds, and a gauge
// this user may not open, which nothing is sent to.
TEST(GaugeSession, EachActionTakesTheLockItNeeds) {
  Bench b;
  struct Case {
    GaugeAction action;
    std::optional<HidLockMode> other;
    bool readWrite;
    SessionStart start;
  };
  const Case cases[] = {
      {GaugeAction::Identify, std::nullopt, true, SessionStart::Go},
      {GaugeAction::Identify, HidLockMode::Shared, true, SessionStart::Go},
      {GaugeAction::Identify, HidLockMode::Exclusive, true, SessionStart::Busy},
      {GaugeAction::Update, HidLockMode::Shared, true, SessionStart::Busy},
      {GaugeAction::Set, HidLockMode::Shared, true, SessionStart::Busy},
      {GaugeAction::Set, std::nullopt, true, SessionStart::Go},
      {GaugeAction::Update, std::nullopt, false, SessionStart::NoAccess},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(&c - cases));
    HidLockAttempt other;
    if (c.other) other = b.hid_.TryLock("p1", *c.other);
    EXPECT_EQ(b.session_.Begin(c.action, "p1", c.readWrite), c.start);
    if (c.start == SessionStart::Go) {
      // Held as the action needs: an update elsewhere must wait meanwhile.
      EXPECT_TRUE(b.hid_.TryLock("p1", HidLockMode::Exclusive).Busy());
    }
    b.session_.End();
    other = {};
    EXPECT_EQ(b.hid_.LocksHeld("p1"), (std::pair{0, 0})) << "the session let the gauge go";
  }
}

TEST(GaugeSession, AGaugeBackInTimeWithWhatWasWrittenIsBack) {
  Bench b;
  b.UpdateAndAwait();
  b.Pass({});
  EXPECT_TRUE(b.session_.AwaitingReturn());
  b.PlugPath("p2");
  b.Pass({Listed("A", "p2")});
  EXPECT_EQ(b.session_.Outcome(), ReturnOutcome::Back);
  EXPECT_EQ(b.session_.OutcomeMessage(), "");
}

// Whatever the gauge does after the closing command, it is never reported
// as updated unless it identifies with the images, and nothing is written
// to it again.
TEST(GaugeSession, AGaugeThatMisbehavesAfterItsUpdateIsNotReportedUpdated) {
  struct Story {
    const char* name;
    std::function<void(Bench&)> after;  // the passes after the closing command
    ReturnOutcome outcome;
    std::string message;
  };
  const Story stories[] = {
      {"leaves again before it answers",
       [](Bench& t) {
         t.gauge_.Vanish();
         t.Pass({});
         t.Pass({Listed("A", "p2")});  // listed, but still silent
         t.Pass({});
       },
       ReturnOutcome::NotBack, kNotBackToBeChecked},
      {"stays listed without answering",
       [](Bench& t) {
         t.gauge_.Vanish();
         t.Pass({});
         t.Pass({Listed("A", "p2")});
       },
       ReturnOutcome::NotIdentified, NotIdentifiedAfterUpdate(gauge::kWrongData)},
      {"back as another gauge's serial number",
       [](Bench& t) {
         t.Pass({});
         t.PlugPath("p2");
         t.Pass({Listed("B", "p2")});
       },
       ReturnOutcome::NotBack, kNotBackToBeChecked},
      {"back without serial number",
       [](Bench& t) {
         t.Pass({});
         t.PlugPath("p2");
         t.Pass({Listed("", "p2")});
       },
       ReturnOutcome::WithoutSerial, kBackWithoutSerial},
      {"back with the old images",
       [](Bench& t) {
         t.Pass({});
         SimulatedGauge::MakeNeedingBothImages(t.gauge_);
         t.PlugPath("p2");
         t.Pass({Listed("A", "p2")});
       },
       ReturnOutcome::OldVersions, ""},
  };
  for (const Story& s : stories) {
    SCOPED_TRACE(s.name);
    Bench t;
    t.UpdateAndAwait();
    s.after(t);
    if (t.session_.AwaitingReturn()) t.session_.TimeUp();
    EXPECT_EQ(t.session_.Outcome(), s.outcome);
    if (s.outcome == ReturnOutcome::OldVersions) {
      EXPECT_NE(t.session_.OutcomeMessage().find("after the update, not"), std::string::npos)
          << t.session_.OutcomeMessage();
    } else {
      EXPECT_EQ(t.session_.OutcomeMessage(), s.message);
    }
    EXPECT_EQ(t.WritesAfterClosing(), 0);
  }
}

// A gauge that comes back twice: the wait ended with the first return; the
// second is a plain plug for the front end, not a second outcome.
TEST(GaugeSession, ASecondReturnChangesNothing) {
  Bench b;
  b.UpdateAndAwait();
  b.Pass({});
  b.PlugPath("p2");
  b.Pass({Listed("A", "p2")});
  ASSERT_EQ(b.session_.Outcome(), ReturnOutcome::Back);
  b.session_.EndAwait();
  b.roster_.EndAwait(b.a_.key);

  b.Pass({});
  b.PlugPath("p3");
  b.Pass({Listed("", "p3")});  // even without its serial number now
  EXPECT_EQ(b.session_.Outcome(), ReturnOutcome::Back);
  EXPECT_EQ(b.session_.TimeUp(), ReturnOutcome::Back);
  EXPECT_TRUE(b.roster_.Entries().at(0).returnOf.empty()) << "paired with a gauge no longer awaited";
  EXPECT_EQ(b.WritesAfterClosing(), 0);
}

}  // namespace
}  // namespace ovg
