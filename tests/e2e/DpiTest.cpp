// The shipped program on displays of 96, 144 and 192 pixels per inch: each
// CTest entry runs this executable in a Wine prefix whose desktop has the
// density named by OVG_E2E_DPI. The window and every control must take the
// 96-dpi design scaled to that density, and no label, check box or button
// may cut its text, measured with the fonts the program asks for; a check
// box or value label may be wider than the design to show its text whole.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "support/CarriedFigures.h"
#include "support/MainDesignPlaces.h"
#include "ui/Dpi.h"
#include "ui/win32/Dpi.h"
#include "front/win32/MainWindow.h"

namespace ovg::e2e {
namespace {

using namespace ovg::win32;
using ui::ScaleToDpi;

constexpr int kIdentifyMs = 20000;

int ExpectedDpi() {
  const char* text = std::getenv("OVG_E2E_DPI");
  return text ? std::atoi(text) : 96;
}

// A control's rectangle in its parent's client coordinates.
RECT RectInParent(HWND control) {
  RECT r{};
  GetWindowRect(control, &r);
  MapWindowPoints(HWND_DESKTOP, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

std::string TextOf(HWND window) {
  char text[256] = "";
  // The program's own windows answer WM_GETTEXT across processes.
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                      nullptr);
  return text;
}

class DpiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Our own coordinates must be the screen's pixels, not scaled for a
    // program that knows nothing of densities.
    ui::win32::EnablePerMonitorDpiAwareness();
  }

  void SetUp() override {
    dpi_ = ExpectedDpi();
    ScenarioPlace place = MakeScenarioPlace("ovg-dpi");
    farm_ = std::move(place.farm);
    work_ = place.work;
    program_ = place.program;
    screenshots_ = place.screenshots;
    ASSERT_FALSE(program_.empty()) << "OVG_E2E_PROGRAM is not set";
  }

  ProgramDriver& Start() {
    app_ = std::make_unique<ProgramDriver>(ProgramDriver::Options{program_, work_, farm_->Root(), {}});
    EXPECT_TRUE(app_->Start()) << app_->Error();
    return *app_;
  }

  int S(int designPixels) const { return ScaleToDpi(designPixels, dpi_); }

