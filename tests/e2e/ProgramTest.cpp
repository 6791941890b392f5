// The shipped program under Wine, worked from outside: simulated gauges are
// plugged and unplugged through the device farm, the window is read and
// clicked, and what each gauge ends up holding is read back from the farm.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <utility>
#include <vector>
#include <string>

#include "app/CarriedImages.h"
#include "driver/Driver.h"
#include "support/CarriedFigures.h"
#include "support/Files.h"
#include "ui/Color.h"
#include "ui/MainLayout.h"
#include "front/win32/MainWindow.h"

namespace ovg::e2e {
namespace {

using namespace ovg::win32;

constexpr int kIdentifyMs = 20000;
constexpr int kUpdateMs = 240000;

bool StartsWith(const std::vector<std::uint8_t>& area, const std::vector<std::uint8_t>& image) {
  return area.size() >= image.size() && std::equal(image.begin(), image.end(), area.begin());
}

std::string Gauge(const std::string& serial, const std::string& state, const std::string& extra = "") {
  return "serial " + serial + "\n" + state + "\n" + extra;
}

struct PixelCount {
  int green = 0, red = 0, blue = 0;
};

// Counts strongly coloured pixels inside a screen rectangle of a capture
// taken at captureOrigin.
PixelCount CountColours(const Image& image, POINT captureOrigin, RECT area) {
  PixelCount count;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) {
      const Rgb c = image.At(x - captureOrigin.x, y - captureOrigin.y);
      if (c.g > c.r + 60 && c.g > c.b + 60) ++count.green;
      if (c.r > c.g + 60 && c.r > c.b + 60) ++count.red;
      if (c.b > c.r + 60 && c.b > c.g + 60) ++count.blue;
    }
  }
  return count;
}

class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ScenarioPlace place = MakeScenarioPlace("ovg-e2e");
    farm_ = std::move(place.farm);
    work_ = place.work;
    program_ = place.program;
    screenshots_ = place.screenshots;
    ASSERT_FALSE(program_.empty()) << "OVG_E2E_PROGRAM is not set";
  }

  void TearDown() override {
    if (HasFailure() && app_ != nullptr && app_->Running()) {
      std::cout << "status panel at the end: \"" << app_->StatusText() << "\"\n";
    }
    app_.reset();
  }

  ProgramDriver& Start() {
    app_ = std::make_unique<ProgramDriver>(ProgramDriver::Options{program_, work_, farm_->Root(), {}});
    EXPECT_TRUE(app_->Start()) << app_->Error();
    return *app_;
  }

  void Plug(unsigned instance, const std::string& text) {
    farm_->Plug(instance, text);
    FarmDriver::AnnounceDeviceChange();
  }
  void Unplug(unsigned instance) {
    farm_->Unplug(instance);
    FarmDriver::AnnounceDeviceChange();
  }

  bool WaitForStatus(const std::string& text, int timeoutMs) {
    return WaitUntil([&] { return app_->StatusText() == text; }, timeoutMs);
  }
  // Identification ends with the lamp on and START UPDATE enabled, or with
  // the buttons disabled and a message.
  bool WaitForIdentified(int timeoutMs = kIdentifyMs) {
    return WaitForDeviceChange([&] { return app_->Enabled(kIdButSet) && app_->Text(kIdLabSDBios) != "---"; },
                               timeoutMs);
  }
  bool WaitForEmptyList() {
    return WaitForDeviceChange([&] { return app_->ListEntries(kIdCbDevices).empty(); }, kIdentifyMs);
  }

  PixelCount Colours(int controlId) {
    const RECT area = app_->ControlRect(controlId);
    if (area.right <= area.left || area.bottom <= area.top) {
      ADD_FAILURE() << "control " << controlId << " has no area on the screen";
      return {};
    }
    const Image shot = app_->CaptureWindow();
    const RECT window = app_->WindowRect();
    return CountColours(shot, POINT{window.left, window.top}, area);
  }

  // The lamp repaints when the program next handles its messages, which may
  // come after the state the test waited for: wait for the colour.
  PixelCount LampColours(bool green) {
    PixelCount lamp;
    WaitUntil(
        [&] {
          lamp = Colours(kIdLed);
          return green ? lamp.green > 20 && lamp.red == 0 : lamp.red > 20 && lamp.green == 0;
        },
        5000);
    return lamp;
  }

  void Screenshot(const std::string& name) {
    if (screenshots_.empty()) return;
    CreateDirectoryA(screenshots_.c_str(), nullptr);
    const std::string path = screenshots_ + "\\screenshot-" + name + ".bmp";
    EXPECT_TRUE(app_->CaptureWindow().SaveBmp(path)) << path;
  }

  std::string ReadSettings() { return ovg::test::ReadBytes(app_->SettingsFile()); }
  void WriteSettings(const std::string& text) { ovg::test::WriteBytes(work_ + "\\OVGauge_Up.ini", text); }

  std::unique_ptr<FarmDriver> farm_;
  std::unique_ptr<ProgramDriver> app_;
  std::string work_;
  std::string program_;
  std::string screenshots_;
};

