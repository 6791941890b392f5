// The Win32 controls in a real window: their pictures, read back from GDI,
// must be the portable models' pictures, and the spin edit must answer real
// keyboard and mouse messages.
#include <gtest/gtest.h>
#include <windows.h>

#include <memory>

#include "ui/win32/Gdi.h"
#include "ui/win32/LedControl.h"
#include "ui/win32/ProgressControl.h"
#include "ui/win32/ResourceLedImages.h"
#include "ui/win32/SpinEditControl.h"

namespace ovg::ui::win32 {
namespace {

constexpr COLORREF kParentColor = RGB(10, 200, 30);

// The parent names IDOK its default button, as a dialog would, and counts
// the buttons clicked in it.
int okClicks = 0;
int cancelClicks = 0;
LRESULT CALLBACK ParentProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Answering DM_GETDEFID names IDOK as the default button, with DC_HASDEFID in the high word
  // marking the answer as valid.
  if (message == DM_GETDEFID) return MAKELRESULT(IDOK, DC_HASDEFID);
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
    if (LOWORD(wParam) == IDOK) ++okClicks;
    if (LOWORD(wParam) == IDCANCEL) ++cancelClicks;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

// Dispatches every queued message. With forMs 0 it drains the queue once; otherwise it keeps
// draining, sleeping 5 ms between rounds, until forMs have passed.
void Pump(DWORD forMs = 0) {
  // The remaining time is cast to int in the loop test, so the loop still ends when the tick count
  // wraps around.
  const DWORD until = GetTickCount() + forMs;
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    if (forMs) Sleep(5);
  } while (static_cast<int>(until - GetTickCount()) > 0);
}

// A top-level window with a plain coloured background, parent of the
// controls under test. Showing a window under Wine takes a while, so the
// tests share one; each test's controls go with the test.
class ControlsTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so the brush outlives the window class that paints the parent's background with it
    // for the rest of the process.
    static GdiObject<HBRUSH> brush(CreateSolidBrush(kParentColor));
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = ParentProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = brush.Get();
    wc.lpszClassName = "OvgUiTestParent";
    RegisterClassExA(&wc);
    sharedParent_ = CreateWindowExA(0, "OvgUiTestParent", "Controls", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0,
                                    400, 300, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    if (sharedParent_) UpdateWindow(sharedParent_);
    Pump();
  }
  static void TearDownTestSuite() {
    if (sharedParent_) DestroyWindow(sharedParent_);
    sharedParent_ = nullptr;
    Pump();
  }
  void SetUp() override {
    parent_ = sharedParent_;
    // A null shared window means no window could be created, so each test is skipped instead of
    // failed.
    if (!parent_) GTEST_SKIP() << "no window station or display to create windows on";
  }

  static inline HWND sharedParent_ = nullptr;
  HWND parent_ = nullptr;

  // The control's client area as WM_PRINTCLIENT draws it.
  static Bitmap Printed(HWND control) {
    RECT rc;
    GetClientRect(control, &rc);
    DibCanvas canvas(rc.right, rc.bottom);
    // WM_PRINTCLIENT with PRF_CLIENT makes the control paint its client area into a memory DIB of
    // the client size, apart from what the screen shows.
    SendMessageA(control, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(canvas.Dc()), PRF_CLIENT);
    Bitmap picture;
    canvas.CopyTo(picture);
    return picture;
  }
  // The control's client area as it shows on the screen.
  static Bitmap OnScreen(HWND control) {
    // This forces an immediate repaint, and the 50 ms pump lets further queued painting reach the
    // screen before the pixels are read through the window DC.
    RedrawWindow(control, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    Pump(50);
    RECT rc;
    GetClientRect(control, &rc);
    ScopedGetDc dc(control);
    return ReadPixels(dc.Get(), rc.right, rc.bottom);
  }

};

// Returns -1 when the sizes differ, so a size mismatch never passes as zero differing pixels.
int CountDifferences(const Bitmap& a, const Bitmap& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return -1;
  int n = 0;
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x) n += a.GetColor(x, y) != b.GetColor(x, y);
  return n;
}

TEST(LedResources, ExecutableCarriesTheGeneratedBitmaps) {
  // The bitmaps in the executable's resources must equal those the image builders produce, and an
  // unknown name yields an empty optional.
  const auto lamp = LoadBitmapResource(GetModuleHandleA(nullptr), "CustomLEDGREEN");
  const auto mask = LoadBitmapResource(GetModuleHandleA(nullptr), "CustomLEDMASK");
  ASSERT_TRUE(lamp.has_value());
  ASSERT_TRUE(mask.has_value());
  EXPECT_EQ(*lamp, BuildLedLampImage());
  EXPECT_EQ(*mask, BuildLedMaskImage());
  EXPECT_FALSE(LoadBitmapResource(GetModuleHandleA(nullptr), "NoSuchBitmap").has_value());
}

