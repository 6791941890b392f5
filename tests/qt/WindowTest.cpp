// The Linux window through its real widgets: gauges plugged into the
// in-memory platform, clicks and keys through QTest, what the user sees read
// from the widgets and what screen readers hear through Qt's accessibility.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>

#include <unistd.h>

#include "app/GaugeUpdater.h"
#include "hid/linux/AccessAdvice.h"
#include "hid/linux/LinuxHidPlatform.h"
#include "front/qt/HotPlugNotifier.h"
#include "front/qt/LedWidget.h"
#include "front/qt/ProgressWidget.h"
#include "front/qt/QtMainPlatform.h"
#include "front/qt/SpinEditWidget.h"
#include "support/CarriedFigures.h"
#include "support/Files.h"
#include "tests/qt/WindowFixture.h"

namespace ovg::test {
namespace {

using namespace ovg::ui;

// Exercises the Linux window end to end through the fixture. Each test adds simulated gauges,
// plugs them into the in-memory platform and starts the program, then drives the real widgets with
// QTest clicks and keys. It reads back labels, lamp, status, the settings file, recorded error
// boxes and what Qt's accessibility layer reports. A gauge must be added before it is plugged so
// its interface carries a serial and a backend. Plugging before Start lets Start's own pass
// identify it; plugging afterwards needs a Deliver. Two standalone tests leave the fixture to use
// the machine's HID platform and the Qt shell's file copy.
std::vector<SentCommand> WorkCommands(const SimulatedGauge& gauge) {
  std::vector<SentCommand> work;
  for (const auto& c : gauge.Commands()) {
    if (c.code != cmd::kStatus) work.push_back(c);
  }
  return work;
}

// A widget without an accessible interface yields a marker string that no expectation matches, so
// the comparison fails readably instead of dereferencing null.
QString AccessibleText(QWidget& widget, QAccessible::Text which) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&widget);
  return face != nullptr ? face->text(which) : QString("<no interface>");
}

// The marker is a string inside the QVariant, so toInt() on it gives 0; a bar without a value
// interface thus reads as 0 percent.
QVariant AccessibleValue(QWidget& widget) {
  QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&widget);
  if (face == nullptr || face->valueInterface() == nullptr) return QString("<no value>");
  return face->valueInterface()->currentValue();
}

class QtWindowTest : public WindowFixture {
 protected:
  // The gauge already holds the images the program carries, so identification finds nothing to
  // write and reports it up to date.
  SimulatedGauge& UpToDateGauge(std::u16string serial, std::uint32_t instance) {
    SimulatedGauge& gauge = AddGauge(std::move(serial), instance);
    SimulatedGauge::MakeUpToDate(gauge, CarriedImageBytes(CarriedImage::Bios), CarriedImageBytes(CarriedImage::Flash));
    return gauge;
  }
  bool Enabled(MainControlId id) { return Window().Control(id)->isEnabled(); }
  bool Lit() { return Window().Lamp().Model().Status(); }
};

