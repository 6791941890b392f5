// The main window's logic through the real HID controller over the in-memory
// platform, simulated gauges and a real settings file in a temp folder. Only
// the screen and the operating system are stand-ins.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/CarriedFigures.h"
#include "app/CarriedImages.h"
#include "app/GaugeIdentity.h"
#include "app/uMain.h"
#include "hid/inmemory/InMemoryHidPlatform.h"
#include "sim/SimulatedGauge.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "tests/app/MainFakes.h"

namespace ovg {
namespace {

using test::Carried;

using test::Debug;
using test::Os;
using test::Screen;

std::vector<SentCommand> WorkCommands(const SimulatedGauge& gauge) {
  std::vector<SentCommand> work;
  for (const auto& c : gauge.Commands()) {
    if (c.code != cmd::kStatus) work.push_back(c);
  }
  return work;
}

class MainTest : public ::testing::Test {
 protected:
  MainTest() {
    os.hid = &hid;
    os.exePath = folder.File("OVGauge_Up.exe");
  }

  // A gauge as an interface of the platform; it unplugs itself when it
  // vanishes.
  SimulatedGauge& AddGauge(std::u16string serial, std::uint32_t instance) {
    auto gauge = std::make_unique<SimulatedGauge>(serial);
    gauge->OnVanish = [this, instance] { hid.Unplug(instance); };
    gauges[instance] = std::move(gauge);
    return *gauges[instance];
  }
  void Plug(std::uint32_t instance, std::uint16_t vid = gauge::kVendorId,
            std::uint16_t pid = gauge::kProductId) {
    InMemoryHidInterface itf;
    itf.Instance = instance;
    itf.Path = "hid#" + std::to_string(instance);
    itf.VendorID = vid;
    itf.ProductID = pid;
    SimulatedGauge* gauge = gauges.count(instance) ? gauges[instance].get() : nullptr;
    if (gauge != nullptr) itf.SerialUnits = gauge->SerialNumber();
    itf.Backend = gauge;
    hid.Plug(itf);
  }
  void WriteSettings(const std::string& text) { ovg::test::WriteBytes(folder.File("OVGauge_Up.ini"), text); }
  std::string SettingsFile() const { return ovg::test::ReadBytes(folder.File("OVGauge_Up.ini")); }

  // Start-up as the program runs it: the window loads its components, then
  // FormCreate, FormShow, and the message loop delivers the controller's
  // first notice.
  void Start() {
    ConfigureMainIniFile(iniFile);
    hidCtrl = std::make_unique<THidDeviceController>(hid, nullptr, true);
    main = std::make_unique<TMain>(screen.controls, os, *hidCtrl, iniFile);
    main->SetDebugWindow(&debug);
    hidCtrl->EndLoading();
    main->Guarded([this] { main->FormCreate(nullptr); });
    main->Guarded([this] { main->FormShow(nullptr); });
    os.onClose = [this] { main->Guarded([this] { main->FormClose(nullptr); }); };
    hid.DispatchPending();
  }
  void Click(void (TMain::*handler)(void*)) {
    main->Guarded([this, handler] { (main.get()->*handler)(nullptr); });
  }