TEST_F(ControlsTest, LedShowsTheModelsLampOverTheParentsBackground) {
  LedControl::CreateArgs args;
  args.Parent = parent_;
  args.Id = 101;
  args.X = 20;
  args.Y = 30;
  args.Width = 21;
  args.Height = 20;
  auto led = LedControl::Create(args);
  ASSERT_NE(led, nullptr);
  EXPECT_EQ(GetDlgItem(parent_, 101), led->Handle());

  // Each state is checked both through WM_PRINTCLIENT and on the screen, against a reference TLED
  // composed over a bitmap filled with the parent colour.
  for (bool status : {true, false}) {
    SCOPED_TRACE(status ? "on" : "off");
    led->SetStatus(status);
    TLED reference({});
    reference.SetStatus(status);
    Bitmap expected(21, 20, kParentColor);
    reference.Compose(expected);
    // This confirms the reference really drew the lamp in the state's colour, so zero differences
    // cannot come from two pictures of bare background.
    EXPECT_EQ(expected.GetColor(10, 9), status ? clLime : clRed);  // (2, 1) + (8, 8)

    EXPECT_EQ(CountDifferences(Printed(led->Handle()), expected), 0);
    EXPECT_EQ(CountDifferences(OnScreen(led->Handle()), expected), 0);
  }
}

TEST_F(ControlsTest, AutoSizedLedKeepsTheLampsSize) {
  LedControl::CreateArgs args;
  args.Parent = parent_;
  args.Width = 40;
  args.Height = 30;
  args.AutoSize = true;
  auto led = LedControl::Create(args);
  ASSERT_NE(led, nullptr);
  RECT rc;
  GetClientRect(led->Handle(), &rc);
  // With AutoSize the requested 40 by 30 is ignored and the client area is 17 by 17. A later
  // MoveWindow to 60 by 60 leaves the width at 17.
  EXPECT_EQ(rc.right, 17);
  EXPECT_EQ(rc.bottom, 17);
  MoveWindow(led->Handle(), 5, 5, 60, 60, TRUE);
  GetClientRect(led->Handle(), &rc);
  EXPECT_EQ(rc.right, 17);
}

TEST_F(ControlsTest, LedBlinksWithAWindowTimer) {
  LedControl::CreateArgs args;
  args.Parent = parent_;
  args.Active = true;
  args.Interval = 50;
  const DWORD started = GetTickCount();
  auto led = LedControl::Create(args);
  ASSERT_NE(led, nullptr);
  // Three toggles, the third 150 ms after the lamp began at the earliest
  // (timers may run late, never early; less the tick count's granularity).
  int toggles = 0;
  bool last = led->Status();
  while (toggles < 3 && GetTickCount() - started < 10000) {
    Pump(5);
    if (led->Status() != last) {
      ++toggles;
      last = led->Status();
    }
  }
  ASSERT_EQ(toggles, 3) << "the lamp does not blink";
  EXPECT_GE(GetTickCount() - started, 150u - 20u);
  // Deactivating stops the blinking: over 200 ms, four times the 50 ms interval, the status must
  // not change.
  led->Model().SetActive(false);
  last = led->Status();
  Pump(200);
  EXPECT_EQ(led->Status(), last);
}

TEST_F(ControlsTest, ProgressBarShowsTheModelsPicture) {
  ProgressControl::CreateArgs args;
  args.Parent = parent_;
  args.Id = 102;
  args.X = 10;
  args.Y = 100;
  args.Width = 91;
  args.Height = 15;
  args.StartColor = clNavy;
  args.EndColor = clBlue;
  args.Solid = true;
  args.Position = 50;
  auto bar = ProgressControl::Create(args);
  ASSERT_NE(bar, nullptr);
  // Creating the control with every argument set rebuilds the model's picture only once.
  EXPECT_EQ(bar->Model().RebuildCount(), 1);

  const TColor face = GetSysColor(COLOR_BTNFACE);
  for (int position : {50, 100, 0}) {
    SCOPED_TRACE(position);
    bar->SetPosition(position);
    // A model set up like the control, using the Win32 system colours; its Paint gives the
    // expected picture for each position.
    TSpecialProgress reference({&Win32SystemColors::Instance(), nullptr, nullptr});
    reference.SetClientSize(91, 15);
    reference.SetStartColor(clNavy);
    reference.SetEndColor(clBlue);
    reference.SetSolid(true);
    reference.SetPosition(position);
    const Bitmap expected = *reference.Paint();

    const Bitmap screen = OnScreen(bar->Handle());
    EXPECT_EQ(CountDifferences(Printed(bar->Handle()), expected), 0);
    EXPECT_EQ(CountDifferences(screen, expected), 0);
    EXPECT_EQ(screen.GetColor(0, 7), face);
    if (position == 50) {
      // At 50 the fill runs from navy at column 1 to almost full blue at column 45, and column 46
      // already shows the face colour.
      EXPECT_EQ(screen.GetColor(1, 7), MakeRgb(0, 0, 128));
      EXPECT_EQ(screen.GetColor(45, 7), MakeRgb(0, 0, 252));
      EXPECT_EQ(screen.GetColor(46, 7), face);
    }
    if (position == 100) {
      EXPECT_EQ(screen.GetColor(89, 7), MakeRgb(0, 0, 254));
    }
  }
}