// No gauge and no settings file: the window must show its defaults and write the file only at its
// close.
TEST_F(QtWindowTest, AFirstStartWithoutGaugeAndTheSettingsItLeaves) {
  Start();
  EXPECT_EQ(Window().windowTitle().toStdString(), Carried().Title());
  EXPECT_EQ(Text(kIdLabBiosVersion), Carried().BiosLabel());
  EXPECT_EQ(Text(kIdLabDfVersion), Carried().DatabaseLabel());
  EXPECT_EQ(Text(kIdLabSDBios), "---");
  EXPECT_TRUE(Control<QCheckBox>(kIdChkClockSet).isChecked());
  EXPECT_TRUE(Control<QCheckBox>(kIdChkContrast).isChecked());
  EXPECT_EQ(Window().Spin().Edit().text(), "20");
  EXPECT_EQ(Control<QComboBox>(kIdCbDevices).count(), 0);
  EXPECT_FALSE(Enabled(kIdButStart));
  EXPECT_FALSE(Enabled(kIdButSet));
  EXPECT_FALSE(Lit());
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(program->Platform().Beeps(), 0);
  EXPECT_TRUE(errorBoxes.empty());
  // The file's absence proves the settings are written only when the window closes, not at start.
  EXPECT_FALSE(std::filesystem::exists(SettingsPath())) << "written before the window closed: " << SettingsFile();

  Click(kIdButExit);
  EXPECT_FALSE(Window().isVisible());
  const std::string file = SettingsFile();
  // Both sections must exist, with [Main] ahead of [CONFIG].
  const auto main = file.find("[Main]"), config = file.find("[CONFIG]");
  ASSERT_NE(main, std::string::npos) << file;
  ASSERT_NE(config, std::string::npos) << file;
  EXPECT_LT(main, config);
  // Each line must end in CRLF; DEVICE is empty because no gauge was ever listed.
  for (const char* line : {"DEVICE=\r\n", "SETCLOCK=TRUE\r\n", "SETCONTRAST=TRUE\r\n", "CONTRAST=20\r\n"}) {
    EXPECT_NE(file.find(line), std::string::npos) << line << " in " << file;
  }
}

TEST_F(QtWindowTest, APluggedGaugeIsIdentifiedAndTheLampSaysSo) {
  UpToDateGauge(u"ABC123", 1);
  Start();
  QWidget& lamp = Window().Lamp();
  EXPECT_EQ(AccessibleText(lamp, QAccessible::Name), "No gauge identified");
  Plug(1);
  // The gauge is plugged after Start, so its notice only reaches the window when Deliver pumps the
  // HID queue.
  Deliver();
  QComboBox& list = Control<QComboBox>(kIdCbDevices);
  ASSERT_EQ(list.count(), 1);
  EXPECT_EQ(list.currentText(), "ABC123");
  EXPECT_TRUE(Lit());
  EXPECT_EQ(AccessibleText(lamp, QAccessible::Name), "Gauge identified");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&lamp)->role(), QAccessible::Indicator);
  EXPECT_TRUE(Enabled(kIdButStart));
  EXPECT_TRUE(Enabled(kIdButSet));
  EXPECT_EQ(Text(kIdLabSDBoot), "v1.2");
  EXPECT_EQ(Text(kIdLabSDBios), Carried().BiosLabel());
  EXPECT_EQ(Text(kIdLabSDDb), Carried().DatabaseLabel());
  EXPECT_EQ(Status(), "Your Orvane-Gauge is up to date");
}