  ovg::test::TempFolder folder;
  InMemoryHidPlatform hid;
  std::map<std::uint32_t, std::unique_ptr<SimulatedGauge>> gauges;
  Screen screen;
  Os os;
  Debug debug;
  TAppIniFileStorage iniFile;
  std::unique_ptr<THidDeviceController> hidCtrl;
  std::unique_ptr<TMain> main;
};

// --- Start-up, identification, list ------------------------------------------------

TEST_F(MainTest, AFirstStartWithoutGaugeOrSettings) {
  Start();
  EXPECT_EQ(screen.caption.value, Carried().Title());
  EXPECT_EQ(screen.labBios.value, Carried().BiosLabel());
  EXPECT_EQ(screen.labDf.value, Carried().DatabaseLabel());
  EXPECT_EQ(main->ExeDir() + "OVGauge_Up.exe", os.exePath);
  EXPECT_TRUE(screen.chkClock.value);
  EXPECT_TRUE(screen.chkContrast.value);
  EXPECT_EQ(screen.spin.value, 20);
  EXPECT_EQ(screen.devices.Count(), 0);
  EXPECT_EQ(screen.labSDBios.value, "---");
  EXPECT_FALSE(screen.butStart.on);
  EXPECT_FALSE(screen.butSet.on);
  EXPECT_FALSE(screen.led.lit);
  EXPECT_EQ(screen.status.value, "");
  EXPECT_TRUE(os.beeps.empty());
  EXPECT_TRUE(os.errorBoxes.empty());
  EXPECT_EQ(main->CurrentDevice(), nullptr);

  // SET before any gauge was ever selected sends nothing.
  Click(&TMain::ButSetClick);
  EXPECT_EQ(hid.CallCount("SetFeature"), 0u);

  Click(&TMain::ButExitClick);
  EXPECT_EQ(os.closes, 1);
  const std::string file = SettingsFile();
  EXPECT_NE(file.find("[CONFIG]"), std::string::npos) << file;
  for (const char* line : {"DEVICE=\r\n", "SETCLOCK=TRUE\r\n", "SETCONTRAST=TRUE\r\n", "CONTRAST=20\r\n"}) {
    EXPECT_NE(file.find(line), std::string::npos) << line << " in " << file;
  }
}

TEST_F(MainTest, APluggedGaugeIsListedIdentifiedAndRemembered) {
  SimulatedGauge& gauge = AddGauge(u"ABC123", 1);
  SimulatedGauge::MakeUpToDate(gauge, CarriedImageBytes(CarriedImage::Bios), CarriedImageBytes(CarriedImage::Flash));
  Start();
  Plug(1);
  hid.DispatchPending();
  ASSERT_EQ(screen.devices.Count(), 1);
  EXPECT_EQ(screen.devices.Text(), "ABC123");
  EXPECT_TRUE(screen.led.lit);
  EXPECT_TRUE(screen.butStart.on);
  EXPECT_TRUE(screen.butSet.on);
  EXPECT_EQ(screen.butStart.focused, 1);
  EXPECT_EQ(screen.labBoot.value, "v1.2");
  EXPECT_EQ(screen.labSDBios.value, Carried().BiosLabel());
  EXPECT_EQ(screen.labSDDb.value, Carried().DatabaseLabel());
  EXPECT_EQ(screen.status.value, "Your Orvane-Gauge is up to date");
  EXPECT_EQ(main->SavedDeviceName(), "ABC123");
  EXPECT_NE(std::find(os.sleeps.begin(), os.sleeps.end(), 200u), os.sleeps.end());

  Click(&TMain::ButExitClick);
  EXPECT_NE(SettingsFile().find("DEVICE=ABC123\r\n"), std::string::npos);
}

struct RefusedCase {
  const char* name;
  std::function<void(SimulatedGauge&)> setup;
  const char* status;
};

TEST_F(MainTest, RefusedGaugesBeepAndLeaveTheActionsDisabled) {
  const RefusedCase cases[] = {
      {"wrong signature", [](SimulatedGauge& g) { g.InfoBlock()[3] = '3'; }, "Wrong Info: ER13"},
      {"newer tool required", [](SimulatedGauge& g) { g.SetRequiredToolVersion(1, 1); },
       "Setup Tool v1.1x or newer required!"},
      {"no answer", [](SimulatedGauge& g) { g.FailReport(ReportKind::DataRead, 2); }, "Wrong Data"},
  };
  std::uint32_t instance = 1;
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    os.beeps.clear();
    SimulatedGauge& gauge = AddGauge(u"G" + std::u16string(1, static_cast<char16_t>(u'0' + instance)), instance);
    c.setup(gauge);
    if (instance > 1) hid.Unplug(instance - 1);
    Plug(instance);
    hid.DispatchPending();
    EXPECT_EQ(screen.status.value, c.status);
    EXPECT_EQ(os.beeps, (std::vector<unsigned>{16}));
    EXPECT_FALSE(screen.led.lit);
    EXPECT_FALSE(screen.butStart.on);
    EXPECT_FALSE(screen.butSet.on);
    EXPECT_EQ(screen.labBoot.value, "---");
    EXPECT_EQ(main->SavedDeviceName(), "");
    ++instance;
  }
}

TEST_F(MainTest, TheSavedGaugeWinsTheFirstPassOnly) {
  WriteSettings("[CONFIG]\r\nDEVICE=abc123\r\n");
  AddGauge(u"XYZ789", 1);
  AddGauge(u"ABC123", 2);
  AddGauge(u"", 4);
  Plug(3, 0x046D, 0xC077);  // a mouse: not listed, not claimed
  Plug(1);
  Plug(2);
  Plug(4);
  Start();
  ASSERT_EQ(screen.devices.Count(), 3);
  EXPECT_EQ(screen.devices.ItemText(2), "SERIAL IS MISSING");
  EXPECT_EQ(screen.devices.Text(), "ABC123");
  EXPECT_EQ(main->CurrentDevice()->SerialNumber(), u"ABC123");
  EXPECT_EQ(main->SavedDeviceName(), "ABC123");

  // Plugging another gauge keeps the shown one and identifies it again.
  AddGauge(u"NEW1", 5);
  gauges[2]->ClearRecords();
  Plug(5);
  hid.DispatchPending();
  EXPECT_EQ(screen.devices.Count(), 4);
  EXPECT_EQ(screen.devices.Text(), "ABC123");
  EXPECT_FALSE(gauges[2]->Commands().empty());

  // Unplugging the shown one selects the first remaining entry.
  hid.Unplug(2);
  hid.DispatchPending();
  EXPECT_EQ(screen.devices.Text(), "XYZ789");
  EXPECT_EQ(main->SavedDeviceName(), "XYZ789");

  // With no gauge left the display clears without a beep, and nothing uses
  // the vanished device.
  os.beeps.clear();
  for (std::uint32_t i : {1u, 4u, 5u}) hid.Unplug(i);
  hid.DispatchPending();
  EXPECT_EQ(screen.devices.Count(), 0);
  EXPECT_EQ(main->CurrentDevice(), nullptr);
  EXPECT_TRUE(os.beeps.empty());
  EXPECT_FALSE(screen.led.lit);
  Click(&TMain::ButSetClick);
  EXPECT_TRUE(os.errorBoxes.empty());
}

TEST_F(MainTest, TwoGaugesWithTheSameSerialNumberKeepTheLaterOne) {
  AddGauge(u"SAME", 1);
  AddGauge(u"SAME", 2);
  Plug(1);
  Plug(2);
  Start();
  ASSERT_EQ(screen.devices.Count(), 2);
  EXPECT_EQ(screen.devices.ItemIndex(), 0);  // no saved name: the first pass takes the first entry
  hid.QueueNotice(kDbtDevNodesChanged, kForcedChangeParam);
  hid.DispatchPending();
  EXPECT_EQ(screen.devices.ItemIndex(), 1);  // later passes the last one listed
}

// --- Update runs ----------------------------------------------------------------------

// START UPDATE and EXIT are the window's: off at every pump of a run, then
// as what the run did demands.
struct RunButtonsCase {
  const char* name;
  std::function<void(SimulatedGauge&)> prepare;
  bool startAfter, exitAfter;
};

TEST_F(MainTest, StartAndExitDuringAndAfterARun) {
  const auto bios = CarriedImageBytes(CarriedImage::Bios);
  const auto flash = CarriedImageBytes(CarriedImage::Flash);
  auto databaseOnly = [&](SimulatedGauge& g) {
    SimulatedGauge::MakeUpToDate(g, bios, flash);
    g.EraseDataFlash();
  };
  const RunButtonsCase cases[] = {
      {"both images", [](SimulatedGauge& g) { SimulatedGauge::MakeNeedingBothImages(g); }, false, true},
      {"database only", databaseOnly, true, true},
      {"up to date", [&](SimulatedGauge& g) { SimulatedGauge::MakeUpToDate(g, bios, flash); }, true, true},
      {"BIOS refused",
       [](SimulatedGauge& g) {
         SimulatedGauge::MakeNeedingBothImages(g);
         g.RefuseCommand({cmd::kBios, cmd::kBiosProgram});
       },
       false, false},
      {"database refused",
       [&](SimulatedGauge& g) {
         databaseOnly(g);
         g.RefuseCommand({cmd::kDataFlash, std::uint16_t{0}});
       },
       true, true},
  };
  SimulatedGauge& gauge = AddGauge(u"G1", 1);
  Plug(1);
  Start();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(gauge);
    Click(&TMain::cbDevicesChange);  // identifies the gauge in its new state
    ASSERT_TRUE(screen.butStart.on);
    screen.butExit.on = true;
    int livePumps = 0;
    os.onPump = [&] { livePumps += screen.butStart.on || screen.butExit.on ? 1 : 0; };
    Click(&TMain::ButStartClick);
    os.onPump = nullptr;
    EXPECT_EQ(livePumps, 0);
    EXPECT_EQ(screen.butStart.on, c.startAfter);
    EXPECT_EQ(screen.butExit.on, c.exitAfter);
  }
}

