// One gauge's run as every front end drives it: the locks each action
// takes, the access check, the wait after an update and the busy retry,
// over the real updater, a simulated gauge, the roster and the in-memory
// platform's locks. The wait is driven pass by pass as the front ends drive
// it: each pass is published to the roster, the run looks at what it lists,
// and time moves on the run's clock only when the test moves it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeIdentity.h"
#include "app/GaugeOrder.h"
#include "app/GaugeRoster.h"
#include "app/GaugeRun.h"
#include "hid/inmemory/InMemoryHidPlatform.h"
#include "sim/SimulatedGauge.h"
#include "support/CarriedFigures.h"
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

RosterEntry AtPort(const std::string& serial, const std::string& path, const std::string& port) {
  RosterEntry entry = Listed(serial, path);
  entry.port = port;
  return entry;
}

// A gauge A at p1 that needs both images, its updater and run, the roster
// of a front end, the platform's locks and the run's clock.
struct Bench {
  Bench()
      : updater_(host_, host_, OpenCarriedImage(CarriedImage::Bios), OpenCarriedImage(CarriedImage::Flash)),
        run_(updater_, hid_, [this] { return now_; }) {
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

  // Identifies and updates gauge A at p1 (listed as gauge), then awaits it
  // as a front end does.
  void UpdateAndAwait(const RosterEntry& gauge) {
    roster_.Publish({gauge});
    ASSERT_EQ(run_.Begin(GaugeAction::Update, gauge), ActionStart::Go);
    ASSERT_TRUE(run_.Identify());
    ASSERT_EQ(run_.Update().end, RunEnd::Completed);
    ASSERT_GT(WritesAfterClosing(), 0);
    gauge_.ClearRecords();
    run_.AwaitReturn(roster_);
    run_.End();
  }
  void UpdateAndAwait() { UpdateAndAwait(a_); }

  // One pass of the front end: the roster lists these, the run looks, and
  // identifies what it names as the gauge it is.
  void Pass(std::vector<RosterEntry> entries) {
    roster_.Publish(std::move(entries));
    const auto listed = run_.Look();
    if (!listed || !run_.AwaitingReturn()) return;
    if (run_.Begin(GaugeAction::Identify, *listed) == ActionStart::Go) run_.Identify();
    run_.End();
  }

  // The end of the wait on the run's clock.
  RunTick TimeUp() {
    now_ += kReturnWait;
    return run_.Tick();
  }

  // Another program of this version (by name) or of an earlier one (by the
  // node's path) tries to take the gauge for a write.
  bool OthersRefused(const std::string& path) {
    return hid_.TryLockGauge({GaugeLockName::By::Serial, "A"}, HidLockMode::Exclusive).Busy() &&
           hid_.TryLock(path, HidLockMode::Exclusive).Busy();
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
  std::chrono::steady_clock::time_point now_{};
  GaugeRun run_;
  std::uint32_t instances_ = 0;
  const RosterEntry a_ = Listed("A", "p1");
};

// Which action may go on beside what another program holds, and a gauge
// this user may not open, which nothing is sent to.
TEST(GaugeRun, EachActionTakesTheLocksItNeeds) {
  Bench b;
  struct Case {
    GaugeAction action;
    std::optional<HidLockMode> other;
    bool readWrite;
    ActionStart start;
  };
  const Case cases[] = {
      {GaugeAction::Identify, std::nullopt, true, ActionStart::Go},
      {GaugeAction::Identify, HidLockMode::Shared, true, ActionStart::Go},
      {GaugeAction::Identify, HidLockMode::Exclusive, true, ActionStart::Busy},
      {GaugeAction::Update, HidLockMode::Shared, true, ActionStart::Busy},
      {GaugeAction::Set, HidLockMode::Shared, true, ActionStart::Busy},
      {GaugeAction::Set, std::nullopt, true, ActionStart::Go},
      {GaugeAction::Update, std::nullopt, false, ActionStart::NoAccess},
  };
  // The other program locks by the gauge's name (this version) or by its
  // node alone (an earlier one): either keeps a writer out.
  for (const bool byName : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::to_string(&c - cases) + (byName ? " by name" : " by path"));
      HidLockAttempt other;
      if (c.other) {
        other = byName ? b.hid_.TryLockGauge({GaugeLockName::By::Serial, "A"}, *c.other)
                       : b.hid_.TryLock("p1", *c.other);
      }
      RosterEntry gauge = b.a_;
      gauge.readWrite = c.readWrite;
      EXPECT_EQ(b.run_.Begin(c.action, gauge), c.start);
      if (c.start == ActionStart::Go) {
        // Held as the action needs: an update elsewhere must wait meanwhile.
        EXPECT_TRUE(b.OthersRefused("p1"));
      }
      b.run_.End();
      b.run_.StopWaitingForFree();
      other = {};
      EXPECT_EQ(b.hid_.LocksHeld("p1"), (std::pair{0, 0})) << "the run let the gauge go";
      EXPECT_EQ(b.hid_.TryLockGauge({GaugeLockName::By::Serial, "A"}, HidLockMode::Exclusive).outcome,
                HidLockAttempt::Outcome::Held);
    }
  }
}