ui::TColor ColourOf(Rgb c) { return ui::MakeRgb(c.r, c.g, c.b); }

// What is behind a text (the area's most frequent colour) and the text's
// own colour (the pixel that stands out most from it).
std::pair<ui::TColor, ui::TColor> GroundAndInk(const Image& image, POINT captureOrigin, RECT area) {
  std::map<ui::TColor, int> counts;
  for (int y = area.top; y < area.bottom; ++y) {
    for (int x = area.left; x < area.right; ++x) ++counts[ColourOf(image.At(x - captureOrigin.x, y - captureOrigin.y))];
  }
  ui::TColor ground = 0;
  int most = -1;
  for (const auto& [colour, count] : counts) {
    if (count > most) ground = colour, most = count;
  }
  ui::TColor ink = ground;
  for (const auto& [colour, count] : counts) {
    if (ui::ContrastRatio(colour, ground) > ui::ContrastRatio(ink, ground)) ink = colour;
  }
  return {ground, ink};
}

// --- Start-up ---------------------------------------------------------------

TEST_F(ProgramTest, StartsWithoutAGauge) {
  ProgramDriver& app = Start();
  ASSERT_NE(app.Window(), nullptr);
  EXPECT_EQ(app.Caption().rfind("Orvane-Gauge Update v", 0), 0u) << app.Caption();
  const RECT client = app.ClientRect();
  EXPECT_EQ(client.right - client.left, 349);
  EXPECT_EQ(client.bottom - client.top, 229);
  EXPECT_EQ(app.Text(kIdLabBiosVersion), test::Carried().BiosLabel());
  EXPECT_EQ(app.Text(kIdLabDfVersion), test::Carried().DatabaseLabel());
  // The first pass finds nothing: gauge actions off, lamp off, list empty.
  EXPECT_TRUE(WaitUntil([&] { return !app.Enabled(kIdButSet); }, kIdentifyMs)) << "SET still enabled";
  EXPECT_FALSE(app.Enabled(kIdButStart));
  EXPECT_TRUE(app.Enabled(kIdButExit));
  EXPECT_TRUE(app.ListEntries(kIdCbDevices).empty());
  for (int id : {kIdLabSDBoot, kIdLabSDBios, kIdLabSDDb}) EXPECT_EQ(app.Text(id), "---") << id;
  EXPECT_EQ(app.StatusText(), "");
  const PixelCount lamp = LampColours(false);
  EXPECT_GT(lamp.red, 20) << "lamp not red";
  EXPECT_EQ(lamp.green, 0);
  Screenshot("no-gauge");
}

