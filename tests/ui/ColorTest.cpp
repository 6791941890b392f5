// Text colours that stay readable on whatever the desktop paints behind them.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "ui/Color.h"

namespace ovg::ui {
namespace {

constexpr TColor kLightWindow = MakeRgb(239, 239, 239);
constexpr TColor kDarkWindow = MakeRgb(45, 45, 45);
constexpr TColor kMidGrey = MakeRgb(119, 119, 119);

TEST(ColorTest, ContrastRunsFromOneToTwentyOne) {
  EXPECT_DOUBLE_EQ(ContrastRatio(clBlack, clWhite), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(clWhite, clBlack), 21.0);
  EXPECT_DOUBLE_EQ(ContrastRatio(kMidGrey, kMidGrey), 1.0);
  // The guidelines' own example: #767676 is the lightest grey readable on white.
  EXPECT_GE(ContrastRatio(MakeRgb(0x76, 0x76, 0x76), clWhite), kReadableContrast);
  EXPECT_LT(ContrastRatio(MakeRgb(0x77, 0x77, 0x77), clWhite), kReadableContrast);
}

// Hue in degrees, to see that an adjusted colour is still the designed one.
double HueOf(TColor c) {
  const double r = RedOf(c), g = GreenOf(c), b = BlueOf(c);
  return std::fmod(std::atan2(std::sqrt(3.0) * (g - b), 2 * r - g - b) * 180 / std::numbers::pi + 360, 360);
}

TEST(ColorTest, DesignedTextKeepsItsColourWhereItReadsAndKeepsItsHueWhereNot) {
  struct Case {
    const char* what;
    TColor designed, background;
    bool kept;
  };
  const Case cases[] = {
      {"navy on a light window", clNavy, kLightWindow, true},
      {"maroon on the panel's face", clMaroon, MakeRgb(225, 225, 225), true},
      {"black on a light window", clBlack, kLightWindow, true},
      {"navy on a dark window", clNavy, kDarkWindow, false},
      {"maroon on a dark window", clMaroon, kDarkWindow, false},
      {"navy on black (high contrast)", clNavy, clBlack, false},
      {"black on a dark window", clBlack, kDarkWindow, false},
      {"yellow on white", MakeRgb(255, 255, 0), clWhite, false},
      {"navy on mid grey", clNavy, kMidGrey, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TColor out = ReadableOn(c.designed, c.background);
    EXPECT_GE(ContrastRatio(out, c.background), kReadableContrast);
    EXPECT_EQ(out == c.designed, c.kept);
    const bool grey = RedOf(out) == GreenOf(out) && GreenOf(out) == BlueOf(out);
    if (!c.kept && !grey && c.designed != clBlack) {
      EXPECT_NEAR(HueOf(out), HueOf(c.designed), 3.0);
    }
  }
}

// No further from the designed colour than it takes: just over the line.
TEST(ColorTest, AnAdjustedColourIsTheLeastChangeThatReads) {
  for (TColor background : {kDarkWindow, clBlack, MakeRgb(30, 30, 60)}) {
    const TColor out = ReadableOn(clNavy, background);
    EXPECT_GE(ContrastRatio(out, background), kReadableContrast);
    EXPECT_LT(ContrastRatio(out, background), kReadableContrast + 0.3) << std::hex << out;
  }
}

// Every hue runs from black to white, so only a minimum no colour reaches on
// the background is left: the better of black and white, not a colour
// chosen by the search's last step.
TEST(ColorTest, WhereNoColourReadsTheBetterOfBlackAndWhiteIsTaken) {
  // Mid grey: black reaches 4.68:1 on it, white 4.48:1.
  EXPECT_EQ(ReadableOn(clNavy, kMidGrey, 5.0), clBlack);
  EXPECT_EQ(ReadableOn(MakeRgb(255, 255, 0), MakeRgb(0x76, 0x76, 0x76), 5.0), clBlack);
  EXPECT_EQ(ReadableOn(clNavy, MakeRgb(0x70, 0x70, 0x70), 5.0), clWhite);
}

TEST(ColorTest, AFillFollowsTheDesktopWhereOneIsLightAndTheOtherDark) {
  constexpr TColor kFace = MakeRgb(225, 225, 225);
  EXPECT_EQ(FillFollowing(kFace, kLightWindow), kFace);
  EXPECT_EQ(FillFollowing(kFace, MakeRgb(212, 208, 200)), kFace);
  EXPECT_EQ(FillFollowing(kFace, kDarkWindow), kDarkWindow);
  EXPECT_EQ(FillFollowing(kFace, clBlack), clBlack);
}

}  // namespace
}  // namespace ovg::ui