  int dpi_ = 96;
  std::unique_ptr<FarmDriver> farm_;
  std::string work_, program_, screenshots_;
  std::unique_ptr<ProgramDriver> app_;
};

// Compares every design place, scaled to `dpi`, with the window; a pixel of
// rounding either way is allowed.
void ExpectLayoutAt(const ProgramDriver& app, int dpi) {
  auto s = [dpi](int v) { return ScaleToDpi(v, dpi); };
  RECT client{};
  GetClientRect(app.Window(), &client);
  EXPECT_NEAR(client.right, s(MainWindow::kClientWidth), 1) << "client width at " << dpi << " dpi";
  EXPECT_NEAR(client.bottom, s(MainWindow::kClientHeight), 1) << "client height at " << dpi << " dpi";
  for (const test::DesignPlace& place : test::kMainDesignPlaces) {
    SCOPED_TRACE(testing::Message() << "control " << place.id << " at " << dpi << " dpi");
    HWND control = app.Control(place.id);
    ASSERT_NE(control, nullptr);
    const RECT r = RectInParent(control);
    EXPECT_NEAR(r.left, s(place.left), 1);
    EXPECT_NEAR(r.top, s(place.top), 1);
    if (place.mayGrow) {
      EXPECT_GE(r.right - r.left, s(place.width) - 1);
    } else {
      EXPECT_NEAR(r.right - r.left, s(place.width), 1);
    }
    if (place.height >= 0) {
      EXPECT_NEAR(r.bottom - r.top, s(place.height), 1);
    }
  }
}

TEST_F(DpiTest, WindowAndControlsTakeTheDesignScaledToTheDisplay) {
  {
    // The prefix must really have the density this entry is about.
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(GetDeviceCaps(screen, LOGPIXELSY), dpi_) << "the Wine prefix is not at " << dpi_ << " dpi";
    ReleaseDC(nullptr, screen);
  }
  ProgramDriver& app = Start();
  ASSERT_NE(app.Window(), nullptr);
  ExpectLayoutAt(app, dpi_);
  // The progress bar fills its panel's height less the margins, whatever the
  // status bar's own height at this density.
  RECT status{}, bar = RectInParent(app.Control(kIdPBar));
  GetClientRect(app.Control(kIdSBar), &status);
  EXPECT_EQ(bar.bottom - bar.top, status.bottom - S(4));
  // The lamp's picture fills its scaled box: its centre row has lamp colour
  // nearly from edge to edge (the unscaled 17-pixel picture would leave the
  // outer columns empty).
  const RECT led = app.ControlRect(kIdLed);
  const Image shot = app.CaptureWindow();
  const RECT window = app.WindowRect();
  int coloured = 0;
  const int y = (led.top + led.bottom) / 2 - window.top;
  for (int x = led.left; x < led.right; ++x) {
    const Rgb c = shot.At(x - window.left, y);
    if (c.r > c.g + 60 || c.g > c.r + 60) ++coloured;
  }
  EXPECT_GE(coloured, S(9)) << "lamp pixels on its centre row";
  if (!screenshots_.empty()) {
    const RECT area = app.ClientRect();
    CaptureScreen(area).SaveBmp(screenshots_ + "\\screenshot-" + std::to_string(dpi_) + "dpi.bmp");
  }
}

// The fonts of the window description, at 96 dpi.
struct TextPlace {
  int id;
  enum Kind { Label, Check, Button, Group } kind;
  const char* face;
  int height;
  bool bold;
  std::vector<std::string> texts;  // besides the one it shows
};

HFONT CreateDesignFont(const TextPlace& place, int dpi) {
  return CreateFontA(ScaleToDpi(place.height, dpi), 0, 0, 0, place.bold ? FW_BOLD : FW_NORMAL, FALSE, FALSE, FALSE,
                     ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                     DEFAULT_PITCH | FF_DONTCARE, place.face);
}

bool IsInk(Rgb c) { return c.r + c.g + c.b < 3 * 128; }

// The column after the rightmost dark pixel among `columns` x `rows` pixels
// read by `at`; 0 when there is none.
template <class PixelAt>
int InkRight(int columns, int rows, PixelAt at) {
  for (int x = columns - 1; x >= 0; --x) {
    for (int y = 0; y < rows; ++y) {
      if (IsInk(at(x, y))) return x + 1;
    }
  }
  return 0;
}

// The column after the end of a control's ink as it is on the screen,
// counted from its left edge.
int DrawnInkRight(ProgramDriver& app, int id) {
  const Image shot = app.CaptureWindow();
  const RECT window = app.WindowRect();
  const RECT control = app.ControlRect(id);
  return InkRight(control.right - control.left, control.bottom - control.top, [&](int x, int y) {
    return shot.At(control.left - window.left + x, control.top - window.top + y);
  });
}

void RepaintAndSettle(HWND window) {
  RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Sleep(300);
}

// Where the program's check box ends its text when it has room to spare:
// its neighbours to the right are hidden, it is widened to its container's
// frame and captured, then everything is put back. What the control leaves
// for its box and the gap after it is thus measured on the control itself,
// with its own font and theme, not assumed.
int UnclippedInkRight(ProgramDriver& app, int id, int frame) {
  HWND control = app.Control(id);
  HWND container = GetParent(control);
  const RECT place = RectInParent(control);
  RECT inside{};
  GetClientRect(container, &inside);
  std::vector<HWND> hidden;
  for (HWND sibling = GetWindow(container, GW_CHILD); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    if (sibling != control && IsWindowVisible(sibling) && RectInParent(sibling).left >= place.right - 1) {
      ShowWindow(sibling, SW_HIDE);
      hidden.push_back(sibling);
    }
  }
  const int roomy = inside.right - frame - place.left;
  SetWindowPos(control, nullptr, 0, 0, roomy, place.bottom - place.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  RepaintAndSettle(app.Window());
  const int right = DrawnInkRight(app, id);
  SetWindowPos(control, nullptr, 0, 0, place.right - place.left, place.bottom - place.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  for (HWND sibling : hidden) ShowWindow(sibling, SW_SHOWNA);
  RepaintAndSettle(app.Window());
  return right;
}

TEST_F(DpiTest, NoTextIsCutOff) {
  // A blank gauge shows the widest value texts, "NO BIOS" and "NO DATA".
  farm_->Plug(1, "serial OVG-DPI-1\nblank\n");
  ProgramDriver& app = Start();
  ASSERT_TRUE(WaitUntil([&] { return app.Text(kIdLabSDDb) == "NO DATA"; }, kIdentifyMs))
      << "the blank gauge was not identified: " << app.Text(kIdLabSDDb);
  const std::vector<TextPlace> places = {
      {kIdLabel1, TextPlace::Label, "Tahoma", -11, true, {}},
      {kIdLabBiosVersion, TextPlace::Label, "Tahoma", -11, true, {}},
      {kIdLabel3, TextPlace::Label, "Tahoma", -11, true, {}},
      {kIdLabDfVersion, TextPlace::Label, "Tahoma", -11, true, {}},
      {kIdLabel2, TextPlace::Label, "Tahoma", -11, true, {}},
      {kIdLabSDBoot, TextPlace::Label, "Tahoma", -11, true, {"---"}},
      {kIdLabel4, TextPlace::Label, "Tahoma", -11, true, {}},
      {kIdLabSDBios, TextPlace::Label, "Tahoma", -11, true, {ovg::test::Carried().BiosLabel()}},
      {kIdLabel5, TextPlace::Label, "Tahoma", -11, true, {}},
      {kIdLabSDDb, TextPlace::Label, "Tahoma", -11, true, {ovg::test::Carried().DatabaseLabel()}},
      {kIdChkClockSet, TextPlace::Check, "Tahoma", -11, false, {}},
      {kIdChkContrast, TextPlace::Check, "Tahoma", -11, false, {}},
      {kIdButSet, TextPlace::Button, "Tahoma", -11, true, {}},
      {kIdButExit, TextPlace::Button, "Verdana", -11, true, {}},
      {kIdButStart, TextPlace::Button, "Verdana", -11, true, {}},
      {kIdGroupBox1, TextPlace::Group, "Tahoma", -11, true, {}},
      {kIdGroupBox2, TextPlace::Group, "Tahoma", -11, true, {}},
      {kIdGroupAdmin, TextPlace::Group, "Tahoma", -11, true, {}},
  };
  HDC screen = GetDC(nullptr);
  for (const TextPlace& place : places) {
    HWND control = app.Control(place.id);
    ASSERT_NE(control, nullptr) << place.id;
    RECT box{};
    GetClientRect(control, &box);
    HFONT font = CreateDesignFont(place, dpi_);
    HGDIOBJ old = SelectObject(screen, font);
    std::vector<std::string> texts = place.texts;
    texts.push_back(TextOf(control));
    for (const std::string& text : texts) {
      SCOPED_TRACE(testing::Message() << "\"" << text << "\" in control " << place.id << " at " << dpi_ << " dpi");
      SIZE extent{};
      GetTextExtentPoint32A(screen, text.c_str(), static_cast<int>(text.size()), &extent);
      if (place.kind == TextPlace::Check) {
        // The text must end where the same check box with room to spare
        // ends it, inside the box, and be drawn there: a cut text ends
        // short of it.
        const int unclipped = UnclippedInkRight(app, place.id, S(8));
        ASSERT_GT(unclipped, extent.cx) << "the widened check box drew no text";
        EXPECT_LE(unclipped, box.right) << "the text needs " << unclipped << " pixels, the box has " << box.right;
        EXPECT_EQ(DrawnInkRight(app, place.id), unclipped) << "where the check box ends its text";
        continue;
      }
      // What the control keeps for itself beside the text: a button's
      // edges, a group box's indent on both sides; a label none.
      int reserved = 0;
      switch (place.kind) {
        case TextPlace::Label:
        case TextPlace::Check: break;
        case TextPlace::Button: reserved = S(4); break;
        case TextPlace::Group: reserved = S(16); break;
      }
      EXPECT_LE(extent.cx + reserved, box.right) << "text " << extent.cx << " wide, box " << box.right;
      if (place.kind != TextPlace::Group) {
        EXPECT_LE(extent.cy, box.bottom) << "text " << extent.cy << " high";
      }
    }
    SelectObject(screen, old);
    DeleteObject(font);
  }
  ReleaseDC(nullptr, screen);
}

// The contrast field's arrows keep their size on the screen: 5 x 3 pixels at
// 96 dpi, about half as many again at 144 and twice as many at 192.
TEST_F(DpiTest, TheContrastArrowsGrowWithTheDisplay) {
  ProgramDriver& app = Start();
  HWND button = FindWindowExA(app.Control(kIdSpinContrast), nullptr, "OvgSpinButton", nullptr);
  ASSERT_NE(button, nullptr);
  RECT area{};
  GetWindowRect(button, &area);
  const RECT window = app.WindowRect();
  const Image shot = app.CaptureWindow();
  const COLORREF ink = GetSysColor(COLOR_WINDOWTEXT);
  const int side = area.right - area.left;
  // The up arrow: the ink in the button's upper-left half.
  int top = side, bottom = -1, left = side, right = -1;
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x + y < side; ++x) {
      const Rgb c = shot.At(area.left - window.left + x, area.top - window.top + y);
      if (RGB(c.r, c.g, c.b) != ink) continue;
      top = std::min(top, y), bottom = std::max(bottom, y);
      left = std::min(left, x), right = std::max(right, x);
    }
  }
  ASSERT_GE(bottom, 0) << "no arrow in the up half";
  const int rows = bottom - top + 1;
  EXPECT_NEAR(rows, 3.0 * dpi_ / 96, 1.0) << "arrow rows at " << dpi_ << " dpi";
  EXPECT_EQ(right - left + 1, 2 * rows - 1) << "arrow width at " << dpi_ << " dpi";
}

// What a screen reader reads of the custom controls: their window texts.
TEST_F(DpiTest, CustomControlsTellTheirStateAsText) {
  ProgramDriver& app = Start();
  ASSERT_TRUE(WaitUntil([&] { return TextOf(app.Control(kIdLed)) == "No gauge identified"; }, kIdentifyMs))
      << "lamp text: " << TextOf(app.Control(kIdLed));
  EXPECT_EQ(TextOf(app.Control(kIdPBar)), "0%");
  EXPECT_EQ(TextOf(app.Control(kIdSpinContrast)), "Value from 0 to 47");

  // A program still starting up may miss the notice (a loaded machine once
  // showed it): it is repeated, as the system repeats its notices, until
  // the lamp says so.
  farm_->Plug(1, "serial OVG-DPI-2\nup-to-date\n");
  FarmDriver::AnnounceDeviceChange();
  EXPECT_TRUE(WaitForDeviceChange([&] { return TextOf(app.Control(kIdLed)) == "Gauge identified"; }, kIdentifyMs))
      << "lamp text: " << TextOf(app.Control(kIdLed));
}

// Enter and Space press the focused button; here EXIT, which ends the program.
TEST_F(DpiTest, EnterAndSpacePressTheFocusedButton) {
  for (WORD key : {WORD{VK_RETURN}, WORD{VK_SPACE}}) {
    SCOPED_TRACE(testing::Message() << "key " << key);
    ProgramDriver& app = Start();
    ASSERT_TRUE(WaitUntil([&] { return TextOf(app.Control(kIdLed)) == "No gauge identified"; }, kIdentifyMs));
    for (int presses = 0; presses < 12 && app.FocusedControlId() != kIdButExit; ++presses) {
      const int before = app.FocusedControlId();
      app.PressKey(VK_TAB);
      WaitUntil([&] { return app.FocusedControlId() != before; }, 3000);
    }
    ASSERT_EQ(app.FocusedControlId(), kIdButExit);
    app.PressKey(key);
    EXPECT_TRUE(app.WaitForExit(10000)) << "EXIT was not pressed";
  }
}

// Moving to a monitor of another density: the window takes the suggested
// place and the layout of the new density, and back. Wine has one density
// for all monitors, so the test sends the notice the system would.
TEST_F(DpiTest, MovingToAnotherDensityLaysTheWindowOutAgain) {
  if (dpi_ != 96) GTEST_SKIP() << "run once, from 96 dpi";
  ProgramDriver& app = Start();
  DWORD processId = 0;
  GetWindowThreadProcessId(app.Window(), &processId);
  HANDLE process = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_WRITE, FALSE, processId);
  ASSERT_NE(process, nullptr);
  void* remote = VirtualAllocEx(process, nullptr, sizeof(RECT), MEM_COMMIT, PAGE_READWRITE);
  ASSERT_NE(remote, nullptr);
  for (int dpi : {144, 192, 96}) {
    const RECT before = app.WindowRect();
    const RECT suggested{before.left + 10, before.top + 20, before.left + 10 + ScaleToDpi(360, dpi),
                         before.top + 20 + ScaleToDpi(260, dpi)};
    WriteProcessMemory(process, remote, &suggested, sizeof suggested, nullptr);
    SendMessageA(app.Window(), WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(remote));
    const RECT after = app.WindowRect();
    EXPECT_EQ(after.left, suggested.left) << dpi;
    EXPECT_EQ(after.top, suggested.top) << dpi;
    ExpectLayoutAt(app, dpi);
  }
  VirtualFreeEx(process, remote, 0, MEM_RELEASE);
  CloseHandle(process);
}

}  // namespace
}  // namespace ovg::e2e