// Plugged before Start, the gauge is identified by the first pass, and START is enabled as soon as
// Start returns.
TEST_F(QtWindowTest, AnUpdateOfBothImagesKeepsTheWindowAnswering) {
  SimulatedGauge& gauge = AddGauge(u"G1", 1);
  SimulatedGauge::MakeNeedingBothImages(gauge);
  Plug(1);
  Start();
  ASSERT_TRUE(Enabled(kIdButStart));
  // Records are cleared so the commands checked below come only from the update run.
  gauge.ClearRecords();

  // Seen from the event loop while the run goes on: the bar's value as a
  // screen reader hears it, and whether EXIT could end it.
  std::vector<int> percents;
  bool exitOffDuringRun = true;
  int timerTicks = 0;
  // With interval 0 the timer fires on each turn of the event loop; it only fires at all if the
  // update yields to the loop while Click is still inside it.
  QTimer watcher;
  QObject::connect(&watcher, &QTimer::timeout, [&] {
    ++timerTicks;
    percents.push_back(AccessibleValue(Window().Bar()).toInt());
    exitOffDuringRun = exitOffDuringRun && !Enabled(kIdButExit);
  });
  watcher.start(0);
  Click(kIdButStart);
  // Click returns only after the run ends, so the timer saw the whole run and nothing after it.
  watcher.stop();

  EXPECT_TRUE(gauge.HoldsBios(CarriedImageBytes(CarriedImage::Bios)));
  EXPECT_TRUE(gauge.HoldsDataFlash(CarriedImageBytes(CarriedImage::Flash)));
  EXPECT_EQ(Status(), "OK");
  EXPECT_GT(timerTicks, 10) << "the event loop did not run during the update";
  EXPECT_TRUE(exitOffDuringRun);
  // An empty sample counts as 0, which fails the 90 percent check instead of dereferencing an
  // empty range.
  const int maxPercent = percents.empty() ? 0 : *std::max_element(percents.begin(), percents.end());
  EXPECT_GE(maxPercent, 90);
  EXPECT_FALSE(Enabled(kIdButStart));  // after a BIOS write, until the next identification
  EXPECT_TRUE(Enabled(kIdButExit));
  // Once the run ends the bar is back at zero, both as a number and as the text a screen reader
  // hears.
  EXPECT_EQ(AccessibleValue(Window().Bar()).toInt(), 0);
  EXPECT_EQ(AccessibleText(Window().Bar(), QAccessible::Value), "0%");
  const auto commands = WorkCommands(gauge);
  ASSERT_FALSE(commands.empty());
  // The last command that is not a status poll must be exactly this one.
  EXPECT_EQ(commands.back(), (SentCommand{1, 5, 0}));
  EXPECT_TRUE(errorBoxes.empty());
}

TEST_F(QtWindowTest, ARefusedBlockBeepsAndLeavesExitOff) {
  SimulatedGauge& gauge = AddGauge(u"G1", 1);
  SimulatedGauge::MakeNeedingBothImages(gauge);
  // The gauge refuses the BIOS program command, so the run stops at its first BIOS block.
  gauge.RefuseCommand({cmd::kBios, cmd::kBiosProgram});
  Plug(1);
  Start();
  // The beep count is taken after Start so that only beeps caused by the click are compared.
  const int beeps = program->Platform().Beeps();
  Click(kIdButStart);
  EXPECT_EQ(Status(), text::kBiosProgramError);
  EXPECT_EQ(program->Platform().Beeps(), beeps + 1);
  // After the refusal EXIT stays disabled.
  EXPECT_FALSE(Enabled(kIdButExit));
  EXPECT_FALSE(gauge.HoldsBios(CarriedImageBytes(CarriedImage::Bios)));
}

TEST_F(QtWindowTest, SetAloneSetsClockAndTheContrastTyped) {
  SimulatedGauge& gauge = UpToDateGauge(u"G1", 1);
  Plug(1);
  Start();
  QLineEdit& contrast = Window().Spin().Edit();
  contrast.setFocus();
  // Selecting all makes the typed digits replace the default of 20 instead of adding to it.
  contrast.selectAll();
  QTest::keyClicks(&contrast, "33");
  EXPECT_EQ(contrast.text(), "33");
  QTest::keyClicks(&contrast, "x");  // not a digit: dropped, with a beep
  EXPECT_EQ(contrast.text(), "33");
  // Cleared after typing, so only the commands sent by SET are inspected.
  gauge.ClearRecords();
  Click(kIdButSet);
  EXPECT_EQ(gauge.StoredContrast(), std::optional<std::uint8_t>(33));
  EXPECT_TRUE(gauge.ClockField(0).has_value());
  const auto commands = WorkCommands(gauge);
  // SET sends no BIOS command, and START stays enabled afterwards.
  EXPECT_EQ(std::count_if(commands.begin(), commands.end(), [](auto c) { return c.code == cmd::kBios; }), 0);
  EXPECT_TRUE(Enabled(kIdButStart));
}