TEST_F(ControlsTest, ProgressBarDrawsItsPercentageInTheFontColour) {
  ProgressControl::CreateArgs args;
  args.Parent = parent_;
  args.Width = 91;
  args.Height = 15;
  args.StartColor = clWhite;
  args.EndColor = clWhite;
  args.Solid = true;
  args.Position = 100;
  args.TextOption = TTextOption::toPercent;
  args.FontColor = clRed;
  auto bar = ProgressControl::Create(args);
  ASSERT_NE(bar, nullptr);
  const Bitmap picture = Printed(bar->Handle());
  // With white on white, every red pixel belongs to the percentage text drawn for position 100.
  int red = 0, redOutsideMiddle = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x)
      if (picture.GetColor(x, y) == clRed) {
        ++red;
        // Columns 25 to 65 of the 91-pixel bar bracket its middle, so red outside them means the
        // text is off centre.
        if (x < 25 || x > 65) ++redOutsideMiddle;
      }
  EXPECT_GT(red, 10);              // "100%" is there
  EXPECT_EQ(redOutsideMiddle, 0);  // and centred in the full bar
}

class SpinEditMessagesTest : public ControlsTest {
 protected:
  void SetUp() override {
    ControlsTest::SetUp();
    // A skipped base SetUp leaves parent_ null, so no spin edit is made and the test body does not
    // run.
    if (IsSkipped()) return;
    SpinEditControl::CreateArgs args;
    args.Parent = parent_;
    args.Id = 103;
    args.X = 232;
    args.Y = 16;
    args.Width = 57;
    args.Height = 21;
    args.MaxValue = 47;
    args.Alignment = TSpinAlignment::taCenter;
    spin = SpinEditControl::Create(args);
    ASSERT_NE(spin, nullptr);
    edit = spin->EditHandle();
  }
  std::string Text() const {
    char text[64] = "";
    GetWindowTextA(edit, text, sizeof text);
    return text;
  }
  int Caret() const {
    DWORD start = 0, end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return static_cast<int>(start);
  }
  void Type(const std::string& keys) {
    // Selecting everything first makes the first typed key replace the whole text instead of being
    // inserted into it.
    SendMessageA(edit, EM_SETSEL, 0, -1);
    // Going through unsigned char keeps characters above 127 from sign-extending into WPARAM; the
    // lParam of 1 is a repeat count of one.
    for (char c : keys) SendMessageA(edit, WM_CHAR, static_cast<WPARAM>(static_cast<unsigned char>(c)), 1);
  }
  void Key(WPARAM vk) { SendMessageA(edit, WM_KEYDOWN, vk, 1); }

  std::unique_ptr<SpinEditControl> spin;
  HWND edit = nullptr;
};

TEST_F(SpinEditMessagesTest, LayoutPutsASquareButtonAtTheRightEnd) {
  RECT client, button, text;
  GetClientRect(spin->Handle(), &client);
  GetWindowRect(spin->ButtonHandle(), &button);
  GetWindowRect(edit, &text);
  EXPECT_EQ(button.right - button.left, 17);
  EXPECT_EQ(button.bottom - button.top, 17);
  EXPECT_EQ(text.right - text.left, client.right - 17 - 2);
  EXPECT_EQ(GetWindowLongA(edit, GWL_STYLE) & ES_CENTER, ES_CENTER);
  EXPECT_EQ(Text(), "0");
}

TEST_F(SpinEditMessagesTest, TypedCharactersAreFilteredAndCropped) {
  struct Case {
    const char* keys;
    const char* text;
    int caret;
  };
  // "99" gives 9, then 99, which is cropped to 47. "\b" leaves "0" with the caret at 0, and a
  // following 3 goes in before that 0, giving "30" with the caret at 1.
  const Case cases[] = {{"99", "47", 2}, {"48", "47", 2}, {"-5", "-0", 2}, {"\b", "0", 0},
                        {"\b3", "30", 1}, {"a.,", "0", 0}, {"12", "12", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys);
    spin->SetValue(0);
    Type(c.keys);
    EXPECT_EQ(Text(), c.text);
    EXPECT_EQ(Caret(), c.caret);
  }
  EXPECT_EQ(spin->AsInteger(), 12);
}