TEST_F(MainTest, PassesAndSetClicksDuringARunWaitUntilItEnds) {
  SimulatedGauge& gauge = AddGauge(u"G1", 1);
  SimulatedGauge::MakeNeedingBothImages(gauge);
  Plug(1);
  Start();
  gauge.ClearRecords();
  int pumpsSeen = 0;
  os.onPump = [&] {
    // Halfway through the BIOS: a SET click and an unrelated plug.
    if (++pumpsSeen == static_cast<int>(Carried().biosBlocks / 2)) {
      Click(&TMain::ButSetClick);
      AddGauge(u"G2", 2);
      Plug(2);
    }
  };
  Click(&TMain::ButStartClick);
  os.onPump = nullptr;

  // Nothing came between the blocks: the commands of the run first, closed
  // by 1/5, then the deferred pass (identification), then the deferred SET.
  const auto commands = WorkCommands(gauge);
  const auto close = std::find(commands.begin(), commands.end(), SentCommand{1, 5, 0});
  ASSERT_NE(close, commands.end());
  EXPECT_EQ(std::count_if(commands.begin(), close, [](auto c) { return c.code == 4 && c.value16 == 1; }),
            Carried().biosBlocks);
  EXPECT_EQ(std::count_if(commands.begin(), close, [](auto c) { return c.code == cmd::kSetClock; }), 6);
  ASSERT_NE(std::find(close, commands.end(), SentCommand{1, 0, 0}), commands.end());
  EXPECT_EQ(std::count_if(close, commands.end(), [](auto c) { return c.code == cmd::kSetClock; }), 6);
  EXPECT_EQ(screen.devices.Count(), 2);
  EXPECT_EQ(screen.devices.Text(), "G1");
  EXPECT_EQ(screen.labSDBios.value, Carried().BiosLabel());
  EXPECT_TRUE(gauge.HoldsBios(CarriedImageBytes(CarriedImage::Bios)));
}