TEST_F(QtWindowTest, TheSettingsChangedInTheWindowComeBackAtTheNextStart) {
  UpToDateGauge(u"KEPT", 1);
  Plug(1);
  Start();
  // Unchecking the clock, moving the window and pressing Up (20 to 21) give three values that
  // differ from the defaults, so the restart shows whether each was saved.
  Click(kIdChkClockSet);
  Window().move(40, 30);
  Window().Spin().Edit().setFocus();
  QTest::keyClick(&Window().Spin().Edit(), Qt::Key_Up);
  EXPECT_EQ(Window().Spin().Edit().text(), "21");
  Click(kIdButExit);
  const std::string file = SettingsFile();
  for (const char* line : {"DEVICE=KEPT\r\n", "SETCLOCK=FALSE\r\n", "SETCONTRAST=TRUE\r\n", "CONTRAST=21\r\n"}) {
    EXPECT_NE(file.find(line), std::string::npos) << line << " in " << file;
  }
  EXPECT_NE(file.find("[Main]"), std::string::npos) << file;

  // The first program is destroyed before the second is built; XDG_CONFIG_HOME is unchanged, so
  // the second reads the file the first wrote.
  program.reset();
  Start();
  EXPECT_FALSE(Control<QCheckBox>(kIdChkClockSet).isChecked());
  EXPECT_EQ(Window().Spin().Edit().text(), "21");
  // The gauge is still plugged, so the saved DEVICE selects it again in the list.
  EXPECT_EQ(Control<QComboBox>(kIdCbDevices).currentText(), "KEPT");
  EXPECT_EQ(Window().frameGeometry().topLeft(), QPoint(40, 30)) << "the window's place was not restored";
}

TEST_F(QtWindowTest, BadSettingsGetAMessageAndTheWindowWorksOn) {
  // CONTRAST cannot be parsed, yet SETCLOCK in the same file must still take effect.
  WriteSettings("[CONFIG]\r\nSETCLOCK=FALSE\r\nCONTRAST=abc\r\n");
  UpToDateGauge(u"G1", 1);
  Plug(1);
  Start();
  // Each recorded box is caption then text, and the caption is the window title.
  EXPECT_EQ(errorBoxes, (std::vector<std::string>{Carried().Title() + ": 'abc' is not a valid integer value."}));
  EXPECT_FALSE(Control<QCheckBox>(kIdChkClockSet).isChecked());
  EXPECT_TRUE(Lit());
  Click(kIdButExit);
  // The contrast that failed to parse is saved as 0 at the close.
  EXPECT_NE(SettingsFile().find("CONTRAST=0\r\n"), std::string::npos) << SettingsFile();
}