TEST_F(ProgramTest, TabVisitsTheControlsInTheirOrder) {
  farm_->Plug(5, Gauge("OVG-TAB-1", "up-to-date"));
  ProgramDriver& app = Start();
  ASSERT_TRUE(WaitForIdentified()) << app.StatusText();
  // A successful identification gives START UPDATE the focus; from there the
  // Tab key runs through the check boxes, the contrast, SET, the gauge list,
  // EXIT and back. Labels, the lamp and the progress bar are never visited.
  ASSERT_TRUE(WaitUntil([&] { return app.FocusedControlId() == kIdButStart; }, 5000)) << app.FocusedControlId();
  const std::vector<int> expected{kIdChkClockSet, kIdChkContrast, kIdSpinContrast, kIdButSet,
                                  kIdCbDevices,   kIdButExit,     kIdButStart};
  std::vector<int> visited;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const int before = app.FocusedControlId();
    app.PressKey(VK_TAB);
    WaitUntil([&] { return app.FocusedControlId() != before; }, 3000);
    visited.push_back(app.FocusedControlId());
  }
  EXPECT_EQ(visited, expected);
}

// Someone typing a contrast when a gauge is identified keeps the field and
// every digit (elsewhere identification gives START UPDATE the focus, as
// above).
TEST_F(ProgramTest, TabAndTypingInTheContrastFieldSurviveAGaugeIdentified) {
  ProgramDriver& app = Start();
  ASSERT_TRUE(WaitUntil([&] { return !app.Enabled(kIdButSet); }, kIdentifyMs)) << "the first pass did not end";
  for (int i = 0; i < 8 && app.FocusedControlId() != kIdSpinContrast; ++i) {
    const int before = app.FocusedControlId();
    app.PressKey(VK_TAB);
    WaitUntil([&] { return app.FocusedControlId() != before; }, 3000);
  }
  ASSERT_EQ(app.FocusedControlId(), kIdSpinContrast);
  HWND edit = FindWindowExA(app.Control(kIdSpinContrast), nullptr, "Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  const auto typed = [edit] {
    char text[64] = {};
    DWORD_PTR length = 0;
    SendMessageTimeoutA(edit, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                        &length);
    return std::string(text, length);
  };
  // Tab selects the field's text, so the first digit takes its place.
  app.PressKey('3');
  ASSERT_TRUE(WaitUntil([&] { return typed() == "3"; }, 3000)) << typed();

  Plug(1, Gauge("OVG-TYPE-1", "up-to-date"));
  ASSERT_TRUE(WaitForIdentified()) << app.StatusText();
  app.PressKey('1');
  EXPECT_TRUE(WaitUntil([&] { return typed() == "31"; }, 3000)) << typed();
  EXPECT_EQ(app.FocusedControlId(), kIdSpinContrast);
}

// On a dark or high-contrast scheme the navy captions and maroon values are
// drawn in their hue as light as it takes to read (4.5:1, measured from the
// screen), the check boxes' texts as well, and the panel behind START UPDATE and EXIT and the progress bar's
// empty part take the scheme's face. (The status bar is drawn by the
// desktop's visual style, which keeps its own face.)
void ExpectDarkWindow(ProgramDriver& app, const Image& shot) {
  const RECT window = app.WindowRect();
  const POINT origin{window.left, window.top};
  for (const ui::MainControlSpec& spec : ui::MainLayout()) {
    if (spec.kind != ui::MainControlKind::CaptionLabel && spec.kind != ui::MainControlKind::ValueLabel &&
        spec.kind != ui::MainControlKind::Check) {
      continue;
    }
    SCOPED_TRACE(::testing::Message() << "control " << spec.id << " \"" << app.Text(spec.id) << "\"");
    const auto [ground, ink] = GroundAndInk(shot, origin, app.ControlRect(spec.id));
    EXPECT_FALSE(ui::IsLight(ground)) << std::hex << ground;
    EXPECT_GE(ui::ContrastRatio(ink, ground), ui::kReadableContrast) << std::hex << ink << " on " << ground;
  }
  // The panel between the two buttons and the progress bar, each inside its
  // frame.
  const RECT panelRect = app.ControlRect(kIdPanel1);
  const RECT barRect = app.ControlRect(kIdPBar);
  const struct {
    const char* what;
    RECT area;
  } faces[] = {
      {"the panel", {app.ControlRect(kIdButStart).right, panelRect.top + 2, app.ControlRect(kIdButExit).left,
                     panelRect.bottom - 2}},
      {"the progress bar", {barRect.left + 3, barRect.top + 3, barRect.right - 3, barRect.bottom - 3}},
  };
  for (const auto& face : faces) {
    const ui::TColor ground = GroundAndInk(shot, origin, face.area).first;
    EXPECT_FALSE(ui::IsLight(ground)) << face.what << " keeps a light face: " << std::hex << ground;
  }
}