// A gauge without serial number is locked by its port, where that is known,
// so that it too stays locked across its restart.
TEST(GaugeRun, AGaugeWithoutSerialIsLockedByItsPort) {
  Bench b;
  RosterEntry gauge = Listed("", "p1");
  gauge.port = "1-1.2";
  ASSERT_EQ(b.run_.Begin(GaugeAction::Set, gauge), ActionStart::Go);
  EXPECT_TRUE(b.hid_.TryLockGauge({GaugeLockName::By::Port, "1-1.2"}, HidLockMode::Shared).Busy());
  EXPECT_FALSE(b.hid_.TryLockGauge({GaugeLockName::By::Serial, "1-1.2"}, HidLockMode::Shared).Busy())
      << "a serial number that reads like the port is another gauge";
  b.run_.End();
}

// The update's locks are held through the wait and the check after it:
// another program started while the gauge restarts is refused, at its old
// node, by its name, and at the new node it comes back at; once the check
// is over, the gauge is free.
TEST(GaugeRun, TheGaugeStaysLockedUntilItsReturnIsChecked) {
  Bench b;
  b.UpdateAndAwait();
  EXPECT_TRUE(b.OthersRefused("p1"));
  b.gauge_.Vanish();
  b.Pass({});
  EXPECT_TRUE(b.run_.Away());
  EXPECT_TRUE(b.hid_.TryLockGauge({GaugeLockName::By::Serial, "A"}, HidLockMode::Shared).Busy());
  b.PlugPath("p2");
  b.gauge_.Reconnect();
  b.roster_.Publish({Listed("A", "p2")});
  const auto back = b.run_.Look();
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(b.run_.Begin(GaugeAction::Identify, *back), ActionStart::Go);
  EXPECT_TRUE(b.OthersRefused("p2")) << "free while the run identifies its gauge";
  EXPECT_TRUE(b.run_.Identify());
  b.run_.End();
  EXPECT_EQ(b.run_.Outcome(), ReturnOutcome::Back);
  // Checked: free for whatever comes next.
  EXPECT_FALSE(b.hid_.TryLock("p2", HidLockMode::Exclusive).Busy());
  EXPECT_FALSE(b.hid_.TryLockGauge({GaugeLockName::By::Serial, "A"}, HidLockMode::Exclusive).Busy());
  EXPECT_EQ(b.WritesAfterClosing(), 0);
}