// --- After an update -----------------------------------------------------------------

// Another gauge is plugged while the updated one restarts: the pass shows
// that one meanwhile, and the updated gauge is shown again once it is back.
TEST_F(MainTest, TheGaugeBackFromItsUpdateIsShownAgainOverAnother) {
  SimulatedGauge& updated = AddGauge(u"G1", 1);
  SimulatedGauge::MakeNeedingBothImages(updated);
  updated.OnRestart = [] {};
  SimulatedGauge& other = AddGauge(u"G0", 2);
  SimulatedGauge::MakeNeedingBothImages(other);
  Plug(1);
  Start();
  Click(&TMain::ButStartClick);
  hid.Unplug(1);
  Plug(2);
  hid.DispatchPending();
  EXPECT_EQ(screen.devices.Text(), "G0");
  EXPECT_EQ(screen.status.value, "The gauge is restarting after the update");

  ASSERT_TRUE(updated.FinishRestart());
  InMemoryHidInterface itf;
  itf.Instance = 3;
  itf.Path = "hid#3";
  itf.VendorID = gauge::kVendorId;
  itf.ProductID = gauge::kProductId;
  itf.SerialUnits = updated.SerialNumber();
  itf.Backend = &updated;
  hid.Plug(itf);  // listed after G0
  hid.DispatchPending();
  EXPECT_EQ(screen.devices.Text(), "G1");
  EXPECT_EQ(screen.labSDBios.value, Carried().BiosLabel());
  EXPECT_EQ(screen.status.value, text::kUpToDate);
  EXPECT_EQ(os.retryTimerMs, 0u);
}