// A settings file that exists but cannot be read: the window starts with
// the defaults, says once, over the window, which file and what is wrong,
// works on, says nothing more at its close and leaves the file as it was.
TEST_F(QtWindowTest, AnUnreadableSettingsFileGivesTheDefaultsAndOneMessage) {
  // Each case gives the system's reason text and a way to make the settings path unreadable.
  struct Case {
    const char* name;
    const char* reason;  // the system's words for it
    std::function<void(const std::string&)> make;
  } cases[] = {
      {"a folder in its place", "Is a directory",
       [](const std::string& path) {
         std::filesystem::create_directories(path);
         std::ofstream(path + "/kept") << "x";
       }},
      {"no permission to read it", "Permission denied",
       [](const std::string& path) {
         std::ofstream(path) << "[CONFIG]\r\nCONTRAST=33\r\n";
         std::filesystem::permissions(path, std::filesystem::perms::none);
       }},
  };
  UpToDateGauge(u"G1", 1);
  // The same fixture runs every case, so each pass rebuilds the folder, clears the recorded boxes
  // and plugs and starts anew.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Root reads files regardless of their permission bits, so the permission case would not fail
    // to open and is skipped.
    if (c.reason == std::string("Permission denied") && geteuid() == 0) {
      std::cout << "[   NOTE   ] as root every file can be read: \"" << c.name << "\" not tried\n";
      continue;
    }
    // Emptying the tool's folder removes whatever the previous case left at the settings path.
    std::filesystem::remove_all(folder.Path() / "ovgauge");
    std::filesystem::create_directories(folder.Path() / "ovgauge");
    c.make(SettingsPath());
    errorBoxes.clear();
    boxOverShownWindow.clear();
    Plug(1);
    Start();
    ASSERT_EQ(errorBoxes.size(), 1u) << ::testing::PrintToString(errorBoxes);
    EXPECT_EQ(errorBoxes.front(),
              Carried().Title() + ": Cannot open file \"" + SettingsPath() + "\". " + c.reason + ".");
    // The box must come while the window is already shown.
    EXPECT_EQ(boxOverShownWindow, std::vector<bool>{true}) << "the message came before the window";
    EXPECT_EQ(Window().windowTitle().toStdString(), Carried().Title());
    EXPECT_TRUE(Control<QCheckBox>(kIdChkClockSet).isChecked());
    EXPECT_TRUE(Control<QCheckBox>(kIdChkContrast).isChecked());
    EXPECT_EQ(Window().Spin().Edit().text(), "20");
    EXPECT_TRUE(Lit()) << "the window stopped working";
    Click(kIdButExit);
    EXPECT_FALSE(Window().isVisible());
    // Still one box after EXIT: the close reports nothing more.
    EXPECT_EQ(errorBoxes.size(), 1u) << ::testing::PrintToString(errorBoxes);
    program.reset();
    // Unplugging lets the next pass's Plug add the interface again from scratch.
    hid.Unplug(1);
    // Permissions are given back so the file can be read for the check and the temp folder can be
    // removed; on a folder this is harmless.
    std::filesystem::permissions(SettingsPath(), std::filesystem::perms::owner_all);
    if (std::filesystem::is_directory(SettingsPath())) {
      EXPECT_TRUE(std::filesystem::exists(SettingsPath() + "/kept"));
    } else {
      EXPECT_EQ(SettingsFile(), "[CONFIG]\r\nCONTRAST=33\r\n") << "the unreadable file was written over";
    }
  }
}

TEST_F(QtWindowTest, ASettingsFolderThatCannotBeMadeIsReportedAtClose) {
  // The configuration folder is a file: the tool's folder cannot be made in it.
  const std::string blocker = folder.File("not-a-folder");
  std::ofstream(blocker) << "x";
  // With the configuration home a regular file, the tool's folder cannot be created beneath it.
  setenv("XDG_CONFIG_HOME", blocker.c_str(), 1);
  Start();
  EXPECT_TRUE(errorBoxes.empty());
  Click(kIdButExit);
  ASSERT_FALSE(errorBoxes.empty());
  // The one message at close names a directory, and the window still closes.
  EXPECT_NE(errorBoxes.front().find("directory"), std::string::npos) << errorBoxes.front();
  EXPECT_FALSE(Window().isVisible());
}

TEST_F(QtWindowTest, ANodeWithoutAccessIsNamedWithTheFix) {
  UpToDateGauge(u"LOCKED", 3);
  // Opened for querying only, the interface has no backend and answers no feature report.
  Plug(3, InMemoryOpen::QueryOnly);
  Start();
  // The status names the node by the last part of its path, and the advice is both the hint and
  // the panel's accessible description.
  EXPECT_EQ(Status(), "No access to hidraw3");
  EXPECT_EQ(Window().StatusHint().toStdString(), linux_hid::AccessAdvice(" "));
  EXPECT_EQ(AccessibleText(Window().StatusPanel(), QAccessible::Description).toStdString(),
            linux_hid::AccessAdvice(" "));
  EXPECT_FALSE(Lit());
  EXPECT_FALSE(Enabled(kIdButStart));
  // Another message replaces the hint.
  hid.Unplug(3);
  // Unplugging brings a new status, an empty one, and the hint goes with it.
  Deliver();
  EXPECT_EQ(Status(), "");
  EXPECT_TRUE(Window().StatusHint().isEmpty());
}