// An update holds its gauge, whatever it comes back as, until its check is
// done or its wait is over: another program of this version that would
// begin writing what is listed meanwhile is refused. Gauges that cannot be
// the one restarting are left to it: another serial number, a gauge
// without one on another hub, an identification.
TEST(GaugeRun, AnUpdateHoldsItsGaugeWhateverItComesBackAs) {
  struct Case {
    const char* name;
    RosterEntry updated;  // at p1
    RosterEntry other;    // at p2, listed while the updated gauge is away
    GaugeAction action;   // what the other program begins
    bool held;
  };
  const Case cases[] = {
      {"back with its serial number", AtPort("A", "p1", "1-1.3"), AtPort("A", "p2", "1-1.3"), GaugeAction::Update,
       true},
      {"back without it at its port", AtPort("A", "p1", "1-1.3"), AtPort("", "p2", "1-1.3"), GaugeAction::Set, true},
      {"back without it at another port of the hub", AtPort("A", "p1", "1-1.3"), AtPort("", "p2", "1-1.4"),
       GaugeAction::Update, true},
      {"back without it on the root hub", AtPort("A", "p1", "2-1"), AtPort("", "p2", "2-4"), GaugeAction::Update,
       true},
      {"no port known, back without serial", Listed("A", "p1"), Listed("", "p2"), GaugeAction::Update, true},
      {"neither serial nor port", Listed("", "p1"), Listed("", "p2"), GaugeAction::Update, true},
      {"no serial, back at another port of the hub", AtPort("", "p1", "1-1.3"), AtPort("", "p2", "1-1.5"),
       GaugeAction::Update, true},
      {"no serial, and another with one on the hub", AtPort("", "p1", "1-1.3"), AtPort("B", "p2", "1-1.5"),
       GaugeAction::Update, true},
      {"another serial number on the hub", AtPort("A", "p1", "1-1.3"), AtPort("B", "p2", "1-1.4"),
       GaugeAction::Update, false},
      {"without serial on another hub", AtPort("A", "p1", "1-1.3"), AtPort("", "p2", "1-2.1"), GaugeAction::Update,
       false},
      {"without serial, port known beside none", Listed("A", "p1"), AtPort("", "p2", "1-1.4"), GaugeAction::Update,
       false},
      {"an identification at another port of the hub", AtPort("A", "p1", "1-1.3"), AtPort("", "p2", "1-1.4"),
       GaugeAction::Identify, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench b;
    b.UpdateAndAwait(c.updated);
    b.gauge_.Vanish();
    b.Pass({});
    ASSERT_TRUE(b.run_.Away());
    b.PlugPath("p2");
    // Another program of this version, with a run of its own.
    GaugeRun other(b.updater_, b.hid_, [&b] { return b.now_; });
    EXPECT_EQ(other.Begin(c.action, c.other), c.held ? ActionStart::Busy : ActionStart::Go);
    other.End();
    other.StopWaitingForFree();
    // The wait is over: the gauge is free for whatever comes next.
    EXPECT_TRUE(b.TimeUp().returnEnded);
    b.run_.EndAwait();
    EXPECT_EQ(other.Begin(c.action, c.other), ActionStart::Go);
    other.End();
  }
}

// Two writers of gauges with serial numbers on one hub, the first one
// restarting, a gauge without one on it waiting for both: each with a run
// of its own, as ovgauge's workers are.
TEST(GaugeRun, GaugesWithSerialNumbersOnOneHubAreWrittenSideBySide) {
  Bench b;
  b.UpdateAndAwait(AtPort("A", "p1", "1-1.3"));
  GaugeRun second(b.updater_, b.hid_, [&b] { return b.now_; });
  GaugeRun third(b.updater_, b.hid_, [&b] { return b.now_; });
  b.PlugPath("p2");
  b.PlugPath("p3");
  EXPECT_EQ(second.Begin(GaugeAction::Update, AtPort("B", "p2", "1-1.4")), ActionStart::Go);
  EXPECT_EQ(third.Begin(GaugeAction::Update, AtPort("", "p3", "1-1.5")), ActionStart::Busy);
  b.TimeUp();
  b.run_.EndAwait();
  b.now_ += kBusyRetry;
  EXPECT_FALSE(third.Tick().gaugeFree) << "free while the second gauge is written";
  second.End();
  b.now_ += kBusyRetry;
  EXPECT_TRUE(third.Tick().gaugeFree);
}

// A gauge another program holds is looked at again once a kBusyRetry has
// passed on the run's clock, without a report; free, the front end is told.
TEST(GaugeRun, ABusyGaugeIsLookedAtAgainUntilItIsFree) {
  Bench b;
  HidLockAttempt other = b.hid_.TryLockGauge({GaugeLockName::By::Serial, "A"}, HidLockMode::Exclusive);
  EXPECT_EQ(b.run_.Begin(GaugeAction::Update, b.a_), ActionStart::Busy);
  EXPECT_TRUE(b.run_.WaitingForFree());
  b.now_ += kBusyRetry / 2;
  EXPECT_FALSE(b.run_.Tick().gaugeFree);
  other = {};
  EXPECT_FALSE(b.run_.Tick().gaugeFree) << "looked before its time";
  b.now_ += kBusyRetry / 2;
  EXPECT_TRUE(b.run_.Tick().gaugeFree);
  EXPECT_FALSE(b.run_.WaitingForFree());
  EXPECT_EQ(b.hid_.LocksHeld("p1"), (std::pair{0, 0})) << "the look keeps nothing";
  EXPECT_TRUE(b.gauge_.Records().empty()) << "the look sent a report";
}

TEST(GaugeRun, AGaugeBackInTimeWithWhatWasWrittenIsBack) {
  Bench b;
  b.UpdateAndAwait();
  b.Pass({});
  EXPECT_TRUE(b.run_.AwaitingReturn());
  b.PlugPath("p2");
  b.Pass({Listed("A", "p2")});
  EXPECT_EQ(b.run_.Outcome(), ReturnOutcome::Back);
  EXPECT_EQ(b.run_.OutcomeMessage(), "");
  GaugeResult result;
  result.wroteBios = true;
  b.run_.ConcludeUpdate(result);
  EXPECT_EQ(result.kind, ResultKind::Updated);
  EXPECT_EQ(result.message, "OK");
  EXPECT_TRUE(result.checkedAfter);
  EXPECT_EQ(result.after.bios, test::Carried().BiosLabel()) << "what the gauge showed when it was back";
}

// Whatever the gauge does after the closing command, it is never reported
// as updated unless it identifies with the images (or never leaves the bus,
// or is not seen again: then with the warning that it was not checked), and
// nothing is written to it again.
TEST(GaugeRun, AGaugeThatMisbehavesAfterItsUpdateIsNotReportedUpdated) {
  struct Story {
    const char* name;
    std::function<void(Bench&)> after;  // the passes after the closing command
    ReturnOutcome outcome;
    std::string message;
    ResultKind kind;  // of the update's result
  };
  const Story stories[] = {
      {"leaves again before it answers",
       [](Bench& t) {
         t.gauge_.Vanish();
         t.Pass({});
         t.Pass({Listed("A", "p2")});  // listed, but still silent
         t.Pass({});
       },
       ReturnOutcome::NotBack, kNotBackToBeChecked, ResultKind::Updated},
      {"stays listed without answering",
       [](Bench& t) {
         t.gauge_.Vanish();
         t.Pass({});
         t.Pass({Listed("A", "p2")});
       },
       ReturnOutcome::NotIdentified, NotIdentifiedAfterUpdate(gauge::kWrongData), ResultKind::Failed},
      {"back as another gauge's serial number",
       [](Bench& t) {
         t.Pass({});
         t.PlugPath("p2");
         t.Pass({Listed("B", "p2")});
       },
       ReturnOutcome::NotBack, kNotBackToBeChecked, ResultKind::Updated},
      {"back without serial number",
       [](Bench& t) {
         t.Pass({});
         t.PlugPath("p2");
         t.Pass({Listed("", "p2")});
       },
       ReturnOutcome::WithoutSerial, kBackWithoutSerial, ResultKind::Failed},
      {"back while an earlier version's program holds its new node",
       [](Bench& t) {
         t.Pass({});
         t.PlugPath("p2");
         HidLockAttempt other = t.hid_.TryLock("p2", HidLockMode::Exclusive);
         t.Pass({Listed("A", "p2")});
         t.Pass({Listed("A", "p2")});
       },
       ReturnOutcome::HeldByAnother, kBackHeldByAnother, ResultKind::Failed},
      {"back twice, the second time without serial number",
       [](Bench& t) {
         t.gauge_.Vanish();
         t.Pass({});
         t.PlugPath("p2");
         t.Pass({Listed("A", "p2")});  // silent yet
         t.Pass({});
         t.gauge_.Reconnect();
         t.PlugPath("p3");
         t.Pass({Listed("", "p3")});
       },
       ReturnOutcome::WithoutSerial, kBackWithoutSerial, ResultKind::Failed},
      {"never leaves the bus and is not looked at",
       [](Bench&) {},
       ReturnOutcome::NeverLeft, "", ResultKind::Updated},
      {"back with the old images",
       [](Bench& t) {
         t.Pass({});
         SimulatedGauge::MakeNeedingBothImages(t.gauge_);
         t.PlugPath("p2");
         t.Pass({Listed("A", "p2")});
       },
       ReturnOutcome::OldVersions, "", ResultKind::Failed},
  };
  for (const Story& s : stories) {
    SCOPED_TRACE(s.name);
    Bench t;
    t.UpdateAndAwait();
    s.after(t);
    const bool waited = t.run_.AwaitingReturn();
    EXPECT_EQ(t.TimeUp().returnEnded, waited);
    EXPECT_EQ(t.run_.Outcome(), s.outcome);
    if (s.outcome == ReturnOutcome::OldVersions) {
      EXPECT_NE(t.run_.OutcomeMessage().find("after the update, not"), std::string::npos)
          << t.run_.OutcomeMessage();
    } else {
      EXPECT_EQ(t.run_.OutcomeMessage(), s.message);
    }
    GaugeResult result;
    result.command = GaugeAction::Update;
    result.wroteBios = result.wroteDatabase = true;
    t.run_.ConcludeUpdate(result);
    EXPECT_EQ(result.kind, s.kind);
    EXPECT_EQ(t.WritesAfterClosing(), 0);
  }
}

// A gauge that comes back twice: the wait ended with the first return; the
// second is a plain plug for the front end, not a second outcome.
TEST(GaugeRun, ASecondReturnChangesNothing) {
  Bench b;
  b.UpdateAndAwait();
  b.Pass({});
  b.PlugPath("p2");
  b.Pass({Listed("A", "p2")});
  ASSERT_EQ(b.run_.Outcome(), ReturnOutcome::Back);
  b.run_.EndAwait();

  b.Pass({});
  b.PlugPath("p3");
  b.Pass({Listed("", "p3")});  // even without its serial number now
  EXPECT_EQ(b.run_.Outcome(), ReturnOutcome::Back);
  EXPECT_FALSE(b.TimeUp().returnEnded);
  EXPECT_EQ(b.run_.Outcome(), ReturnOutcome::Back);
  EXPECT_TRUE(b.roster_.Entries().at(0).returnOf.empty()) << "paired with a gauge no longer awaited";
  EXPECT_EQ(b.WritesAfterClosing(), 0);
}

// A gauge that never left the bus is identified once more when the wait is
// over, still under the update's locks: its result carries what it shows.
TEST(GaugeRun, AGaugeThatNeverLeftIsIdentifiedOnceMoreAtTheWaitsEnd) {
  struct Case {
    const char* name;
    std::function<void(SimulatedGauge&)> meanwhile;
    ReturnOutcome outcome;
    ResultKind kind;
    bool checkedAfter;
  };
  const Case cases[] = {
      {"shows the images written", [](SimulatedGauge&) {}, ReturnOutcome::NeverLeft, ResultKind::Updated, true},
      {"shows its old images", [](SimulatedGauge& g) { SimulatedGauge::MakeNeedingBothImages(g); },
       ReturnOutcome::OldVersions, ResultKind::Failed, true},
      {"answers nothing", [](SimulatedGauge& g) { g.Vanish(); }, ReturnOutcome::NotIdentified, ResultKind::Failed,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bench t;
    t.UpdateAndAwait();
    c.meanwhile(t.gauge_);
    ASSERT_TRUE(t.TimeUp().returnEnded);
    ASSERT_EQ(t.run_.Outcome(), ReturnOutcome::NeverLeft);
    EXPECT_TRUE(t.OthersRefused("p1")) << "let go before it was identified once more";
    t.run_.CheckStayed();
    EXPECT_EQ(t.run_.Outcome(), c.outcome);
    EXPECT_FALSE(t.OthersRefused("p1")) << "still held after the check";
    GaugeResult result;
    result.command = GaugeAction::Update;
    result.wroteBios = result.wroteDatabase = true;
    t.run_.ConcludeUpdate(result);
    EXPECT_EQ(result.kind, c.kind);
    EXPECT_EQ(result.checkedAfter, c.checkedAfter);
    EXPECT_EQ(result.after.bios, c.checkedAfter ? t.updater_.Shown().bios : gauge::kNoVersion);
    if (c.outcome == ReturnOutcome::OldVersions) {
      EXPECT_EQ(result.after.bios, "v1.4");
    }
    EXPECT_EQ(t.WritesAfterClosing(), 0);
  }
}

// A gauge back after the wait for it was over is checked, once, at its next
// identification under the same name: as the watch's late return is, and
// as the window's next pass finds it.
TEST(GaugeRun, AGaugeBackAfterTheWaitIsCheckedWhenItIsIdentified) {
  for (const bool oldImages : {false, true}) {
    SCOPED_TRACE(oldImages ? "old images" : "images written");
    Bench t;
    t.UpdateAndAwait();
    t.Pass({});
    ASSERT_TRUE(t.TimeUp().returnEnded);
    ASSERT_EQ(t.run_.Outcome(), ReturnOutcome::NotBack);
    t.run_.EndAwait();
    if (oldImages) SimulatedGauge::MakeNeedingBothImages(t.gauge_);
    t.PlugPath("p2");
    const RosterEntry back = Listed("A", "p2");
    t.roster_.Publish({back});

    // The window: its next identification of the gauge.
    ASSERT_EQ(t.run_.Begin(GaugeAction::Identify, back), ActionStart::Go);
    ASSERT_TRUE(t.run_.Identify());
    t.run_.End();
    const std::string lateCheck = t.run_.LateCheckMessage();
    EXPECT_EQ(lateCheck.find("after the update, not") != std::string::npos, oldImages) << lateCheck;
    EXPECT_EQ(lateCheck.empty(), !oldImages) << lateCheck;
    ASSERT_EQ(t.run_.Begin(GaugeAction::Identify, back), ActionStart::Go);
    ASSERT_TRUE(t.run_.Identify());
    t.run_.End();
    EXPECT_EQ(t.run_.LateCheckMessage(), "") << "checked twice";

    // The watch: a run of its own checks it under the update's locks.
    GaugeRun check(t.updater_, t.hid_, [&t] { return t.now_; });
    ASSERT_EQ(check.Begin(GaugeAction::Update, back), ActionStart::Go);
    check.AwaitLateReturn(t.roster_);
    const auto listed = check.Look();
    ASSERT_TRUE(listed.has_value());
    EXPECT_TRUE(t.OthersRefused("p2"));
    ASSERT_EQ(check.Begin(GaugeAction::Identify, *listed), ActionStart::Go);
    check.Identify();
    check.End();
    EXPECT_EQ(check.Outcome(), oldImages ? ReturnOutcome::OldVersions : ReturnOutcome::Back);
    check.EndAwait();
    GaugeResult record;
    record.command = GaugeAction::Update;
    record.completes = "the update";
    check.ConcludeLateReturn(record);
    EXPECT_EQ(record.command, GaugeAction::Identify);
    EXPECT_EQ(record.kind, oldImages ? ResultKind::Failed : ResultKind::Identified);
    EXPECT_EQ(record.message, oldImages ? lateCheck : kBackLateWithImages);
    EXPECT_EQ(record.after.bios, oldImages ? "v1.4" : t.updater_.Shown().bios);
    EXPECT_EQ(t.WritesAfterClosing(), 0);
  }
}

// The order over the same blocks: events nobody asked for change nothing,
// and an update's outcome is concluded once, at the end of its wait, with
// every lock let go.
class QuietListener final : public RunListener {
 public:
  bool Reopen(const RosterEntry&) override { return true; }
  std::string Status() const override { return {}; }
  void Warn(const std::string&) override {}
};

TEST(GaugeOrder, EventsNobodyAskedForChangeNothing) {
  Bench b;
  QuietListener listener;
  GaugeOrder order(b.updater_, b.hid_, [&b] { return b.now_; }, b.roster_, listener);
  b.roster_.Publish({b.a_});
  // A change notice and ticks before anything was asked.
  order.Notice();
  order.Tick();
  EXPECT_FALSE(order.Pass().has_value());
  EXPECT_FALSE(order.Concluded());

  RunRequest update;
  update.action = GaugeAction::Update;
  update.gauge = b.a_;
  ASSERT_EQ(order.Want(update), OrderStart::Done);
  EXPECT_TRUE(order.Awaiting());
  EXPECT_FALSE(order.Concluded()) << "concluded before the return was checked";
  EXPECT_TRUE(b.OthersRefused("p1")) << "let go before the return was checked";
  b.now_ += kReturnWait;
  order.Tick();
  ASSERT_TRUE(order.Concluded());
  EXPECT_EQ(order.Outcome().kind, ResultKind::Updated);
  EXPECT_EQ(order.Back(), ReturnOutcome::NeverLeft);
  // Ticks and notices after the run ended.
  const std::string id = order.Outcome().recordId;
  b.now_ += kReturnWait;
  order.Tick();
  order.Notice();
  EXPECT_EQ(order.Outcome().recordId, id) << "concluded twice";
  EXPECT_EQ(b.hid_.LocksHeld("p1"), (std::pair{0, 0}));
  EXPECT_FALSE(b.hid_.TryLockGauge({GaugeLockName::By::Serial, "A"}, HidLockMode::Exclusive).Busy());
}


// Reopens a gauge where it is listed: the gauge plugged in at that node.
class NodeListener final : public RunListener {
 public:
  NodeListener(GaugeUpdater& updater, std::map<std::string, SimulatedGauge*> nodes)
      : updater_(updater), nodes_(std::move(nodes)) {}
  bool Reopen(const RosterEntry& gauge) override {
    const auto it = nodes_.find(gauge.path);
    if (it == nodes_.end()) return false;
    updater_.SetCurrentDevice(it->second);
    return true;
  }
  std::string Status() const override { return {}; }
  void Warn(const std::string&) override {}

 private:
  GaugeUpdater& updater_;
  std::map<std::string, SimulatedGauge*> nodes_;
};

// A's wait is set aside by B's update; both restart and are listed back in
// one device pass. The front end is shown one of them to identify; the
// other is checked all the same, not left to run out of time as not back.
TEST(GaugeOrder, TwoGaugesBackInOnePassAreBothChecked) {
  Bench b;
  SimulatedGauge second{u"B"};
  SimulatedGauge::MakeNeedingBothImages(second);
  InMemoryHidInterface itf;
  itf.Instance = 100;
  itf.Path = "q1";
  itf.VendorID = gauge::kVendorId;
  itf.ProductID = gauge::kProductId;
  itf.Backend = &second;
  b.hid_.Plug(itf);
  NodeListener listener(b.updater_, {{"p1", &b.gauge_}, {"p2", &b.gauge_}, {"q1", &second}, {"q2", &second}});
  GaugeOrder order(b.updater_, b.hid_, [&b] { return b.now_; }, b.roster_, listener);
  const RosterEntry a = b.a_, bAt1 = Listed("B", "q1");
  b.roster_.Publish({a, bAt1});

  RunRequest update;
  update.action = GaugeAction::Update;
  update.gauge = a;
  ASSERT_EQ(order.Want(update), OrderStart::Done);
  ASSERT_TRUE(order.Awaiting());
  listener.Reopen(bAt1);
  update.gauge = bAt1;
  ASSERT_EQ(order.Want(update), OrderStart::Done);
  ASSERT_TRUE(order.Awaiting());

  // Both leave the bus, then are back at new nodes in one pass.
  b.roster_.Publish({});
  EXPECT_FALSE(order.Pass().has_value());
  b.PlugPath("p2");
  itf.Instance = 101;
  itf.Path = "q2";
  b.hid_.Plug(itf);
  b.roster_.Publish({Listed("A", "p2"), Listed("B", "q2")});
  const auto shown = order.Pass();
  ASSERT_TRUE(shown.has_value());
  // The front end identifies the gauge it is shown: the check of its return.
  RunRequest identify;
  identify.gauge = *shown;
  ASSERT_TRUE(listener.Reopen(*shown));
  ASSERT_EQ(order.Want(identify), OrderStart::Done);
  EXPECT_FALSE(order.Awaiting()) << "a gauge back in the pass is still awaited";
  b.now_ += kReturnWait;
  order.Tick();
  EXPECT_EQ(order.Back(), ReturnOutcome::Back) << "the last wait's outcome";
  EXPECT_EQ(b.hid_.LocksHeld("p2"), (std::pair{0, 0}));
  EXPECT_EQ(b.hid_.LocksHeld("q2"), (std::pair{0, 0}));
  EXPECT_FALSE(b.hid_.TryLockGauge({GaugeLockName::By::Serial, "A"}, HidLockMode::Exclusive).Busy());
  EXPECT_FALSE(b.hid_.TryLockGauge({GaugeLockName::By::Serial, "B"}, HidLockMode::Exclusive).Busy());
}

}  // namespace
}  // namespace ovg