TEST_F(MainTest, AClockErrorFromSetReachesTheErrorBox) {
  SimulatedGauge& gauge = AddGauge(u"G1", 1);
  SimulatedGauge::MakeUpToDate(gauge, CarriedImageBytes(CarriedImage::Bios), CarriedImageBytes(CarriedImage::Flash));
  Plug(1);
  Start();
  gauge.ClearRecords();
  gauge.RefuseCommand({cmd::kSetClock, std::uint16_t{1}});
  Click(&TMain::ButSetClick);
  EXPECT_EQ(os.errorBoxes, (std::vector<std::string>{Carried().Title() + ": Clock set error."}));
  EXPECT_EQ(screen.status.value, "Setting Clock");
  EXPECT_EQ(WorkCommands(gauge).size(), 2u);  // seconds and minutes, no contrast
}

// --- Another program holds the gauge ------------------------------------------------

TEST_F(MainTest, AGaugeAnotherProgramHoldsIsLeftAloneUntilItIsFree) {
  SimulatedGauge& gauge = AddGauge(u"G1", 1);
  SimulatedGauge::MakeNeedingBothImages(gauge);
  Plug(1);
  const std::string busy = gauge::BusyMessage("G1");
  // Another program is updating the gauge when the window starts.
  HidLockAttempt other = hid.TryLock("hid#1", HidLockMode::Exclusive);
  ASSERT_NE(other.lock, nullptr);
  Start();
  EXPECT_EQ(screen.status.value, busy);
  EXPECT_FALSE(screen.butStart.on);
  EXPECT_FALSE(screen.butSet.on);
  EXPECT_FALSE(screen.led.lit);
  EXPECT_TRUE(gauge.Records().empty()) << "the window sent nothing";
  EXPECT_EQ(os.retryTimerMs, TMain::kBusyRetryMs);
  main->RetryTimerTick();
  EXPECT_TRUE(gauge.Records().empty());
  EXPECT_FALSE(screen.butStart.on);

  // Free: the next tick identifies it, and the timer stops.
  other.lock.reset();
  main->RetryTimerTick();
  EXPECT_EQ(os.retryTimerMs, 0u);
  EXPECT_TRUE(screen.butStart.on);
  EXPECT_TRUE(screen.led.lit);
  EXPECT_EQ(screen.labSDBios.value, "v1.4");

  // Taken again before START UPDATE: the click sends nothing and says so.
  other = hid.TryLock("hid#1", HidLockMode::Exclusive);
  gauge.ClearRecords();
  os.beeps.clear();
  Click(&TMain::ButStartClick);
  EXPECT_TRUE(gauge.Records().empty());
  EXPECT_EQ(screen.status.value, busy);
  EXPECT_EQ(os.beeps, (std::vector<unsigned>{16}));
  EXPECT_FALSE(screen.butStart.on);
  EXPECT_TRUE(screen.butExit.on);
  EXPECT_EQ(screen.labSDBios.value, "---");
  Click(&TMain::ButSetClick);
  EXPECT_TRUE(gauge.Records().empty());

  other.lock.reset();
  main->RetryTimerTick();
  ASSERT_TRUE(screen.butStart.on);
  Click(&TMain::ButStartClick);
  EXPECT_EQ(screen.status.value, "OK");
  EXPECT_TRUE(gauge.HoldsBios(CarriedImageBytes(CarriedImage::Bios)));
  EXPECT_TRUE(gauge.HoldsDataFlash(CarriedImageBytes(CarriedImage::Flash)));
  // Held until the wait for its return from a restart is over: this gauge
  // never leaves the bus, so that is the whole wait.
  for (int tick = 0; tick < kReturnWait / kBusyRetry; ++tick) {
    EXPECT_EQ(hid.LocksHeld("hid#1"), (std::pair{1, 0})) << "let go after " << tick << " ticks";
    main->RetryTimerTick();
  }
  EXPECT_EQ(hid.LocksHeld("hid#1"), (std::pair{0, 0})) << "the run let the gauge go";
  EXPECT_EQ(os.retryTimerMs, 0u);
}