TEST_F(ProgramTest, ColoursFollowADarkSystemScheme) {
  DarkSystemColours scheme;
  ASSERT_TRUE(scheme.Set()) << "the system colours could not be set";
  farm_->Plug(1, Gauge("OVG-DARK", "up-to-date"));
  ProgramDriver& app = Start();
  ASSERT_TRUE(WaitForIdentified()) << app.StatusText();
  ExpectDarkWindow(app, app.CaptureWindow());
  Screenshot("dark-scheme");
}

// The scheme changes while the window is open: what the window resolved
// from the earlier colours (the pictures of its own controls) is resolved
// again and drawn anew.
TEST_F(ProgramTest, ColoursFollowASchemeChangedWhileTheWindowIsOpen) {
  const char* library = std::getenv("OVG_E2E_DARK_SCHEME");
  ASSERT_NE(library, nullptr) << "OVG_E2E_DARK_SCHEME is not set";
  farm_->Plug(1, Gauge("OVG-RECOLOUR", "up-to-date"));
  ProgramDriver& app = Start();
  ASSERT_TRUE(WaitForIdentified()) << app.StatusText();
  const RECT bar = app.ControlRect(kIdPBar);
  const RECT window = app.WindowRect();
  const POINT barMiddle{(bar.left + bar.right) / 2 - window.left, (bar.top + bar.bottom) / 2 - window.top};
  const Rgb light = app.CaptureWindow().At(barMiddle.x, barMiddle.y);
  ASSERT_TRUE(ui::IsLight(ColourOf(light))) << "the progress bar's empty part is not light to begin with";

  // Set here as well, for the earlier colours to be put back afterwards.
  DarkSystemColours scheme;
  ASSERT_TRUE(scheme.Set()) << "the system colours could not be set";
  ASSERT_TRUE(app.LoadLibraryInProgram(WindowsPath(library))) << app.Error();
  Image shot;
  EXPECT_TRUE(WaitUntil(
      [&] {
        shot = app.CaptureWindow();
        return !ui::IsLight(ColourOf(shot.At(barMiddle.x, barMiddle.y)));
      },
      5000))
      << "the progress bar keeps its light face";
  ExpectDarkWindow(app, shot);
}

TEST_F(ProgramTest, FirstPassListsAPluggedGaugeBySerialNumber) {
  farm_->Plug(5, Gauge("OVG-FIRST-1", "needs-update", "boot 1.2\n"));
  farm_->Plug(6, "serial KEYBOARD\nvid 0x046D\npid 0xC31C\n");  // another HID device, not listed
  ProgramDriver& app = Start();
  ASSERT_TRUE(WaitForIdentified()) << app.StatusText();
  EXPECT_EQ(app.ListEntries(kIdCbDevices), std::vector<std::string>{"OVG-FIRST-1"});
  EXPECT_EQ(app.ListSelection(kIdCbDevices), 0);
  EXPECT_EQ(app.Text(kIdLabSDBoot), "v1.2");
  EXPECT_EQ(app.Text(kIdLabSDBios), "v1.4");
  EXPECT_EQ(app.Text(kIdLabSDDb), "v0.9");
  EXPECT_TRUE(app.Enabled(kIdButStart));
  const PixelCount lamp = LampColours(true);
  EXPECT_GT(lamp.green, 20) << "lamp not green";
  EXPECT_EQ(lamp.red, 0);
  Screenshot("gauge-identified");
}

