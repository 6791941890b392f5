/*
 * Tests the lamp control and its pictures: the 17 x 17 drawing and its mask, recolouring by status
 * and colour, composition over a background, auto-size, scaling to other sides, and blinking. The
 * LedTest fixture gives each TLED a Platform whose blink timer, minimised query and invalidate
 * hook are its own fields. Tests can therefore fire ticks by hand with timer.Advance, switch
 * minimising on and off, and count repaints through invalidations. Pixel checks compare against
 * BuildLedLampImage, so a change to the drawing shows up in several tests at once.
 */
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/Led.h"

namespace ovg::ui {
namespace {

// The rim colour of the drawing; the body is clLime, the highlight clWhite, and clBlack marks the
// outside.
constexpr TColor kGrey = MakeRgb(128, 128, 128);

class LedTest : public testing::Test {
 protected:
  // The lambdas capture this, so the fixture must outlive every TLED built from the Platform;
  // Colors and Images stay as the default-constructed Platform has them unless a test sets them.
  TLED::Platform MakePlatform() {
    TLED::Platform p;
    p.BlinkTimer = &timer;
    p.IsAppMinimized = [this] { return minimized; };
    p.Invalidate = [this] { ++invalidations; };
    return p;
  }
  // Ticks only happen when a test calls Advance with a tick callback, so blinking is fully
  // deterministic.
  test::ManualTimer timer;
  bool minimized = false;
  int invalidations = 0;
};

TEST(LedImages, LampPixelsFollowTheDrawing) {
  struct Case {
    int x, y;
    TColor lamp;
  };
  // Each case names one pixel and its drawn colour; (0,0) and (16,16) are corners outside the
  // lamp.
  const Case cases[] = {
      {8, 1, clBlack},  {5, 2, clBlack},  {6, 2, kGrey},    {10, 2, kGrey},  {11, 2, clBlack},
      {4, 3, kGrey},    {5, 3, kGrey},    {6, 3, clLime},   {11, 3, kGrey},  {12, 3, kGrey},
      {3, 4, kGrey},    {4, 4, clLime},   {13, 4, kGrey},   {2, 4, clBlack}, {6, 5, clWhite},
      {8, 5, clWhite},  {9, 5, clLime},   {5, 6, clWhite},  {7, 6, clWhite}, {8, 6, clLime},
      {1, 8, clBlack},  {2, 8, kGrey},    {5, 8, clWhite},  {6, 8, clLime},  {14, 10, kGrey},
      {4, 13, kGrey},   {5, 13, kGrey},   {6, 13, clLime},  {6, 14, kGrey},  {11, 14, kGrey},
      {12, 14, clBlack}, {8, 15, clBlack}, {16, 16, clBlack}, {0, 0, clBlack}};
  const Bitmap lamp = BuildLedLampImage();
  const Bitmap mask = BuildLedMaskImage();
  ASSERT_EQ(lamp.Width(), 17);
  ASSERT_EQ(lamp.Height(), 17);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "pixel " << c.x << "," << c.y);
    // Per case, a clBlack lamp pixel must be white in the mask and any other colour black.
    EXPECT_EQ(lamp.GetColor(c.x, c.y), c.lamp);
    // The mask is black exactly where the lamp has any of its colours.
    EXPECT_EQ(mask.GetColor(c.x, c.y), c.lamp == clBlack ? clWhite : clBlack);
  }
}

TEST(LedImages, LampRowsHaveTheDrawnWidths) {
  // Counts mask-black pixels per row, e.g. row 2 runs from x = 6 to 10 (both grey rim), giving 5;
  // rows 0, 1, 15 and 16 are empty.
  const int widths[17] = {0, 0, 5, 9, 11, 11, 13, 13, 13, 13, 13, 11, 11, 9, 6, 0, 0};
  const Bitmap mask = BuildLedMaskImage();
  for (int y = 0; y < 17; ++y) {
    int inside = 0;
    for (int x = 0; x < 17; ++x) inside += mask.GetColor(x, y) == clBlack;
    EXPECT_EQ(inside, widths[y]) << "row " << y;
  }
}