// Two windows on one gauge (two instances of the program): the one that
// starts second while the first writes is refused and sends nothing.
TEST_F(MainTest, TwoWindowsOnOneGaugeWriteOneAfterTheOther) {
  SimulatedGauge& gauge = AddGauge(u"G1", 1);
  SimulatedGauge::MakeNeedingBothImages(gauge);
  Plug(1);
  Start();
  ASSERT_TRUE(screen.butStart.on);

  Screen screen2;
  Os os2;
  os2.hid = &hid;
  os2.exePath = os.exePath;
  TAppIniFileStorage iniFile2;
  ConfigureMainIniFile(iniFile2);
  THidDeviceController hidCtrl2(hid, nullptr, true);
  TMain main2(screen2.controls, os2, hidCtrl2, iniFile2);
  hidCtrl2.EndLoading();
  main2.FormCreate(nullptr);
  main2.FormShow(nullptr);
  hid.DispatchPending();
  ASSERT_TRUE(screen2.butStart.on);

  gauge.ClearRecords();
  int pumpsSeen = 0;
  std::size_t reportsBeforeClick = 0;
  os.onPump = [&] {
    if (++pumpsSeen != static_cast<int>(Carried().biosBlocks / 2)) return;
    reportsBeforeClick = gauge.Records().size();
    main2.Guarded([&] { main2.ButStartClick(nullptr); });
    EXPECT_EQ(gauge.Records().size(), reportsBeforeClick) << "the second window sent nothing";
  };
  Click(&TMain::ButStartClick);
  os.onPump = nullptr;
  EXPECT_EQ(screen.status.value, "OK");
  EXPECT_EQ(screen2.status.value, gauge::BusyMessage("G1"));
  EXPECT_FALSE(screen2.butStart.on);
  const auto commands = WorkCommands(gauge);
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](auto c) { return c.code == 4 && c.value16 == 1; }),
            Carried().biosBlocks);
  EXPECT_EQ(std::count(commands.begin(), commands.end(), SentCommand{1, 5, 0}), 1);
  EXPECT_TRUE(gauge.HoldsBios(CarriedImageBytes(CarriedImage::Bios)));
  EXPECT_TRUE(gauge.HoldsDataFlash(CarriedImageBytes(CarriedImage::Flash)));

  // The first holds it until its wait for the gauge's return is over; then
  // the second sees the gauge up to date.
  for (int tick = 0; tick < kReturnWait / kBusyRetry; ++tick) {
    main2.RetryTimerTick();
    EXPECT_FALSE(screen2.butStart.on) << "taken while the first waited, after " << tick << " ticks";
    main->RetryTimerTick();
  }
  main2.RetryTimerTick();
  EXPECT_TRUE(screen2.butStart.on);
  EXPECT_EQ(screen2.status.value, "Your Orvane-Gauge is up to date");
}

// --- After an update: the gauge's return -------------------------------------------

// The gauge restarts after its update and comes back in each of the ways
// that must neither get it written again nor shown as updated where that is
// not known: twice, under another serial number, or at a node another
// program (one that locks by the node alone) holds.
class MainReturnTest : public MainTest {
 protected:
  // Updates G1 and takes it off the bus, as its restart does.
  SimulatedGauge& UpdateAndLeave() {
    SimulatedGauge& gauge = AddGauge(u"G1", 1);
    SimulatedGauge::MakeNeedingBothImages(gauge);
    Plug(1);
    Start();
    Click(&TMain::ButStartClick);
    EXPECT_TRUE(gauge.HoldsBios(CarriedImageBytes(CarriedImage::Bios)));
    gauge.ClearRecords();
    hid.Unplug(1);
    hid.DispatchPending();
    EXPECT_EQ(screen.status.value, Sentence(kRestarting));
    return gauge;
  }
  // The gauge back on the bus as a new device.
  void PlugBack(SimulatedGauge& gauge, std::uint32_t instance, const std::u16string& serial, bool pass = true) {
    InMemoryHidInterface itf;
    itf.Instance = instance;
    itf.Path = "hid#" + std::to_string(instance);
    itf.VendorID = gauge::kVendorId;
    itf.ProductID = gauge::kProductId;
    itf.SerialUnits = serial;
    itf.Backend = &gauge;
    hid.Plug(itf);
    if (pass) hid.DispatchPending();
  }
  void WaitOut() {
    for (int tick = 0; tick < kReturnWait / kBusyRetry; ++tick) main->RetryTimerTick();
  }
  static void ExpectNothingWritten(const SimulatedGauge& gauge) {
    const auto& records = gauge.Records();
    EXPECT_EQ(std::count_if(records.begin(), records.end(), [](const ReportRecord& r) { return r.set && r.reportId == 1; }), 0);
    const auto commands = WorkCommands(gauge);
    EXPECT_EQ(std::count(commands.begin(), commands.end(), SentCommand{1, 5, 0}), 0);
  }
  const std::string upToDate_ = text::kUpToDate;
};