TEST_F(ProgramTest, SavedGaugeIsChosenOnTheFirstPass) {
  WriteSettings("[CONFIG]\r\nDEVICE=OVG-SAVED-B\r\n");
  farm_->Plug(1, Gauge("OVG-SAVED-A", "up-to-date"));
  farm_->Plug(2, Gauge("OVG-SAVED-B", "needs-update"));
  ProgramDriver& app = Start();
  ASSERT_TRUE(WaitForIdentified()) << app.StatusText();
  EXPECT_EQ(app.ListEntries(kIdCbDevices), (std::vector<std::string>{"OVG-SAVED-A", "OVG-SAVED-B"}));
  EXPECT_EQ(app.ListSelection(kIdCbDevices), 1);
  EXPECT_EQ(app.Text(kIdLabSDBios), "v1.4");
}

TEST_F(ProgramTest, GaugeWithoutSerialNumberIsListedAndIdentified) {
  farm_->Plug(1, "no-serial\nneeds-update\n");
  ProgramDriver& app = Start();
  ASSERT_TRUE(WaitForIdentified()) << app.StatusText();
  EXPECT_EQ(app.ListEntries(kIdCbDevices), std::vector<std::string>{"SERIAL IS MISSING"});
  EXPECT_EQ(app.Text(kIdLabSDBios), "v1.4");
  EXPECT_TRUE(app.Enabled(kIdButStart));
}

// --- Plug, update, unplug -------------------------------------------------------

TEST_F(ProgramTest, UpdateWritesBothImagesAndTheReplugShowsUpToDate) {
  ProgramDriver& app = Start();
  ASSERT_TRUE(WaitUntil([&] { return !app.Enabled(kIdButSet); }, kIdentifyMs));
  // Slow enough to see the progress bar move.
  Plug(3, Gauge("OVG-UPD-1", "needs-update", "latency 3\n"));
  ASSERT_TRUE(WaitForIdentified()) << app.StatusText();
  EXPECT_EQ(app.Text(kIdLabSDBios), "v1.4");
  EXPECT_EQ(app.Text(kIdLabSDDb), "v0.9");

  ASSERT_TRUE(app.Click(kIdButStart)) << app.Error();
  ASSERT_TRUE(WaitUntil([&] { return app.StatusText() == "Writing Database"; }, kUpdateMs)) << app.StatusText();
  EXPECT_FALSE(app.Enabled(kIdButExit)) << "EXIT must stay disabled while the images are written";
  // The bar starts empty for each image; within the database part it fills.
  EXPECT_TRUE(WaitUntil([&] { return Colours(kIdPBar).blue > 10; }, kUpdateMs)) << "the progress bar shows no fill";
  EXPECT_EQ(app.StatusText(), "Writing Database");
  Screenshot("update-in-progress");
  ASSERT_TRUE(WaitUntil([&] { return app.Enabled(kIdButExit); }, kUpdateMs)) << app.StatusText();
  // EXIT comes back just before the run's closing command, so the gauge's
  // own record of the end is what to wait for.
  ASSERT_TRUE(WaitUntil([&] { return farm_->Info("OVG-UPD-1")["updates_ended"] == "1"; }, kIdentifyMs));

  const auto info = farm_->Info("OVG-UPD-1");
  EXPECT_TRUE(StartsWith(farm_->Bios("OVG-UPD-1"), CarriedImageBytes(CarriedImage::Bios)));
  EXPECT_TRUE(StartsWith(farm_->Flash("OVG-UPD-1"), CarriedImageBytes(CarriedImage::Flash)));
  EXPECT_EQ(info.at("bios_installed"), "1");
  EXPECT_EQ(info.at("database_installed"), "1");
  // The bar goes back to 0 once the handler has ended, just after the
  // closing command.
  EXPECT_TRUE(WaitUntil([&] { return Colours(kIdPBar).blue == 0; }, kIdentifyMs)) << "the progress bar is not back at 0";

  Unplug(3);
  ASSERT_TRUE(WaitForEmptyList());
  Plug(3, Gauge("OVG-UPD-1", "needs-update"));
  ASSERT_TRUE(WaitForIdentified()) << app.StatusText();
  EXPECT_EQ(app.StatusText(), "Your Orvane-Gauge is up to date");
  EXPECT_EQ(app.Text(kIdLabSDBios), test::Carried().BiosLabel());
  EXPECT_EQ(app.Text(kIdLabSDDb), test::Carried().DatabaseLabel());
}

