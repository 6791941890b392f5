#include "scenarios/WindowScenarios.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/GaugeIdentity.h"
#include "app/GaugeRun.h"
#include "app/GaugeUpdater.h"
#include "app/WindowProgram.h"
#include "support/CarriedFigures.h"

namespace ovg::test {
namespace {

using Kind = ScenarioStep::Kind;

ScenarioStep Settings(std::string text) { return {.kind = Kind::Settings, .text = std::move(text)}; }
ScenarioStep Start() { return {.kind = Kind::Start}; }
ScenarioStep Plug(unsigned gauge, std::string description) {
  return {.kind = Kind::Plug, .gauge = gauge, .text = std::move(description)};
}
ScenarioStep Unplug(unsigned gauge) { return {.kind = Kind::Unplug, .gauge = gauge}; }
ScenarioStep Hold(unsigned gauge) { return {.kind = Kind::Hold, .gauge = gauge}; }
ScenarioStep Release(unsigned gauge) { return {.kind = Kind::Release, .gauge = gauge}; }
ScenarioStep Press(WindowButton button) { return {.kind = Kind::Press, .button = button}; }
ScenarioStep PressWithCtrl(WindowButton button) { return {.kind = Kind::Press, .button = button, .ctrl = true}; }
ScenarioStep PressAndClose(WindowButton button, std::vector<std::string> during) {
  return {.kind = Kind::PressAndClose, .during = std::move(during), .button = button};
}
ScenarioStep Close(bool closes) { return {.kind = Kind::Close, .closes = closes}; }
ScenarioStep Expect(WindowView view) { return {.kind = Kind::Expect, .view = std::move(view)}; }
ScenarioStep ExpectGauge(unsigned gauge, GaugeView holds) {
  return {.kind = Kind::ExpectGauge, .gauge = gauge, .holds = holds};
}

using List = std::vector<std::string>;
const std::string kNone = "---";

// A gauge identified with what it holds: listed alone, lamp on, both
// actions enabled.
WindowView Identified(const std::string& listed, const std::string& bios, const std::string& database) {
  return {.lamp = true, .list = List{listed}, .selected = listed, .bios = bios, .database = database,
          .start = true, .set = true};
}
// Nothing identified: the labels empty, both actions disabled.
WindowView NothingIdentified(std::optional<List> list, std::optional<std::string> status) {
  return {.status = std::move(status), .lamp = false, .list = std::move(list), .boot = kNone, .bios = kNone,
          .database = kNone, .start = false, .set = false};
}

std::vector<WindowScenario> MakeTable() {
  const auto& carried = Carried();
  const std::string bios = carried.BiosLabel(), database = carried.DatabaseLabel();
  // What the described gauges hold before an update (docs/fake-gauges.md).
  const std::string oldBios = "v1.4", oldDatabase = "v0.9";
  const std::string upToDate = text::kUpToDate;
  const std::string notBack = Sentence(kNotBackToBeChecked);
  const std::string restarting = Sentence(kRestarting);
  const GaugeView updatedOnce{.carriedBios = true, .carriedDatabase = true, .updatesEnded = 1};

  std::vector<WindowScenario> table = {
      {"IdentifyShowsTheVersionsAndUnplugClearsThem",
       {Plug(1, "serial OVG-ID; needs-update; boot 1.2"), Start(),
        Expect({.lamp = true, .list = List{"OVG-ID"}, .selected = "OVG-ID", .boot = "v1.2", .bios = oldBios,
                .database = oldDatabase, .start = true, .set = true, .exit = true}),
        Unplug(1), Expect(NothingIdentified(List{}, std::nullopt))}},
      {"AnUpToDateGaugeSaysSo",
       {Plug(1, "serial OVG-CURRENT; up-to-date"), Start(),
        Expect({.status = upToDate, .lamp = true, .list = List{"OVG-CURRENT"}, .bios = bios, .database = database,
                .start = true, .set = true})}},
      {"AGaugeDemandingANewerToolIsRefused",
       {Plug(1, "serial OVG-NEWER; needs-update; requires 2.1"), Start(),
        Expect(NothingIdentified(List{"OVG-NEWER"}, std::string("Setup Tool v2.1x or newer required!")))}},
      {"AGaugeGivingWrongDataIsRefused",
       {Plug(1, "serial OVG-WRONG; fail data-read 2"), Start(),
        Expect(NothingIdentified(List{"OVG-WRONG"}, IdentifyFailure("")))}},
      {"UpdateOfBothImages",
       {Plug(1, "serial OVG-BOTH; needs-update"), Start(), Expect(Identified("OVG-BOTH", oldBios, oldDatabase)),
        Press(WindowButton::Start),
        // After a BIOS write START UPDATE waits for the next identification.
        Expect({.status = std::string(text::kOk), .start = false, .exit = true}),
        ExpectGauge(1, {.carriedBios = true, .carriedDatabase = true, .updatesEnded = 1, .clockSet = true})}},
      {"UpdateOfTheBiosOnly",
       {Plug(1, "serial OVG-NOBIOS; no-bios"), Start(),
        Expect({.status = std::string(kUpdateAgain), .bios = std::string(text::kNoBios), .database = database,
                .start = true}),
        Press(WindowButton::Start), Expect({.status = std::string(text::kOk), .exit = true}),
        ExpectGauge(1, updatedOnce)}},
      {"UpdateOfAnUpToDateGaugeOnlyEndsTheRun",
       {Plug(1, "serial OVG-NOTHING; up-to-date"), Start(), Expect(Identified("OVG-NOTHING", bios, database)),
        Press(WindowButton::Start), Expect({.status = std::string(text::kOk), .start = true, .exit = true}),
        ExpectGauge(1, updatedOnce)}},
      // Ctrl on START UPDATE writes both images whatever the gauge holds:
      // the BIOS blocks (the first block's report twice) and the database
      // pages.
      {"CtrlWritesBothImagesIntoAnUpToDateGauge",
       {Plug(1, "serial OVG-CTRL; up-to-date"), Start(), Expect(Identified("OVG-CTRL", bios, database)),
        Press(WindowButton::Start), ExpectGauge(1, {.updatesEnded = 1, .dataWrites = 0}),
        Expect({.status = std::string(text::kOk), .start = true}), PressWithCtrl(WindowButton::Start),
        ExpectGauge(1, {.updatesEnded = 2,
                        .dataWrites = static_cast<int>(1 + carried.biosBlocks + carried.flashPages)})}},
      {"SetSendsTheClockAndTheContrast",
       {Settings("[CONFIG]\r\nSETCLOCK=TRUE\r\nSETCONTRAST=TRUE\r\nCONTRAST=33\r\n"),
        Plug(1, "serial OVG-SET; up-to-date"), Start(), Expect(Identified("OVG-SET", bios, database)),
        Press(WindowButton::Set), ExpectGauge(1, {.updatesEnded = 0, .contrast = 33, .clockSet = true}),
        // SET alone ends no update: START UPDATE stays.
        Expect({.status = std::string(text::kOk), .start = true, .set = true})}},
      {"AGaugeVanishingMidBiosIsWrittenAgainAfterReplugging",
       {Plug(1, "serial OVG-VANISH; vanishes"), Start(), Expect(Identified("OVG-VANISH", oldBios, oldDatabase)),
        Press(WindowButton::Start),
        // A failed BIOS write leaves EXIT disabled.
        Expect({.status = std::string(text::kBiosProgramError), .exit = false}),
        Expect(NothingIdentified(List{}, std::nullopt)),
        // Plugged in again, without the fault: it holds what the write left.
        Plug(1, "serial OVG-VANISH"),
        Expect({.status = std::string(kUpdateAgain), .lamp = true, .bios = std::string(text::kNoBios),
                .start = true}),
        Press(WindowButton::Start), Expect({.status = std::string(text::kOk), .exit = true}),
        ExpectGauge(1, {.carriedBios = true, .carriedDatabase = true})}},
      {"AGaugeVanishingMidDatabaseIsListedNoMore",
       {Plug(1, "serial OVG-VANISH-DB; needs-update; vanish data-write 200"), Start(),
        Expect(Identified("OVG-VANISH-DB", oldBios, oldDatabase)), Press(WindowButton::Start),
        Expect({.status = std::string(text::kDataflashUploadError)}),
        Expect(NothingIdentified(List{}, std::nullopt)), ExpectGauge(1, {.updatesEnded = 0})}},
      {"AGaugePluggedInAfterTheStartAndASecondOne",
       {Start(), Expect(NothingIdentified(List{}, std::string())), Plug(1, "serial OVG-HOT-A; up-to-date"),
        Expect(Identified("OVG-HOT-A", bios, database)), Plug(2, "serial OVG-HOT-B; needs-update"),
        // The shown gauge stays selected.
        Expect({.lamp = true, .list = List{"OVG-HOT-A", "OVG-HOT-B"}, .selected = "OVG-HOT-A", .bios = bios}),
        // Unplugging it selects the one left.
        Unplug(1), Expect({.lamp = true, .list = List{"OVG-HOT-B"}, .selected = "OVG-HOT-B", .bios = oldBios})}},
      {"AGaugeAnotherProgramHoldsIsLeftAloneUntilItIsFree",
       {Plug(1, "serial OVG-BUSY; needs-update"), Hold(1), Start(),
        Expect({.status = gauge::BusyMessage("OVG-BUSY"), .lamp = false, .start = false, .set = false}),
        ExpectGauge(1, {.updatesEnded = 0, .contrast = -1}), Release(1),
        Expect(Identified("OVG-BUSY", oldBios, oldDatabase)), Press(WindowButton::Start),
        Expect({.status = std::string(text::kOk)}), ExpectGauge(1, updatedOnce)}},
      {"CloseDuringAnUpdateIsRefusedAndTheUpdateEnds",
       {Plug(1, "serial OVG-CLOSE; needs-update; latency 3"), Start(),
        Expect(Identified("OVG-CLOSE", oldBios, oldDatabase)),
        PressAndClose(WindowButton::Start, {text::kWritingBios, text::kWritingDatabase}),
        // The run's own last word comes back once it has ended.
        Expect({.status = std::string(text::kOk), .exit = true, .open = true}), ExpectGauge(1, updatedOnce),
        Close(true)}},
  };

  // After the update the gauge restarts: it leaves the bus and comes back
  // as a new device, or not. While it is away the status says so; once it
  // is back the window shows what it holds and whether that is what was
  // written. A row whose end is the end of the wait (the gauge not back,
  // late, or another in its place) waits out its 10 seconds on the real
  // clock.
  struct Return {
    const char* name;
    const char* serial;
    const char* restart;
    std::optional<std::string> listed;  // none: not back
    bool carried;                       // back with the carried versions
    std::string status;
    bool longAway;  // away long enough to see the restart and the end of the wait
    int restarts;   // its starts after the update
  };
  const Return returns[] = {
      {"AfterTheUpdateTheGaugeIsBack", "OVG-BACK", "restart 300", "OVG-BACK", true, upToDate, false, 1},
      {"AfterTheUpdateTheGaugeIsBackLate", "OVG-LATE", "restart 12000", "OVG-LATE", true, upToDate, true, 1},
      {"AfterTheUpdateTheGaugeIsNotBack", "OVG-NEVER", "restart 300 never", std::nullopt, false, notBack, true, 1},
      {"AfterTheUpdateTheGaugeIsBackWithItsOldVersions", "OVG-OLD", "restart 300 old-versions", "OVG-OLD", false,
       "The gauge shows BIOS " + oldBios + " and database " + oldDatabase + " after the update, not " + bios +
           " and " + database,
       false, 1},
      {"AfterTheUpdateTheGaugeIsBackWithoutSerial", "OVG-NOSERIAL", "restart 300 no-serial", gauge::kSerialMissing,
       true, Sentence(kBackWithoutSerial), false, 1},
      // The first look at it finds it starting once more: checked when it is
      // back the second time.
      {"AfterTheUpdateTheGaugeIsBackTwice", "OVG-TWICE", "restart 300 twice", "OVG-TWICE", true, upToDate, false, 2},
      // Another gauge in its place is shown as what it is, and the updated
      // one as not back.
      {"AfterTheUpdateAnotherGaugeIsBackInItsPlace", "OVG-GONE", "restart 300 as OVG-OTHER", "OVG-OTHER", true,
       notBack, false, 1},
  };
  for (const Return& r : returns) {
    WindowScenario row{r.name,
                       {Plug(1, std::string("serial ") + r.serial + "; needs-update; " + r.restart), Start(),
                        Expect(Identified(r.serial, oldBios, oldDatabase)), Press(WindowButton::Start),
                        ExpectGauge(1, {.updatesEnded = 1})}};
    if (r.longAway) {
      row.steps.push_back(Expect({.status = restarting, .list = List{}}));
      row.steps.push_back(Expect({.status = notBack}));
    }
    if (r.listed) {
      row.steps.push_back(Expect({.status = r.status, .list = List{*r.listed}, .bios = r.carried ? bios : oldBios,
                                  .database = r.carried ? database : oldDatabase, .start = true, .set = true}));
    } else {
      row.steps.push_back(Expect(NothingIdentified(List{}, r.status)));
    }
    // Written once, whatever came back.
    row.steps.push_back(ExpectGauge(1, {.updatesEnded = 1, .restarts = r.restarts}));
    table.push_back(std::move(row));
  }

  // A gauge that does not restart: the wait ends without a word of its
  // return and without a second look at it; START UPDATE waits for the next
  // identification as after any BIOS write.
  const WindowView ranOk{.status = std::string(text::kOk), .start = false, .exit = true};
  table.push_back({"AfterTheUpdateTheGaugeNeverLeaves",
                   {Plug(1, "serial OVG-STAYS; needs-update; restart off"), Start(),
                    Expect(Identified("OVG-STAYS", oldBios, oldDatabase)), Press(WindowButton::Start),
                    ExpectGauge(1, {.updatesEnded = 1}), Expect(ranOk), Hold(1),
                    Expect(ranOk), ExpectGauge(1, {.updatesEnded = 1, .restarts = 0}), Release(1)}});
  // Back while another program holds its new node, until the wait is
  // over: not checked, so not shown as updated; once free it is identified
  // as any gauge.
  const std::string held = Sentence(kBackHeldByAnother);
  table.push_back({"AfterTheUpdateTheGaugeIsBackHeldByAnotherProgram",
                   {Plug(1, "serial OVG-TAKEN; needs-update; restart 5000"), Start(),
                    Expect(Identified("OVG-TAKEN", oldBios, oldDatabase)), Press(WindowButton::Start),
                    ExpectGauge(1, {.updatesEnded = 1}), Expect({.status = restarting, .list = List{}}), Hold(1),
                    Expect({.status = held, .lamp = false, .list = List{"OVG-TAKEN"}, .bios = kNone,
                            .database = kNone, .start = false, .set = false}),
                    Release(1), Expect(Identified("OVG-TAKEN", bios, database)),
                    ExpectGauge(1, {.updatesEnded = 1, .restarts = 1})}});
  return table;
}

template <class T>
bool Agrees(const std::optional<T>& expected, const std::optional<T>& seen) {
  return !expected || expected == seen;
}

bool Shows(const WindowView& want, const WindowView& seen) {
  return Agrees(want.status, seen.status) && Agrees(want.lamp, seen.lamp) && Agrees(want.list, seen.list) &&
         Agrees(want.selected, seen.selected) && Agrees(want.boot, seen.boot) && Agrees(want.bios, seen.bios) &&
         Agrees(want.database, seen.database) && Agrees(want.start, seen.start) && Agrees(want.set, seen.set) &&
         Agrees(want.exit, seen.exit) && Agrees(want.open, seen.open);
}

bool Holds(const GaugeView& want, const GaugeView& seen) {
  return Agrees(want.carriedBios, seen.carriedBios) && Agrees(want.carriedDatabase, seen.carriedDatabase) &&
         Agrees(want.updatesEnded, seen.updatesEnded) && Agrees(want.dataWrites, seen.dataWrites) &&
         Agrees(want.contrast, seen.contrast) && Agrees(want.clockSet, seen.clockSet) &&
         Agrees(want.restarts, seen.restarts);
}

template <class T>
void Compare(const char* what, const std::optional<T>& expected, const std::optional<T>& seen) {
  if (!expected) return;
  EXPECT_EQ(::testing::PrintToString(*expected), seen ? ::testing::PrintToString(*seen) : "nothing") << what;
}

const char* ButtonName(WindowButton button) {
  switch (button) {
    case WindowButton::Start:
      return "START UPDATE";
    case WindowButton::Set:
      return "SET";
    case WindowButton::Exit:
      return "EXIT";
  }
  return "?";
}

}  // namespace

ui::MainControlId ControlOf(WindowButton button) {
  switch (button) {
    case WindowButton::Start:
      return ui::kIdButStart;
    case WindowButton::Set:
      return ui::kIdButSet;
    case WindowButton::Exit:
      break;
  }
  return ui::kIdButExit;
}

bool WindowScenario::Uses(ScenarioStep::Kind kind) const {
  return std::any_of(steps.begin(), steps.end(), [kind](const ScenarioStep& step) { return step.kind == kind; });
}

const std::vector<WindowScenario>& WindowScenarios() {
  static const std::vector<WindowScenario> table = MakeTable();
  return table;
}

void RunScenario(IWindowDriver& driver, const WindowScenario& scenario) {
  if (const std::string why = driver.CannotDrive(scenario); !why.empty()) GTEST_SKIP() << why;
  int number = 0;
  for (const ScenarioStep& step : scenario.steps) {
    SCOPED_TRACE(::testing::Message() << "step " << ++number);
    switch (step.kind) {
      case Kind::Settings:
        driver.WriteSettings(step.text);
        break;
      case Kind::Start:
        driver.Start();
        break;
      case Kind::Plug:
        driver.Plug(step.gauge, step.text);
        break;
      case Kind::Unplug:
        driver.Unplug(step.gauge);
        break;
      case Kind::Hold:
        // The window holds a gauge from its update until the end of the wait
        // for its return: the hold shows when that wait has let it go.
        if (!driver.RunUntil([&] { return driver.Hold(step.gauge); }, false)) {
          FAIL() << "gauge " << step.gauge << " was never free for another program";
        }
        break;
      case Kind::Release:
        driver.Release(step.gauge);
        break;
      case Kind::Press:
        driver.Press(step.button, step.ctrl);
        break;
      case Kind::PressAndClose: {
        const CloseDuringAction answer = driver.PressAndCloseDuring(step.button, step.during);
        ASSERT_EQ(answer.asked, step.during.size())
            << "the status never read \"" << (answer.asked < step.during.size() ? step.during[answer.asked] : "")
            << "\" during " << ButtonName(step.button);
        EXPECT_TRUE(answer.refused) << "the window closed during " << ButtonName(step.button);
        EXPECT_TRUE(answer.saidWhy) << "the status panel did not say \"" << WindowProgram::kCloseRefusedText << "\"";
        if (!answer.refused) return;
        break;
      }
      case Kind::Close:
        EXPECT_EQ(driver.Close(), step.closes);
        break;
      case Kind::Expect: {
        const bool shown = driver.RunUntil([&] { return Shows(step.view, driver.View()); }, step.view.list.has_value());
        if (shown) break;
        const WindowView seen = driver.View();
        Compare("status", step.view.status, seen.status);
        Compare("lamp", step.view.lamp, seen.lamp);
        Compare("gauge list", step.view.list, seen.list);
        Compare("selected gauge", step.view.selected, seen.selected);
        Compare("boot-loader label", step.view.boot, seen.boot);
        Compare("BIOS label", step.view.bios, seen.bios);
        Compare("database label", step.view.database, seen.database);
        Compare("START UPDATE enabled", step.view.start, seen.start);
        Compare("SET enabled", step.view.set, seen.set);
        Compare("EXIT enabled", step.view.exit, seen.exit);
        Compare("window open", step.view.open, seen.open);
        FAIL() << "the window did not show what the step expects";
      }
      case Kind::ExpectGauge: {
        const bool held = driver.RunUntil([&] { return Holds(step.holds, driver.Gauge(step.gauge)); }, false);
        if (held) break;
        const GaugeView seen = driver.Gauge(step.gauge);
        Compare("holds the carried BIOS", step.holds.carriedBios, seen.carriedBios);
        Compare("holds the carried database", step.holds.carriedDatabase, seen.carriedDatabase);
        Compare("updates ended", step.holds.updatesEnded, seen.updatesEnded);
        Compare("data reports written", step.holds.dataWrites, seen.dataWrites);
        Compare("stored contrast", step.holds.contrast, seen.contrast);
        Compare("clock set", step.holds.clockSet, seen.clockSet);
        Compare("restarts", step.holds.restarts, seen.restarts);
        FAIL() << "gauge " << step.gauge << " does not hold what the step expects";
      }
    }
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace ovg::test