TEST_F(MainReturnTest, BackTwice) {
  SimulatedGauge& gauge = UpdateAndLeave();
  PlugBack(gauge, 2, u"G1");
  EXPECT_EQ(screen.status.value, upToDate_);
  EXPECT_TRUE(screen.led.lit);
  EXPECT_EQ(hid.LocksHeld("hid#2"), (std::pair{0, 0})) << "checked: let go";
  hid.Unplug(2);
  hid.DispatchPending();
  EXPECT_EQ(screen.status.value, "") << "the second leave is no restart";
  PlugBack(gauge, 3, u"G1");
  WaitOut();
  EXPECT_EQ(screen.status.value, upToDate_);
  ExpectNothingWritten(gauge);
}

TEST_F(MainReturnTest, BackUnderAnotherSerialNumber) {
  SimulatedGauge& gauge = UpdateAndLeave();
  PlugBack(gauge, 2, u"G9");
  EXPECT_TRUE(screen.led.lit) << "G9 is a gauge of its own, identified";
  EXPECT_EQ(screen.status.value, Sentence(kRestarting)) << "G1 is still awaited";
  WaitOut();
  EXPECT_EQ(screen.status.value, Sentence(kNotBackToBeChecked));
  ExpectNothingWritten(gauge);
}

TEST_F(MainReturnTest, BackAtANodeAnotherProgramHolds) {
  SimulatedGauge& gauge = UpdateAndLeave();
  PlugBack(gauge, 2, u"G1", false);
  HidLockAttempt other = hid.TryLock("hid#2", HidLockMode::Exclusive);
  ASSERT_NE(other.lock, nullptr);
  hid.DispatchPending();
  EXPECT_EQ(screen.status.value, gauge::BusyMessage("G1"));
  EXPECT_FALSE(screen.led.lit);
  WaitOut();
  EXPECT_EQ(screen.status.value, Sentence(kBackHeldByAnother));
  ExpectNothingWritten(gauge);
  // Free again: identified afresh at the next tick, and nothing more.
  other = {};
  main->RetryTimerTick();
  EXPECT_EQ(screen.status.value, upToDate_);
  ExpectNothingWritten(gauge);
}

// Back after the window stopped waiting: identified and shown as any gauge
// is, and what it shows is checked against what the update wrote (with the
// old images as the parameter).
class MainLateReturnTest : public MainReturnTest, public ::testing::WithParamInterface<bool> {};

TEST_P(MainLateReturnTest, BackAfterTheWaitIsChecked) {
  const bool oldImages = GetParam();
  SimulatedGauge& gauge = UpdateAndLeave();
  WaitOut();
  EXPECT_EQ(screen.status.value, Sentence(kNotBackToBeChecked));
  if (oldImages) SimulatedGauge::MakeNeedingBothImages(gauge);
  PlugBack(gauge, 2, u"G1");
  EXPECT_TRUE(screen.led.lit);
  EXPECT_EQ(screen.labSDBios.value, oldImages ? "v1.4" : Carried().BiosLabel());
  EXPECT_EQ(screen.status.value, oldImages ? "The gauge shows BIOS v1.4 and database v0.9 after the update, not " +
                                                 Carried().BiosLabel() + " and " + Carried().DatabaseLabel()
                                           : upToDate_);
  EXPECT_TRUE(screen.butStart.on) << "START UPDATE writes it again";
  ExpectNothingWritten(gauge);
  // Checked once: the next pass shows it as any gauge.
  hid.Unplug(2);
  hid.DispatchPending();
  PlugBack(gauge, 3, u"G1");
  EXPECT_EQ(screen.status.value, oldImages ? "" : upToDate_);
}