// --- Errors in the middle of a run ------------------------------------------------

TEST_F(ProgramTest, ErrorsMidRunShowTheirMessageAndStopTheRun) {
  struct Case {
    const char* fault;
    const char* message;
  } cases[] = {
      {"refuse 4 1 0x4600\n", "Biosflash Program Error"},  // the fourth BIOS block
      {"refuse 6 0 300\n", "Dataflash Program Error"},     // a page in the middle of the database
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    farm_ = std::make_unique<FarmDriver>(farm_->Root());
    const std::string serial = std::string("OVG-ERR-") + (c.message[0] == 'B' ? "BIOS" : "DATA");
    farm_->Plug(2, Gauge(serial, "needs-update", c.fault));
    ProgramDriver& app = Start();
    ASSERT_TRUE(WaitForIdentified()) << app.StatusText();
    ASSERT_TRUE(app.Click(kIdButStart)) << app.Error();
    EXPECT_TRUE(WaitForStatus(c.message, kUpdateMs)) << app.StatusText();
    // The run stopped: no closing command, EXIT stays disabled.
    EXPECT_EQ(farm_->Info(serial).at("updates_ended"), "0");
    EXPECT_FALSE(app.Enabled(kIdButExit));
    EXPECT_FALSE(StartsWith(farm_->Flash(serial), CarriedImageBytes(CarriedImage::Flash)));
    EXPECT_TRUE(app.Close()) << "the close box must still close the program";
  }
}

// --- SET ---------------------------------------------------------------------------

TEST_F(ProgramTest, ClockRefusedBySetShowsTheErrorBox) {
  // The gauge refuses the minutes field: only seconds and minutes are sent,
  // the contrast part is skipped, and the error reaches the error box.
  farm_->Plug(1, Gauge("OVG-CLOCK", "up-to-date", "refuse 3 1\n"));
  ProgramDriver& app = Start();
  ASSERT_TRUE(WaitForIdentified()) << app.StatusText();
  const std::size_t logged = farm_->Log("OVG-CLOCK").size();
  ASSERT_TRUE(app.Click(kIdButSet)) << app.Error();
  ASSERT_TRUE(WaitUntil([&] { return app.MessageBoxWindow() != nullptr; }, kIdentifyMs)) << app.StatusText();
  EXPECT_EQ(app.MessageBoxText(), "Clock set error.");
  EXPECT_EQ(app.MessageBoxCaption(), app.Caption());
  EXPECT_EQ(app.StatusText(), "Setting Clock");
  std::vector<std::string> commands;
  const auto log = farm_->Log("OVG-CLOCK");
  for (std::size_t i = logged; i < log.size(); ++i) {
    if (log[i].rfind("set 2 ", 0) == 0) commands.push_back(log[i].substr(6, 6));
  }
  EXPECT_EQ(commands, (std::vector<std::string>{"020300", "020301"}));
  EXPECT_EQ(farm_->Info("OVG-CLOCK").at("contrast"), "-");
  EXPECT_TRUE(app.DismissMessageBox());
  EXPECT_TRUE(app.Close());
}

// --- Settings and the window's place -------------------------------------------------