TEST_F(SpinEditMessagesTest, ArrowKeysWheelAndSettingsValue) {
  spin->SetValue(20);
  EXPECT_EQ(Text(), "20");
  Key(VK_UP);
  EXPECT_EQ(Text(), "21");
  Key(VK_DOWN);
  Key(VK_DOWN);
  EXPECT_EQ(Text(), "19");
  // One WHEEL_DELTA in wParam's high word is one step: up when positive, down when negative, cast
  // to WORD to fit.
  SendMessageA(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
  EXPECT_EQ(Text(), "20");
  SendMessageA(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
  EXPECT_EQ(Text(), "19");
  // Set values above MaxValue are cropped to 47, and VK_UP at 47 leaves the value there.
  spin->SetValue(60);
  EXPECT_EQ(Text(), "47");
  EXPECT_EQ(spin->AsInteger(), 47);
  Key(VK_UP);
  EXPECT_EQ(Text(), "47");
}

TEST_F(SpinEditMessagesTest, EnterAndEscapeClickTheWindowsButtons) {
  // These are the parent's IDOK and IDCANCEL buttons, whose clicks ParentProc counts.
  for (int id : {IDOK, IDCANCEL})
    ASSERT_NE(CreateWindowExA(0, "BUTTON", "B", WS_CHILD | WS_VISIBLE, 300, id * 30, 60, 25, parent_,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleA(nullptr),
                              nullptr),
              nullptr);
  okClicks = cancelClicks = 0;
  spin->SetValue(7);
  Key(VK_RETURN);
  // The WM_CHAR that follows the Enter key must not click IDOK a second time, so the count stays
  // at 1.
  SendMessageA(edit, WM_CHAR, '\r', 1);  // consumed with its key
  EXPECT_EQ(okClicks, 1);
  EXPECT_EQ(cancelClicks, 0);
  Key(VK_ESCAPE);
  EXPECT_EQ(cancelClicks, 1);
  EXPECT_EQ(Text(), "7");
}

TEST_F(SpinEditMessagesTest, LosingTheFocusCropsWhatTypingLeftBeyondTheRange) {
  // With checking moved to exit, a typed 99 stays as typed until the edit loses focus, and is then
  // cropped to 47.
  spin->Model().SetCheckOptions(coCheckOnExit | coCropBeyondLimit);
  Type("99");
  EXPECT_EQ(Text(), "99");
  SendMessageA(edit, WM_KILLFOCUS, 0, 0);
  EXPECT_EQ(Text(), "47");
}

TEST_F(SpinEditMessagesTest, ReadOnlyRefusesTypingAndSteps) {
  spin->SetValue(5);
  spin->SetReadOnly(true);
  Type("3");
  Key(VK_UP);
  EXPECT_EQ(Text(), "5");
  spin->SetReadOnly(false);
  Key(VK_UP);
  EXPECT_EQ(Text(), "6");
}

TEST_F(SpinEditMessagesTest, HoldingTheUpHalfRepeats) {
  HWND button = spin->ButtonHandle();
  const DWORD pressed = GetTickCount();
  // (3, 3) lies in the upper half of the 17-pixel button, so the press steps the value from 0 to 1
  // at once.
  SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(3, 3));
  EXPECT_EQ(Text(), "1");
  Pump(250);
  EXPECT_EQ(Text(), "1");  // the first repeat waits 400 ms
  // Then one every 100 ms. Timers may run late, never early: the fourth
  // step comes 700 ms after the press at the earliest (less the tick
  // count's granularity), however slowly this test is scheduled.
  const DWORD until = GetTickCount() + 10000;
  while (spin->AsInteger() < 5 && static_cast<int>(until - GetTickCount()) > 0) Pump(5);
  ASSERT_GE(spin->AsInteger(), 5) << "the button did not repeat";
  EXPECT_GE(GetTickCount() - pressed, 700u - 20u);
  const int held = spin->AsInteger();
  SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(3, 3));
  Pump(300);
  EXPECT_EQ(spin->AsInteger(), held);

  // (15, 15) lies in the lower half, so a single click steps down by one.
  SendMessageA(button, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(15, 15));
  SendMessageA(button, WM_LBUTTONUP, 0, MAKELPARAM(15, 15));
  EXPECT_EQ(spin->AsInteger(), held - 1);
}

}  // namespace
}  // namespace ovg::ui::win32