TEST_F(LedTest, NewLampIsGreenAndDoesNotBlink) {
  TLED led(MakePlatform());
  EXPECT_TRUE(led.Status());
  EXPECT_EQ(led.Color(), clLime);
  EXPECT_EQ(led.ColorOn(), clLime);
  EXPECT_EQ(led.ColorOff(), clRed);
  EXPECT_FALSE(led.Active());
  EXPECT_EQ(led.Interval(), 1000u);
  EXPECT_FALSE(timer.running);
  EXPECT_EQ(led.LampImage(), BuildLedLampImage());
}

// A desktop whose button face can be changed while a lamp shows it.
class ChangingColors final : public SystemColors {
 public:
  TColor SystemColor(int index) const override {
    // Only the index equal to the low byte of clBtnFace is replaced; every other index falls back
    // to the classic scheme.
    return index == (clBtnFace & 0xFF) ? face : ClassicSystemColors::Instance().SystemColor(index);
  }
  TColor face = MakeRgb(212, 208, 200);
};

TEST_F(LedTest, ASystemColourLampFollowsTheDesktopsChange) {
  ChangingColors colors;
  TLED::Platform platform = MakePlatform();
  platform.Colors = &colors;
  TLED led(std::move(platform));
  led.SetColorOn(clBtnFace);
  ASSERT_EQ(led.LampImage().GetColor(8, 8), colors.face);
  colors.face = MakeRgb(32, 32, 32);
  const int repaints = invalidations;
  // The lamp must re-read the desktop colour and recolour the body; the old face colour sitting in
  // the picture must not survive.
  led.SystemColorsChanged();
  EXPECT_EQ(led.LampImage().GetColor(8, 8), MakeRgb(32, 32, 32));
  EXPECT_GT(invalidations, repaints);
}

TEST_F(LedTest, StatusOffIsRedAndRepeatingAWriteChangesNothing) {
  TLED led(MakePlatform());
  led.SetStatus(false);
  EXPECT_EQ(led.LampImage().GetColor(8, 8), clRed);
  EXPECT_EQ(led.LampImage().GetColor(6, 2), kGrey);
  EXPECT_EQ(led.LampImage().GetColor(6, 5), clWhite);
  // A second SetStatus(false) must neither recolour nor repaint; the later switch to true repaints
  // exactly once.
  const int recolors = led.RecolorCount(), repaints = invalidations;
  led.SetStatus(false);
  EXPECT_EQ(led.RecolorCount(), recolors);
  EXPECT_EQ(invalidations, repaints);
  led.SetStatus(true);
  EXPECT_EQ(led.LampImage().GetColor(8, 8), clLime);
  EXPECT_EQ(invalidations, repaints + 1);
}

TEST_F(LedTest, ColorOnChangedWhileOffShowsAtTheNextStatusOn) {
  TLED led(MakePlatform());
  led.SetStatus(false);
  led.SetColorOn(clBlue);
  // ColorOn is stored while off, but the body keeps showing ColorOff until the status turns on.
  EXPECT_EQ(led.Color(), clRed);
  EXPECT_EQ(led.LampImage().GetColor(8, 8), clRed);
  led.SetStatus(true);
  EXPECT_EQ(led.LampImage().GetColor(8, 8), clBlue);
}

// Recolouring starts from the original picture every time: a white body
// must not turn the white highlight into the next body colour.
TEST_F(LedTest, RecolouringDoesNotAccumulate) {
  TLED led(MakePlatform());
  led.SetColorOn(clWhite);
  led.SetColorOn(clNavy);
  EXPECT_EQ(led.LampImage().GetColor(8, 8), clNavy);
  // Navy replaces only the body: the highlight drawn white stays white, although the body was
  // white a moment before.
  EXPECT_EQ(led.LampImage().GetColor(6, 5), clWhite);
  led.SetColorOn(clLime);
  EXPECT_EQ(led.LampImage(), BuildLedLampImage());
}

TEST_F(LedTest, SystemColourIsResolvedForTheBody) {
  TLED led(MakePlatform());
  led.SetColorOff(clBtnFace);
  led.SetStatus(false);
  // clBtnFace as ColorOff goes through the default system colours, which give 192, 192, 192 here.
  EXPECT_EQ(led.LampImage().GetColor(8, 8), MakeRgb(192, 192, 192));
}