TEST_F(ProgramTest, CloseWritesTheSettingsAndTheNextStartRestoresThePlace) {
  farm_->Plug(1, Gauge("OVG-KEEP", "up-to-date"));
  ProgramDriver& first = Start();
  ASSERT_TRUE(WaitForIdentified()) << first.StatusText();
  ASSERT_TRUE(first.SetChecked(kIdChkClockSet, false));
  SetWindowPos(first.Window(), nullptr, 123, 87, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(WaitUntil([&] { return first.WindowRect().left == 123; }, 5000));
  const RECT placed = first.WindowRect();
  ASSERT_TRUE(first.Click(kIdButExit)) << first.Error();
  ASSERT_TRUE(first.WaitForExit(15000)) << "EXIT did not end the program";

  const std::string settings = ReadSettings();
  const auto main = settings.find("[Main]");
  const auto config = settings.find("[CONFIG]");
  ASSERT_NE(main, std::string::npos) << settings;
  ASSERT_NE(config, std::string::npos) << settings;
  EXPECT_LT(main, config) << settings;
  for (const char* line : {"DEVICE=OVG-KEEP", "SETCLOCK=FALSE", "SETCONTRAST=TRUE", "CONTRAST=20"}) {
    EXPECT_NE(settings.find(line, config), std::string::npos) << line << " missing from\n" << settings;
  }

  ProgramDriver& second = Start();
  ASSERT_TRUE(WaitForIdentified()) << second.StatusText();
  const RECT restored = second.WindowRect();
  EXPECT_EQ(restored.left, placed.left);
  EXPECT_EQ(restored.top, placed.top);
  EXPECT_FALSE(second.Checked(kIdChkClockSet));
  EXPECT_TRUE(second.Close());
}

// At a log-off the system asks the program, then tells it the session
// ends and ends the process without a close: the settings and the place a
// close writes are written when it is told. An end that another program
// refused (WM_ENDSESSION with FALSE) writes nothing and the window stays.
TEST_F(ProgramTest, SessionEndWritesWhatACloseWrites) {
  farm_->Plug(1, Gauge("OVG-LOGOFF", "up-to-date"));
  ProgramDriver& app = Start();
  ASSERT_TRUE(WaitForIdentified()) << app.StatusText();
  HWND edit = FindWindowExA(app.Control(kIdSpinContrast), nullptr, "Edit", nullptr);
  ASSERT_NE(edit, nullptr);
  DWORD_PTR answer = 0;
  ASSERT_TRUE(SendMessageTimeoutA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("33"), SMTO_ABORTIFHUNG, 5000,
                                  &answer));
  SetWindowPos(app.Window(), nullptr, 141, 93, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(WaitUntil([&] { return app.WindowRect().left == 141; }, 5000));

  const auto tell = [&](UINT message, WPARAM wParam) {
    DWORD_PTR result = 0xBAD;
    EXPECT_TRUE(SendMessageTimeoutA(app.Window(), message, wParam, ENDSESSION_LOGOFF, SMTO_ABORTIFHUNG, 15000,
                                    &result))
        << "no answer to message " << message;
    return result;
  };
  EXPECT_EQ(tell(WM_QUERYENDSESSION, 0), static_cast<DWORD_PTR>(TRUE));
  tell(WM_ENDSESSION, FALSE);
  EXPECT_TRUE(app.Running() && IsWindowVisible(app.Window())) << "the window went with a session that stays";
  EXPECT_EQ(GetFileAttributesA(app.SettingsFile().c_str()), INVALID_FILE_ATTRIBUTES) << ReadSettings();

  EXPECT_EQ(tell(WM_QUERYENDSESSION, 0), static_cast<DWORD_PTR>(TRUE));
  tell(WM_ENDSESSION, TRUE);
  // As the system does once the program has answered.
  TerminateProcess(app.Process(), 1);
  ASSERT_TRUE(app.WaitForExit(15000));
  const std::string settings = ReadSettings();
  const auto main = settings.find("[Main]");
  const auto config = settings.find("[CONFIG]");
  ASSERT_NE(main, std::string::npos) << settings;
  ASSERT_NE(config, std::string::npos) << settings;
  EXPECT_NE(settings.find("NormPos=141,93,", main), std::string::npos) << settings;
  for (const char* line : {"DEVICE=OVG-LOGOFF", "CONTRAST=33"}) {
    EXPECT_NE(settings.find(line, config), std::string::npos) << line << " missing from\n" << settings;
  }
}

}  // namespace
}  // namespace ovg::e2e