INSTANTIATE_TEST_SUITE_P(OldImages, MainLateReturnTest, ::testing::Bool());

// --- Settings ----------------------------------------------------------------------------

TEST_F(MainTest, SettingsAreReadAtShowAndWrittenAtClose) {
  WriteSettings("[CONFIG]\r\nSETCLOCK=1\r\nSETCONTRAST=0\r\nCONTRAST=33\r\n");
  Start();
  EXPECT_TRUE(screen.chkClock.value);
  EXPECT_FALSE(screen.chkContrast.value);
  EXPECT_EQ(screen.spin.value, 33);
  Click(&TMain::ButExitClick);
  const std::string file = SettingsFile();
  for (const char* line : {"SETCLOCK=TRUE\r\n", "SETCONTRAST=FALSE\r\n", "CONTRAST=33\r\n"}) {
    EXPECT_NE(file.find(line), std::string::npos) << line << " in " << file;
  }
}

TEST_F(MainTest, AContrastThatIsNoNumberStopsTheReadingWithAnErrorBox) {
  WriteSettings("[CONFIG]\r\nSETCLOCK=FALSE\r\nCONTRAST=abc\r\n");
  Start();
  EXPECT_EQ(os.errorBoxes,
            (std::vector<std::string>{Carried().Title() + ": 'abc' is not a valid integer value."}));
  EXPECT_FALSE(screen.chkClock.value);
  EXPECT_TRUE(screen.chkContrast.value);
  EXPECT_EQ(screen.spin.value, 0);
  Click(&TMain::ButExitClick);
  EXPECT_NE(SettingsFile().find("CONTRAST=0\r\n"), std::string::npos);
}

// --- Developer branch ----------------------------------------------------------------

struct DeveloperCase {
  const char* name;
  std::vector<std::string> arguments;
  bool builderWindow;
  std::string exePath;
  bool copyFolderExists;  // a folder named like the copy is in "dist\\"
  // The copy's target; empty: not in developer mode, no copy.
  std::string target;
};

TEST(MainDeveloperBranch, OnlyTheExactCodeWithTheBuilderWindowCopies) {
  const std::string copy = "Updater" + Carried().VersionText() + ".exe";
  const std::string exe = "C:\\Tools\\Updater.exe";
  const DeveloperCase cases[] = {
      {"code and builder window", {"5203817"}, true, exe, false, "dist\\" + copy},
      {"no builder window", {"5203817"}, false, exe, false, ""},
      {"code with a leading zero", {"05203817"}, true, exe, false, ""},
      {"two arguments", {"5203817", "x"}, true, exe, false, ""},
      {"no argument", {}, true, exe, false, ""},
      // A folder of the copy's name takes it under the executable's own name.
      {"folder named like the copy", {"5203817"}, true, "C:\\Tools\\Updater", true,
       "dist\\" + copy + "\\Updater"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryHidPlatform hid;
    Screen screen;
    Os os;
    os.hid = &hid;
    os.exePath = c.exePath;
    os.arguments = c.arguments;
    if (c.builderWindow) os.windows.insert("TAPPBUILDER");
    if (c.copyFolderExists) os.folders.insert("dist\\" + copy);
    Debug debug;
    TAppIniFileStorage iniFile;
    iniFile.SetFlushOnDestroy(false);  // its file name is a Windows path
    THidDeviceController hidCtrl(hid, nullptr, true);
    TMain main(screen.controls, os, hidCtrl, iniFile);
    main.SetDebugWindow(&debug);
    main.Guarded([&] { main.FormCreate(nullptr); });
    main.Guarded([&] { main.FormShow(nullptr); });
    const bool developerMode = !c.target.empty();
    EXPECT_EQ(debug.shown, developerMode);
    if (developerMode) {
      EXPECT_EQ(debug.lines, (std::vector<std::string>{copy}));
      EXPECT_EQ(os.copies, (std::vector<std::pair<std::string, std::string>>{{c.exePath, c.target}}));
    } else {
      EXPECT_TRUE(os.copies.empty());
    }
    EXPECT_EQ(screen.labBios.value, Carried().BiosLabel());  // the ordinary steps follow
  }
}

}  // namespace
}  // namespace ovg