TEST_F(QtWindowTest, TheProgressBarAndTheContrastFieldTellScreenReadersTheirValues) {
  Start();
  qt::ProgressWidget& bar = Window().Bar();
  EXPECT_EQ(AccessibleText(bar, QAccessible::Value), "0%");  // reset by the first pass
  // The position is set straight on the bar, so the test covers the accessible value without
  // running an update.
  Window().Controls().pBar->SetPosition(50);
  EXPECT_EQ(AccessibleText(bar, QAccessible::Value), "50%");
  EXPECT_EQ(AccessibleValue(bar).toInt(), 50);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(&bar)->role(), QAccessible::ProgressBar);

  qt::SpinEditWidget& spin = Window().Spin();
  QAccessibleInterface* field = QAccessible::queryAccessibleInterface(&spin);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->role(), QAccessible::SpinBox);
  EXPECT_EQ(field->text(QAccessible::Name), "Contrast");
  // The field's description and its accessible range both give 0 to 47.
  EXPECT_EQ(field->text(QAccessible::Description), "Value from 0 to 47");
  EXPECT_EQ(field->text(QAccessible::Value), "20");
  ASSERT_NE(field->valueInterface(), nullptr);
  EXPECT_EQ(field->valueInterface()->minimumValue().toInt(), 0);
  EXPECT_EQ(field->valueInterface()->maximumValue().toInt(), 47);
}

// Tab visits the gauge list, EXIT, START UPDATE (when enabled), the check
// boxes, the contrast field and SET, and round again; Enter and Space press
// the focused button.
TEST_F(QtWindowTest, TheKeyboardReachesEveryControlAndPressesButtons) {
  SimulatedGauge& gauge = UpToDateGauge(u"G1", 1);
  Plug(1);
  Start();
  // Focus is tracked only in the active window, so the test waits for activation before reading
  // QApplication's focus widget.
  Window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  Window().Control(kIdCbDevices)->setFocus();
  // The order starts after the gauge list, and its last entry is the list again, which proves Tab
  // goes round.
  const std::vector<QWidget*> expected = {
      Window().Control(kIdButExit),      Window().Control(kIdButStart), Window().Control(kIdChkClockSet),
      Window().Control(kIdChkContrast),  &Window().Spin().Edit(),       Window().Control(kIdButSet),
      Window().Control(kIdCbDevices),
  };
  for (QWidget* next : expected) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next) << "after Tab: "
                                                 << (QApplication::focusWidget()
                                                         ? QApplication::focusWidget()->metaObject()->className()
                                                         : "nothing");
  }

  // Records are cleared before each key so every key must bring clock and work commands of its
  // own.
  for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    gauge.ClearRecords();
    Window().Control(kIdButSet)->setFocus();
    QTest::keyClick(Window().Control(kIdButSet), key);
    EXPECT_TRUE(gauge.ClockField(0).has_value()) << "key " << key;
    EXPECT_FALSE(WorkCommands(gauge).empty()) << "key " << key;
  }
  Window().Control(kIdButExit)->setFocus();
  // Key_Enter, the keypad key, on EXIT closes the window as a click would.
  QTest::keyClick(Window().Control(kIdButExit), Qt::Key_Enter);
  EXPECT_FALSE(Window().isVisible());
}