// Expected composition, pixel by pixel: lamp colour inside the lamp at the
// offset, background everywhere else.
Bitmap ExpectedComposition(const Bitmap& background, const Bitmap& lamp, int dx, int dy) {
  // Clipping needs no extra code: only pixels of the background are visited, so lamp pixels that
  // fall outside it are skipped.
  Bitmap expected = background;
  for (int y = 0; y < background.Height(); ++y)
    for (int x = 0; x < background.Width(); ++x)
      if (IsInsideLamp(x - dx, y - dy)) expected.SetColor(x, y, lamp.GetColor(x - dx, y - dy));
  return expected;
}

Bitmap Patterned(int width, int height) {
  // x and y drive different channels, so a lamp pixel placed at the wrong offset meets a different
  // background colour.
  Bitmap b(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      b.SetColor(x, y, MakeRgb(static_cast<std::uint8_t>(40 + x * 9), static_cast<std::uint8_t>(30 + y * 11), 77));
  return b;
}

TEST_F(LedTest, ComposesCentredOverTheBackgroundWithTruncatedOffsetsAndClipping) {
  struct Case {
    int width, height, dx, dy;
  };
  // The offset is (size - 17) / 2 with truncation toward zero: 21 gives 2, 22 gives 5 / 2 = 2, 15
  // gives -1, 16 gives -1 / 2 = 0, and 5 by 30 gives -6 and 13 / 2 = 6.
  const Case cases[] = {
      {17, 17, 0, 0},   {21, 19, 2, 1},  {22, 22, 2, 2},  // larger: centred, odd rest dropped
      {15, 15, -1, -1}, {16, 14, 0, -1},                 // smaller: (16-17)/2 truncates to 0
      {5, 30, -6, 6},
  };
  TLED led(MakePlatform());
  led.SetStatus(false);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    Bitmap picture = Patterned(c.width, c.height);
    const Bitmap background = picture;
    led.Compose(picture);
    EXPECT_EQ(picture, ExpectedComposition(background, led.LampImage(), c.dx, c.dy));
  }
  // One concrete pixel: the lamp's centre in a 21 x 19 area is red, its
  // corner shows the background.
  Bitmap area(21, 19, clNavy);
  // At offset (2,1) the lamp's centre (8,8) lands on (10,9), its corner (0,0) on (2,1), and its
  // rim pixel (6,2) on (8,3).
  led.Compose(area);
  EXPECT_EQ(area.GetColor(10, 9), clRed);
  EXPECT_EQ(area.GetColor(2, 1), clNavy);
  EXPECT_EQ(area.GetColor(2 + 6, 1 + 2), kGrey);
}

TEST_F(LedTest, AutoSizeForcesTheLampsSize) {
  TLED led(MakePlatform());
  int width = 40, height = 30;
  led.ConstrainSize(width, height);
  EXPECT_EQ(width, 40);
  EXPECT_EQ(height, 30);
  led.SetAutoSize(true);
  // With auto-size on, any requested size is replaced by the lamp's 17 x 17.
  led.ConstrainSize(width, height);
  EXPECT_EQ(width, 17);
  EXPECT_EQ(height, 17);
}

