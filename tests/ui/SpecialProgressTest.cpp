#include <gtest/gtest.h>

#include <cmath>

#include "ui/MulDiv.h"
#include "ui/SpecialProgress.h"

namespace ovg::ui {
namespace {

constexpr TColor kFace = MakeRgb(192, 192, 192);  // clBtnFace, classic scheme
constexpr TColor kInk = MakeRgb(255, 255, 0);

// The bar as the main window sets it up: 91 x 15 in the status bar, navy to
// blue, solid, loaded at 50 of 0..100.
class ProgressTest : public testing::Test {
 protected:
  TSpecialProgress& MainWindowBar() {
    bar.BeginLoading();
    bar.SetClientSize(91, 15);
    bar.SetStartColor(clNavy);
    bar.SetEndColor(clBlue);
    bar.SetSolid(true);
    bar.SetPosition(50);
    bar.EndLoading();
    return bar;
  }
  const Bitmap& Picture() {
    const Bitmap* p = bar.Paint();
    EXPECT_NE(p, nullptr);
    return p ? *p : bar.Buffer();
  }

  BlockTextPainter font{5, 7, kInk};
  int invalidations = 0;
  TSpecialProgress bar{{&ClassicSystemColors::Instance(), &font, [this] { ++invalidations; }}};
};

TEST(MulDiv, RoundsHalvesAwayFromZero) {
  struct Case {
    int a, b, c, result;
  };
  const Case cases[] = {{50, 89, 100, 45}, {1, 1, 2, 1},   {-1, 1, 2, -1}, {1, -3, 2, -2},
                        {5, 1, -2, -3},    {-5, 1, -2, 3}, {7, 1, 3, 2},   {0, 5, 3, 0},
                        {1, 1, 0, -1},     {0x40000000, 4, 1, -1}};
  for (const auto& c : cases)
    EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
}

TEST_F(ProgressTest, MainWindowBarLoadsOnceAtHalf) {
  MainWindowBar();
  EXPECT_EQ(bar.RebuildCount(), 1);
  EXPECT_EQ(bar.BarWidth(), 45);  // 50 x 89 / 100 = 44.5, rounded up
  const Bitmap& p = Picture();
  EXPECT_EQ(bar.RebuildCount(), 1);
  EXPECT_EQ(p.GetColor(1, 7), clNavy);
  EXPECT_EQ(BlueOf(p.GetColor(45, 7)), 252);
  EXPECT_EQ(p.GetColor(46, 7), kFace);
  EXPECT_EQ(p.GetColor(89, 7), kFace);
}

TEST_F(ProgressTest, FullSolidBarRunsFromStartColourToOneStepShortOfTheEnd) {
  MainWindowBar();
  bar.SetPosition(100);
  const Bitmap& p = Picture();
  EXPECT_EQ(bar.BarWidth(), 89);
  EXPECT_EQ(p.GetColor(1, 1), MakeRgb(0, 0, 128));
  EXPECT_EQ(p.GetColor(89, 13), MakeRgb(0, 0, 254));
  // Column i: 128 + (i - 1) x 127 / 89, rounded.
  for (int x = 1; x <= 89; ++x)
    EXPECT_EQ(BlueOf(p.GetColor(x, 7)), static_cast<int>(std::nearbyint(128 + (x - 1) * 127.0 / 89))) << x;
  // The one-pixel frame keeps the background colour.
  for (int x = 0; x < 91; ++x) {
    EXPECT_EQ(p.GetColor(x, 0), kFace);
    EXPECT_EQ(p.GetColor(x, 14), kFace);
  }
  EXPECT_EQ(p.GetColor(0, 7), kFace);
  EXPECT_EQ(p.GetColor(90, 7), kFace);
}

// With a step of exactly one half, the processor's rounding sends ties to
// the even neighbour: 0.5 -> 0, 1.5 -> 2, 2.5 -> 2.
TEST_F(ProgressTest, GradientTiesRoundToEven) {
  struct Case {
    std::uint8_t start, end, secondColumn;
  };
  const Case cases[] = {{0, 1, 0}, {1, 2, 2}, {2, 3, 2}, {3, 4, 4}};
  for (const auto& c : cases) {
    TSpecialProgress p({});
    p.SetClientSize(4, 5);  // two inner columns: the step is (end - start) / 2
    p.SetSolid(true);
    p.SetStartColor(MakeRgb(c.start, 0, 0));
    p.SetEndColor(MakeRgb(c.end, 0, 0));
    p.SetPosition(100);
    const Bitmap* picture = p.Paint();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(RedOf(picture->GetColor(1, 2)), c.start);
    EXPECT_EQ(RedOf(picture->GetColor(2, 2)), c.secondColumn) << int(c.start) << ".." << int(c.end);
  }
}

TEST_F(ProgressTest, UnchangedWidthRebuildsNothingUnlessThePercentageShows) {
  MainWindowBar();
  bar.SetMaximum(1000);
  bar.SetPosition(500);
  const int before = bar.RebuildCount();
  bar.SetPosition(501);  // 44.6 columns: still 45
  bar.SetPosition(504);
  EXPECT_EQ(bar.RebuildCount(), before);
  bar.SetTextOption(TTextOption::toPercent);
  const int withText = bar.RebuildCount();
  EXPECT_EQ(withText, before + 1);
  bar.SetPosition(503);  // 50% as before, same width: nothing shows differently
  EXPECT_EQ(bar.RebuildCount(), withText);
  bar.SetPosition(505);  // 51%, same width
  EXPECT_EQ(bar.RebuildCount(), withText + 1);
  EXPECT_EQ(bar.Text(), "51%");
  bar.SetStartColor(clNavy);  // equal value: ignored
  EXPECT_EQ(bar.RebuildCount(), withText + 1);
}

TEST_F(ProgressTest, PositionIsClampedToTheRange) {
  struct Case {
    int set, stored, width;
  };
  const Case cases[] = {{150, 100, 89}, {-7, 0, 0}, {100, 100, 89}, {1, 1, 1}, {0, 0, 0}};
  MainWindowBar();
  for (const auto& c : cases) {
    bar.SetPosition(c.set);
    EXPECT_EQ(bar.Position(), c.stored) << c.set;
    EXPECT_EQ(bar.BarWidth(), c.width) << c.set;
  }
  // Nothing filled: the whole inner area is the background colour.
  const Bitmap& p = Picture();
  for (int x = 0; x < 91; ++x) EXPECT_EQ(p.GetColor(x, 7), kFace) << x;
}

TEST_F(ProgressTest, CollapsedRangeKeepsTheLastWidth) {
  MainWindowBar();
  bar.SetMaximum(0);  // equal to Minimum: Position follows, the bar stays
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(bar.PercentDone(), 0);
  EXPECT_EQ(bar.BarWidth(), 45);

  bar.SetMaximum(100);
  bar.SetPosition(30);
  bar.SetMaximum(-20);  // below Minimum: the range collapses to Minimum
  EXPECT_EQ(bar.Maximum(), 0);
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(bar.PercentDone(), 0);
  EXPECT_EQ(bar.BarWidth(), MulDiv(30, 89, 100));

  bar.SetMaximum(100);
  bar.SetPosition(80);
  bar.SetMinimum(130);  // above Maximum: collapses to Maximum
  EXPECT_EQ(bar.Minimum(), 100);
  EXPECT_EQ(bar.Position(), 100);
  EXPECT_EQ(bar.PercentDone(), 0);

  bar.SetMinimum(50);  // range 50..100 again, Position stays inside
  EXPECT_EQ(bar.Position(), 100);
  EXPECT_EQ(bar.PercentDone(), 100);
  EXPECT_EQ(bar.BarWidth(), 89);
}

TEST_F(ProgressTest, MinimumAboveThePositionMovesIt) {
  MainWindowBar();
  bar.SetPosition(10);
  bar.SetMinimum(20);
  EXPECT_EQ(bar.Position(), 20);
  EXPECT_EQ(bar.BarWidth(), 0);
  bar.SetPosition(60);
  EXPECT_EQ(bar.PercentDone(), 50);
}

// Block layout in the 91 x 15 bar: pitch 10. The exact width decides how
// many blocks show, the last one only when it is more than half covered.
TEST_F(ProgressTest, BlockLayout) {
  struct Case {
    int exactWidth, blocks;
    bool partial;
    int partialWidth, barWidth;
  };
  const Case cases[] = {
      {4, 0, false, 0, 0},    {6, 1, false, 0, 10},  {14, 1, false, 0, 10}, {15, 1, false, 0, 10},
      {16, 2, false, 0, 20},  {80, 8, false, 0, 80}, {84, 8, false, 0, 80}, {85, 9, true, 9, 89},
      {89, 9, true, 9, 89},
  };
  bar.SetClientSize(91, 15);
  bar.SetMaximum(89);  // so that Position is the exact width
  for (const auto& c : cases) {
    SCOPED_TRACE(c.exactWidth);
    bar.SetPosition(c.exactWidth);
    EXPECT_EQ(bar.BlockWidth(), 10);
    EXPECT_EQ(bar.BlockCount(), c.blocks);
    EXPECT_EQ(bar.HasPartialBlock(), c.partial);
    if (c.partial) {
      EXPECT_EQ(bar.PartialWidth(), c.partialWidth);
    }
    EXPECT_EQ(bar.BarWidth(), c.barWidth);
  }
}

TEST_F(ProgressTest, BlocksAreNineColumnsWithGapsAndThePartialBlockReachesTheEdge) {
  bar.SetClientSize(91, 15);
  bar.SetStartColor(clMaroon);
  bar.SetEndColor(clMaroon);  // flat
  bar.SetMaximum(89);
  bar.SetPosition(85);
  const Bitmap& p = Picture();
  for (int x = 1; x <= 89; ++x) {
    const bool gap = x % 10 == 0;
    EXPECT_EQ(p.GetColor(x, 5), gap ? kFace : clMaroon) << x;
  }
  bar.SetPosition(16);
  const Bitmap& q = Picture();
  EXPECT_EQ(q.GetColor(19, 5), clMaroon);
  EXPECT_EQ(q.GetColor(20, 5), kFace);
  EXPECT_EQ(q.GetColor(21, 5), kFace);
}

TEST_F(ProgressTest, BlockGradientPerBlockOrPerColumn) {
  bar.SetClientSize(42, 15);  // inner 40: four blocks of pitch 10
  bar.SetStartColor(MakeRgb(0, 0, 0));
  bar.SetEndColor(MakeRgb(0, 0, 200));  // step 5 per column at width 40
  bar.SetPosition(100);
  ASSERT_EQ(bar.BarWidth(), 40);
  const Bitmap& perBlock = Picture();
  EXPECT_EQ(BlueOf(perBlock.GetColor(1, 4)), 0);
  EXPECT_EQ(BlueOf(perBlock.GetColor(9, 4)), 0);
  EXPECT_EQ(BlueOf(perBlock.GetColor(11, 4)), 50);
  EXPECT_EQ(BlueOf(perBlock.GetColor(39, 4)), 150);

  bar.SetGradientBlocks(true);
  const Bitmap& perColumn = Picture();
  EXPECT_EQ(BlueOf(perColumn.GetColor(1, 4)), 0);
  EXPECT_EQ(BlueOf(perColumn.GetColor(9, 4)), 40);
  EXPECT_EQ(BlueOf(perColumn.GetColor(11, 4)), 50);  // the gap column took a step
  EXPECT_EQ(BlueOf(perColumn.GetColor(39, 4)), 190);
  EXPECT_EQ(perColumn.GetColor(10, 4), kFace);
}

TEST_F(ProgressTest, EqualColoursFillFlatInBothStyles) {
  for (bool solid : {true, false}) {
    TSpecialProgress p({});
    p.SetClientSize(91, 15);
    p.SetSolid(solid);
    p.SetStartColor(clMaroon);
    p.SetEndColor(clMaroon);
    p.SetPosition(100);
    const Bitmap* picture = p.Paint();
    ASSERT_NE(picture, nullptr);
    for (int x = 1; x <= 89; ++x)
      if (solid || x % 10 != 0) {
        EXPECT_EQ(picture->GetColor(x, 3), clMaroon) << solid << " " << x;
      }
  }
}

TEST_F(ProgressTest, TinyClientAreasAreNotPainted) {
  const std::pair<int, int> sizes[] = {{2, 15}, {91, 2}, {1, 1}, {0, 0}, {3, 3}};
  for (const auto& [w, h] : sizes) {
    bar.SetClientSize(w, h);
    EXPECT_EQ(bar.Paint() == nullptr, w <= 2 || h <= 2) << w << " x " << h;
  }
}

TEST_F(ProgressTest, ResizeShowsAtTheNextPaint) {
  MainWindowBar();
  bar.SetClientSize(51, 15);
  const Bitmap& p = Picture();
  EXPECT_EQ(p.Width(), 51);
  EXPECT_EQ(bar.BarWidth(), 25);  // 50 x 49 / 100 = 24.5
  const int rebuilds = bar.RebuildCount();
  Picture();
  EXPECT_EQ(bar.RebuildCount(), rebuilds);
}

TEST_F(ProgressTest, TextIsCentredInTheBarOrInTheControl) {
  MainWindowBar();
  bar.SetTextOption(TTextOption::toPercent);
  // "50%" is 15 x 7 in the block font: centred in the 45-column bar.
  const Bitmap& inBar = Picture();
  EXPECT_EQ(inBar.GetColor(15, 4), kInk);
  EXPECT_NE(inBar.GetColor(14, 4), kInk);
  EXPECT_NE(inBar.GetColor(15, 3), kInk);
  bar.SetTextCentered(true);
  const Bitmap& inControl = Picture();
  EXPECT_EQ(inControl.GetColor(38, 4), kInk);
  EXPECT_NE(inControl.GetColor(37, 4), kInk);
  // A text wider than its reference starts at the left edge (under the
  // frame, which is drawn last).
  bar.SetTextCentered(false);
  bar.SetPosition(0);
  EXPECT_EQ(Picture().GetColor(1, 4), kInk);
  EXPECT_EQ(Picture().GetColor(0, 4), kFace);
}

TEST_F(ProgressTest, TextOptions) {
  MainWindowBar();
  bar.SetCaption("Done %d%%");
  EXPECT_EQ(bar.Text(), "");
  bar.SetTextOption(TTextOption::toCaption);
  EXPECT_EQ(bar.Text(), "Done %d%%");
  bar.SetTextOption(TTextOption::toFormat);
  EXPECT_EQ(bar.Text(), "Done 50%");
  const int rebuilds = bar.RebuildCount();
  bar.SetCaption("%3d/100");
  EXPECT_EQ(bar.RebuildCount(), rebuilds + 1);
  EXPECT_EQ(bar.Text(), " 50/100");
}

TEST(FormatWithInteger, OnlyIntegerSpecifiersTakeTheValue) {
  struct Case {
    const char* format;
    const char* text;
  };
  const Case cases[] = {{"%d", "7"},          {"%d%%", "7%"},   {"%3d|", "  7|"},  {"%-3d|", "7  |"},
                        {"%s %n %x", "%s %n %x"}, {"50%", "50%"}, {"", ""},          {"a%%b", "a%b"}};
  for (const auto& c : cases) EXPECT_EQ(FormatWithInteger(c.format, 7), c.text) << c.format;
}

TEST_F(ProgressTest, SingleBorderDrawsThreeFrames) {
  MainWindowBar();
  bar.SetPosition(100);
  bar.SetBorderStyle(TProgressBorder::bsSingle);
  const Bitmap& p = Picture();
  const TColor shadow = MakeRgb(128, 128, 128), light = clWhite, dark = MakeRgb(64, 64, 64);
  struct Case {
    int x, y;
    TColor color;
  };
  const Case cases[] = {
      {0, 0, kFace},   {90, 14, kFace},  {45, 0, kFace},                     // outer frame
      {1, 1, shadow},  {45, 1, shadow},  {1, 7, shadow},   {88, 1, shadow},  // second: top, left
      {89, 1, light},  {89, 7, light},   {45, 13, light},  {1, 13, light},   // second: bottom, right
      {2, 2, dark},    {45, 2, dark},    {2, 7, dark},                       // third: top, left
      {88, 7, kFace},  {45, 12, kFace},                                      // third: bottom, right
  };
  for (const auto& c : cases) EXPECT_EQ(p.GetColor(c.x, c.y), c.color) << c.x << "," << c.y;
  EXPECT_EQ(BlueOf(p.GetColor(45, 7)), static_cast<int>(std::nearbyint(128 + 44 * 127.0 / 89)));
}

TEST_F(ProgressTest, NothingIsDrawnWhileLoading) {
  bar.BeginLoading();
  bar.SetSolid(true);
  bar.SetPosition(70);
  bar.SetStartColor(clRed);
  EXPECT_EQ(bar.RebuildCount(), 0);
  EXPECT_EQ(bar.BarWidth(), 0);
  EXPECT_EQ(bar.Paint(), nullptr);
  bar.EndLoading();
  EXPECT_EQ(bar.RebuildCount(), 1);
  EXPECT_EQ(bar.BarWidth(), MulDiv(70, 148, 100));
}

// A change made while loading must survive a later Position write that
// leaves the width as it was.
TEST_F(ProgressTest, ColourChangedWhileReloadingIsNotLost) {
  MainWindowBar();
  bar.BeginLoading();
  bar.SetStartColor(clMaroon);
  bar.SetEndColor(clMaroon);
  bar.SetPosition(51);  // 45.4 columns: same width
  bar.EndLoading();
  EXPECT_EQ(Picture().GetColor(1, 7), clMaroon);
}

}  // namespace
}  // namespace ovg::ui