// Someone typing a contrast when a gauge is identified keeps every digit
// and the field; where no one types there, the focus goes on to START UPDATE.
TEST_F(QtWindowTest, AGaugeIdentifiedWhileAContrastIsTypedLeavesTheFieldItsDigits) {
  UpToDateGauge(u"G1", 1);
  // Both gauges exist but stay unplugged until the user is typing, so each identification lands in
  // the middle of the input.
  UpToDateGauge(u"G2", 2);
  Start();
  Window().activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&Window()));
  QLineEdit& edit = Window().Spin().Edit();
  edit.setFocus();
  edit.selectAll();
  // With the text selected, "3" replaces the default, and the later "1" must follow it, giving 31.
  QTest::keyClick(&edit, Qt::Key_3);
  Plug(1);
  Deliver();
  ASSERT_TRUE(Window().Control(kIdButStart)->isEnabled()) << "the gauge was not identified";
  // Keys go to whatever has focus, so a move of focus on identification would send the "1"
  // elsewhere.
  QTest::keyClicks(QApplication::focusWidget(), "1");
  EXPECT_EQ(QApplication::focusWidget(), &edit);
  EXPECT_EQ(edit.text(), "31");

  // Now the focus is on the list, which is not a typed field, so identifying the second gauge
  // moves the focus to START.
  Window().Control(kIdCbDevices)->setFocus();
  Plug(2);
  Deliver();
  EXPECT_EQ(QApplication::focusWidget(), Window().Control(kIdButStart));
}

// The machine's own HID platform: the controller's first notice, posted
// through the platform's eventfd, reaches the event loop through the socket
// notifiers and runs the first pass, which puts out the lamp the window is
// created with.
TEST(QtHotPlug, TheLinuxPlatformsNoticesArriveThroughTheEventLoop) {
  ovg::test::TempFolder folder;
  setenv("XDG_CONFIG_HOME", folder.Path().c_str(), 1);
  linux_hid::LinuxHidPlatform hid;
  qt::GuiProgram program(hid);
  // Without udev bound, the platform sends no notices, so the test is skipped.
  if (!program.HidCtrl().HidLibraryBound()) GTEST_SKIP() << "no udev on this machine";
  qt::HotPlugNotifier notifier(hid);
  program.Start();
  // The window is created with the lamp lit, and it must stay lit until the event loop has run.
  EXPECT_TRUE(program.Window().Lamp().Model().Status()) << "a pass ran before the event loop did";
  // Up to 50 waits of at most 100 ms each: about five seconds for the first notice to put the lamp
  // out.
  for (int turn = 0; turn < 50 && program.Window().Lamp().Model().Status(); ++turn) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
  }
  EXPECT_FALSE(program.Window().Lamp().Model().Status()) << "the first notice was not delivered";
}

// The developer branch's copy of the program, through the Qt shell: the
// window's logic writes its paths with the Windows separator; a copy
// replaces what is there, and a copy that cannot be made leaves it.
TEST(QtShell, CopiesAFileReplacingAndTellsAFolderFromAFile) {
  TempFolder folder;
  qt::QtMainPlatform platform;
  const std::string program = folder.File("OVGauge_Up.exe");
  WriteBytes(program, "the program");
  const std::string dist = folder.File("dist");
  std::filesystem::create_directory(dist);
  EXPECT_TRUE(platform.DirectoryExists(dist));
  // A regular file and a missing path are both not directories.
  EXPECT_FALSE(platform.DirectoryExists(program));
  EXPECT_FALSE(platform.DirectoryExists(folder.File("none")));

  WriteBytes(dist + "/OVGauge_Up1.5.exe", "an earlier copy");
  // The destination is written with a backslash, yet the copy lands on the path with a forward
  // slash and replaces the earlier copy.
  EXPECT_TRUE(platform.CopyFileReplacing(program, dist + "\\OVGauge_Up1.5.exe"));
  EXPECT_EQ(ReadBytes(dist + "/OVGauge_Up1.5.exe"), "the program");
  // A missing source fails and leaves the earlier contents in place.
  EXPECT_FALSE(platform.CopyFileReplacing(folder.File("missing.exe"), dist + "\\OVGauge_Up1.5.exe"));
  EXPECT_EQ(ReadBytes(dist + "/OVGauge_Up1.5.exe"), "the program");
  // A destination inside a folder that does not exist fails.
  EXPECT_FALSE(platform.CopyFileReplacing(program, folder.File("none") + "\\OVGauge_Up1.5.exe"));
}

}  // namespace
}  // namespace ovg::test