// On denser displays the lamp's pictures are scaled by whole source pixels:
// each target pixel shows the source pixel under its centre, so the mask
// stays two-coloured and the lamp's body is still found by recolouring.
TEST(LedImages, ScaledPicturesKeepTheSourceColours) {
  const Bitmap lamp = BuildLedLampImage();
  int sourceInside = 0;
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 17; ++x) sourceInside += IsInsideLamp(x, y);
  // Sides below, equal to, at a fraction of and at twice the source size.
  for (int side : {9, 17, 26, 34}) {
    SCOPED_TRACE(testing::Message() << "side " << side);
    ScaledLedImages images(TableLedImages::Instance());
    images.SetSide(side);
    const Bitmap scaledLamp = images.LoadLamp();
    const Bitmap scaledMask = images.LoadMask();
    ASSERT_EQ(scaledLamp.Width(), side);
    ASSERT_EQ(scaledMask.Height(), side);
    int inside = 0;
    for (int y = 0; y < side; ++y) {
      for (int x = 0; x < side; ++x) {
        const TColor l = scaledLamp.GetColor(x, y), m = scaledMask.GetColor(x, y);
        ASSERT_TRUE(l == clBlack || l == kGrey || l == clWhite || l == clLime) << x << "," << y;
        // Mask and lamp still cover each other exactly.
        ASSERT_EQ(m, l == clBlack ? clWhite : clBlack) << x << "," << y;
        inside += m == clBlack;
      }
    }
    // The lamp covers the same share of the picture, give or take the
    // rounding along its edge.
    const double expected = sourceInside * (side * side) / (17.0 * 17.0);
    // Allows 1.5 pixels per row of side for the cells along the edge that round one way or the
    // other.
    EXPECT_NEAR(inside, expected, side * 1.5);
  }
  // Doubling copies every source pixel into a 2 x 2 block.
  const Bitmap doubled = ScaledNearest(lamp, 34, 34);
  for (int y = 0; y < 34; ++y)
    for (int x = 0; x < 34; ++x) ASSERT_EQ(doubled.GetColor(x, y), lamp.GetColor(x / 2, y / 2));
  // Scaling an empty bitmap yields a plain 5 x 5 bitmap equal to Bitmap(5, 5).
  EXPECT_TRUE(ScaledNearest(Bitmap(), 5, 5) == Bitmap(5, 5));
}

TEST_F(LedTest, ReloadedAtAnotherSizeKeepsItsColour) {
  ScaledLedImages images(TableLedImages::Instance());
  TLED::Platform platform = MakePlatform();
  platform.Images = &images;
  TLED led(std::move(platform));
  led.SetStatus(false);
  const int before = invalidations;
  images.SetSide(34);
  // Reloading after SetSide(34) must keep the off colour, red, and repaint.
  led.ReloadImages();
  EXPECT_GT(invalidations, before);
  ASSERT_EQ(led.LampImage().Width(), 34);
  ASSERT_EQ(led.MaskImage().Width(), 34);
  // The body is red (off), rim and highlight as drawn, the outside masked.
  EXPECT_EQ(led.LampImage().GetColor(20, 20), clRed);
  EXPECT_EQ(led.LampImage().GetColor(12, 12), clWhite);
  EXPECT_EQ(led.MaskImage().GetColor(0, 0), clWhite);
  Bitmap area(40, 40, clNavy);
  led.Compose(area);
  // A 40 x 40 area centres the 34-pixel lamp at offset 3, so (23,23) shows lamp pixel (20,20) and
  // (3,3) the outside corner.
  EXPECT_EQ(area.GetColor(23, 23), clRed);
  EXPECT_EQ(area.GetColor(3, 3), clNavy);
}

TEST_F(LedTest, BlinksOnlyWhileActiveAndNotWhileMinimised) {
  TLED led(MakePlatform());
  auto tick = [&] { led.ToggleTimer(); };
  led.SetActive(true);
  ASSERT_TRUE(timer.running);
  EXPECT_EQ(timer.interval, 1000u);
  // The first toggle comes at the full interval: 999 ms leave the lamp on, the next millisecond
  // turns it off.
  timer.Advance(999, tick);
  EXPECT_TRUE(led.Status());
  timer.Advance(1, tick);
  EXPECT_FALSE(led.Status());
  timer.Advance(1000, tick);
  EXPECT_TRUE(led.Status());

  minimized = true;
  // While minimised, the 3000 ms of ticks toggle nothing; the next tick after restoring turns it
  // off.
  timer.Advance(3000, tick);
  EXPECT_TRUE(led.Status());
  minimized = false;
  timer.Advance(1000, tick);
  EXPECT_FALSE(led.Status());

  led.SetInterval(250);
  EXPECT_EQ(timer.interval, 250u);
  led.SetActive(false);
  EXPECT_FALSE(timer.running);
  // The interval is stored while inactive but must not start the timer.
  led.SetInterval(300);
  EXPECT_FALSE(timer.running);
  EXPECT_EQ(led.Interval(), 300u);
}

}  // namespace
}  // namespace ovg::ui
