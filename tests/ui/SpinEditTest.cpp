/*
 * Tests the spin field over a TextEditBuffer and a ManualTimer, set up like a field taking whole
 * numbers 0..47. Typed keys first pass the field's KeyPress filter and only accepted ones reach
 * the buffer. The buffer's Changed hook calls spin->Change(), so every text change, typed or set
 * with SetText, is parsed, cropped and reported through OnChange. The tests cover typing, stepping
 * by arrow keys, wheel and the diagonal button with its repeat timer, focus entry and exit, the
 * automatic limit checks, disabled and read-only states, separators, and parsing of whole numbers.
 */
#include <gtest/gtest.h>

#include <memory>

#include "UiTestSupport.h"
#include "ui/SpinEdit.h"

namespace ovg::ui {
namespace {

// The contrast field of the main window: whole numbers 0..47, over a
// portable edit buffer that types like the platform's edit control.
class SpinEditTest : public testing::Test {
 protected:
  // edit.Changed is wired only after spin exists, because its lambda dereferences spin;
  // SetMaxValue(47) also switches both limit checks on, as the limits test shows.
  SpinEditTest() {
    TSpinEdit::Platform p;
    p.Edit = &edit;
    p.RepeatTimer = &timer;
    p.Beep = [this] { ++beeps; };
    p.TakeFocus = [this] { ++focusRequests; };
    p.DialogKey = [this](SpinKey k) { dialogKeys.push_back(k); };
    spin = std::make_unique<TSpinEdit>(p);
    edit.Changed = [this] { spin->Change(); };
    spin->SetAlignment(TSpinAlignment::taCenter);
    spin->SetMaxValue(47);
    spin->OnChange = [this] { ++changes; };
    spin->OnTopClick = [this] { ++topClicks; };
    spin->OnBottomClick = [this] { ++bottomClicks; };
  }

  // Types as the keyboard would: each character goes through the field's
  // filter first, and only what it lets through reaches the edit.
  void Type(const std::string& keys) {
    // KeyPress returns whether the key may reach the edit; a refused key never changes the text.
    for (char c : keys)
      if (spin->KeyPress(c)) edit.Type(c);
  }
  // Enters the field by keyboard (selecting its text), then types.
  void TypeFresh(const std::string& keys) {
    // Keyboard entry selects the whole text, so the first key typed replaces the initial "0".
    spin->FocusEntered(false);
    Type(keys);
  }

  TextEditBuffer edit;
  test::ManualTimer timer;
  // Held by pointer so the field can be built inside the constructor after its Platform is filled
  // in.
  std::unique_ptr<TSpinEdit> spin;
  int beeps = 0, focusRequests = 0, changes = 0, topClicks = 0, bottomClicks = 0;
  std::vector<SpinKey> dialogKeys;
};

TEST_F(SpinEditTest, StartsAtZeroWithBothLimitsChecked) {
  EXPECT_EQ(edit.Text(), "0");
  EXPECT_EQ(spin->Value(), 0);
  EXPECT_TRUE(spin->CheckMinValue());
  EXPECT_TRUE(spin->CheckMaxValue());
  EXPECT_EQ(changes, 0);
}

TEST_F(SpinEditTest, TypingIsFilteredCroppedAndKeepsTheCaret) {
  struct Case {
    const char* keys;
    const char* text;
    int caret;
    int beeps;
    int value;
  };
  // "\b" empties the text, which at once shows "0" with the caret before it, so a following 3
  // gives "30"; in "4x.2" the x and the dot each beep and are dropped, leaving 42.
  const Case cases[] = {
      {"99", "47", 2, 0, 47},
      {"48", "47", 2, 0, 47},
      {"12", "12", 2, 0, 12},
      {"-5", "-0", 2, 0, 0},
      {"-", "-0", 1, 0, 0},
      {"\b", "0", 0, 0, 0},     // emptied: shows 0 at once, caret before it
      {"\b3", "30", 1, 0, 30},  // so that typing 3 next gives 30
      {"+5", "5", 1, 0, 5},
      {"a", "0", 0, 1, 0},
      {".", "0", 0, 1, 0},
      {",", "0", 0, 1, 0},
      {"4x.2", "42", 2, 2, 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "keys \"" << c.keys << "\"");
    // Resets text and beep count so the cases do not affect each other.
    spin->SetValue(0);
    beeps = 0;
    TypeFresh(c.keys);
    EXPECT_EQ(edit.Text(), c.text);
    EXPECT_EQ(edit.SelStart(), c.caret);
    EXPECT_EQ(beeps, c.beeps);
    EXPECT_EQ(spin->AsInteger(), c.value);
  }
}

TEST_F(SpinEditTest, OnChangeFiresOnlyWhenTheValueChanges) {
  TypeFresh("4");
  EXPECT_EQ(changes, 1);
  Type("9");  // 49 -> 47
  EXPECT_EQ(changes, 2);
  Type("9");  // 479 -> 47: same value
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(edit.Text(), "47");
}

TEST_F(SpinEditTest, ArrowKeysAndWheelStepWithinTheRange) {
  spin->SetValue(47);
  changes = 0;
  // Up at the maximum changes neither text nor Modified, yet still counts a top click.
  EXPECT_TRUE(spin->KeyDown(SpinKey::Up));
  EXPECT_EQ(edit.Text(), "47");
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(topClicks, 1);
  EXPECT_FALSE(spin->Modified());

  EXPECT_TRUE(spin->KeyDown(SpinKey::Down));
  EXPECT_EQ(edit.Text(), "46");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(bottomClicks, 1);
  EXPECT_TRUE(spin->Modified());

  // Each wheel call here moves one step, whatever its delta: 46, 47, 46, 45.
  spin->Wheel(120);
  EXPECT_EQ(edit.Text(), "47");
  spin->Wheel(-120);
  spin->Wheel(-240);
  EXPECT_EQ(edit.Text(), "45");

  spin->SetValue(0);
  EXPECT_TRUE(spin->KeyDown(SpinKey::Down));
  EXPECT_EQ(edit.Text(), "0");

  // With arrow keys off, KeyDown reports the key as not handled and the value stays.
  spin->SetArrowKeys(false);
  EXPECT_FALSE(spin->KeyDown(SpinKey::Up));
  EXPECT_EQ(edit.Text(), "0");
}

TEST_F(SpinEditTest, EnterAndEscapeGoToTheWindow) {
  // Enter and Escape are both passed on to DialogKey, but only Enter is reported as handled; Other
  // is neither.
  EXPECT_TRUE(spin->KeyDown(SpinKey::Enter));
  EXPECT_FALSE(spin->KeyDown(SpinKey::Escape));
  EXPECT_FALSE(spin->KeyDown(SpinKey::Other));
  EXPECT_EQ(dialogKeys, (std::vector<SpinKey>{SpinKey::Enter, SpinKey::Escape}));
}

TEST_F(SpinEditTest, WritingTheValueCropsIt) {
  struct Case {
    double value;
    const char* text;
    int read;
  };
  // Fractions are rounded (12.6 gives 13), and values outside 0..47 are cropped.
  const Case cases[] = {{20, "20", 20}, {60, "47", 47}, {-3, "0", 0}, {12.6, "13", 13}, {0, "0", 0}};
  for (const auto& c : cases) {
    spin->SetValue(c.value);
    EXPECT_EQ(edit.Text(), c.text) << c.value;
    EXPECT_EQ(spin->AsInteger(), c.read) << c.value;
  }
}

TEST_F(SpinEditTest, HoldingTheUpHalfRepeatsAfter400ThenEvery100ms) {
  auto tick = [&] { spin->Button().RepeatTick(); };
  // ButtonSide(21) is 17, so (3,3) lies in the Up half.
  spin->Button().SetSide(TSpinEdit::ButtonSide(21));
  spin->Button().MouseDown(3, 3);
  EXPECT_EQ(focusRequests, 1);
  EXPECT_EQ(edit.Text(), "1");
  timer.Advance(399, tick);
  EXPECT_EQ(edit.Text(), "1");
  timer.Advance(1, tick);
  EXPECT_EQ(edit.Text(), "2");
  timer.Advance(99, tick);
  EXPECT_EQ(edit.Text(), "2");
  timer.Advance(1, tick);
  EXPECT_EQ(edit.Text(), "3");
  timer.Advance(1000, tick);
  // The extra 1000 ms hold ten more 100 ms repeats: 3 + 10 = 13.
  EXPECT_EQ(edit.Text(), "13");

  // Off the pressed half the repeats pause; back on it they resume.
  spin->Button().MouseMove(16, 16);
  EXPECT_EQ(spin->Button().Held(), SpinHalf::None);
  timer.Advance(500, tick);
  EXPECT_EQ(edit.Text(), "13");
  spin->Button().MouseMove(2, 2);
  EXPECT_EQ(spin->Button().Held(), SpinHalf::Up);
  timer.Advance(100, tick);
  EXPECT_EQ(edit.Text(), "14");

  timer.Advance(10000, tick);
  EXPECT_EQ(edit.Text(), "47");
  spin->Button().MouseUp();
  EXPECT_FALSE(timer.running);
  // Clicks up to value 14 total 14, and each of the 100 ticks in the last 10000 ms counts too,
  // though the value stops at 47.
  EXPECT_EQ(topClicks, 14 + 100);
}

TEST_F(SpinEditTest, DownHalfStepsDown) {
  spin->SetValue(10);
  spin->Button().MouseDown(16, 16);
  EXPECT_EQ(edit.Text(), "9");
  spin->Button().MouseUp();
  EXPECT_EQ(bottomClicks, 1);
}

TEST(DiagonalSpinButton, HalvesAreSplitByTheRisingDiagonal) {
  struct Case {
    int x, y;
    SpinHalf half;
  };
  // In these cases a point is Up when x + y is at most 17 and Down from 18; anything outside 0..16
  // is None.
  const Case cases[] = {
      {0, 0, SpinHalf::Up},     {16, 16, SpinHalf::Down}, {8, 9, SpinHalf::Up},   {9, 9, SpinHalf::Down},
      {16, 0, SpinHalf::Up},    {16, 1, SpinHalf::Up},    {16, 2, SpinHalf::Down}, {0, 16, SpinHalf::Up},
      {2, 16, SpinHalf::Down},  {17, 0, SpinHalf::None},  {-1, 5, SpinHalf::None}, {5, 17, SpinHalf::None},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DiagonalSpinButton::HalfAt(17, c.x, c.y), c.half) << c.x << "," << c.y;
  EXPECT_EQ(TSpinEdit::ButtonSide(21), 17);
  EXPECT_EQ(TSpinEdit::TextAreaWidth(53, 17), 34);
}

TEST_F(SpinEditTest, AutoSelectOnlyWhenEnteredByKeyboard) {
  spin->SetValue(25);
  edit.SetSel(1, 0);
  // Mouse entry keeps the caret as it was, while keyboard entry selects all of "25".
  spin->FocusEntered(true);
  EXPECT_EQ(edit.SelLength(), 0);
  spin->FocusEntered(false);
  EXPECT_EQ(edit.SelStart(), 0);
  EXPECT_EQ(edit.SelLength(), 2);
}

TEST_F(SpinEditTest, LimitsSwitchTheirChecksAutomatically) {
  TextEditBuffer otherEdit;
  TSpinEdit::Platform platform;
  platform.Edit = &otherEdit;
  TSpinEdit other(platform);
  otherEdit.Changed = [&] { other.Change(); };
  // Without a set maximum, neither limit is checked, so "99" stays.
  EXPECT_FALSE(other.CheckMaxValue());
  otherEdit.SelectAll();
  for (char c : std::string("99")) otherEdit.Type(c);
  EXPECT_EQ(otherEdit.Text(), "99");  // no limits yet

  other.SetMaxValue(47);  // switches both checks on and crops the value
  EXPECT_TRUE(other.CheckMaxValue());
  EXPECT_TRUE(other.CheckMinValue());
  EXPECT_EQ(otherEdit.Text(), "47");

  // A range of 0..0 switches both checks off again.
  other.SetMaxValue(0);  // back to 0..0: no limits
  EXPECT_FALSE(other.CheckMaxValue());
  EXPECT_FALSE(other.CheckMinValue());

  // A check switched off explicitly stays off when the maximum changes, so -8 is accepted below 0.
  other.SetCheckMinValue(false);  // given explicitly: stays off
  other.SetMaxValue(10);
  EXPECT_TRUE(other.CheckMaxValue());
  EXPECT_FALSE(other.CheckMinValue());
  EXPECT_EQ(otherEdit.Text(), "10");  // 47 cropped to the new maximum
  other.SetValue(-8);
  EXPECT_EQ(otherEdit.Text(), "-8");
}

TEST_F(SpinEditTest, LeavingTheFieldCropsOrReportsTheRange) {
  // Without checking on change the text can go beyond the range.
  spin->SetCheckOptions(coCheckOnExit | coCropBeyondLimit);
  TypeFresh("99");
  EXPECT_EQ(edit.Text(), "99");
  EXPECT_EQ(spin->FocusLost(), std::nullopt);
  EXPECT_EQ(edit.Text(), "47");

  spin->SetCheckOptions(coCheckOnExit);
  TypeFresh("99");
  // Without cropping, leaving reports the range and selects the text for correction.
  const auto error = spin->FocusLost();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(*error, "Value must be between 0 and 47");
  EXPECT_EQ(edit.Text(), "99");
  EXPECT_EQ(edit.SelStart(), 0);
  EXPECT_EQ(edit.SelLength(), 2);

  spin->SetCheckOptions(0);
  EXPECT_EQ(spin->FocusLost(), std::nullopt);
  EXPECT_EQ(edit.Text(), "99");
}

TEST_F(SpinEditTest, DisabledEditorAndReadOnlyRefuseInput) {
  spin->SetEditorEnabled(false);
  spin->FocusEntered(false);
  // With the editor disabled, the digit and the backspace each beep and change nothing; Tab still
  // passes.
  Type("5\b");
  EXPECT_EQ(edit.Text(), "0");
  EXPECT_EQ(beeps, 2);
  EXPECT_TRUE(spin->KeyPress('\t'));
  EXPECT_FALSE(spin->CanCutOrPaste());
  spin->SetEditorEnabled(true);

  spin->SetReadOnly(true);
  EXPECT_FALSE(spin->CanCutOrPaste());
  // A read-only field refuses the step with a beep and counts no top click.
  spin->UpStep();
  EXPECT_EQ(edit.Text(), "0");
  EXPECT_EQ(beeps, 3);
  EXPECT_EQ(topClicks, 0);

  spin->SetReadOnly(false);
  spin->SetBeepOnError(false);
  Type("z");
  EXPECT_EQ(beeps, 3);
}

TEST_F(SpinEditTest, ThousandsSeparatorIsIgnoredWhenReading) {
  spin->SetMaxValue(5000);
  edit.SetText("1,200");
  EXPECT_EQ(edit.Text(), "1200");
  // A thousands separator equal to the decimal one is not stripped, so "1.2" does not parse and
  // reads as 0.
  spin->SetSeparators('.', '.');  // a separator equal to the decimal one is kept
  edit.SetText("1.2");
  EXPECT_EQ(edit.Text(), "0");
}

TEST(ParseWholeNumber, AcceptsSignedDigitsOnly) {
  struct Case {
    const char* text;
    std::optional<long long> value;
  };
  // Digits with an optional sign and surrounding blanks are accepted; overflowing values clamp to
  // the long long limits.
  const Case cases[] = {
      {"0", 0},    {"47", 47},          {"-0", 0},           {"+5", 5},
      {" 12 ", 12}, {"", std::nullopt}, {"-", std::nullopt}, {"+", std::nullopt},
      {"1 2", std::nullopt},            {"4.5", std::nullopt}, {"0x10", std::nullopt},
      {"99999999999999999999999", 9223372036854775807LL},
      {"-99999999999999999999999", (-9223372036854775807LL - 1)},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseWholeNumber(c.text), c.value) << c.text;
}

TEST_F(SpinEditTest, PastedHugeNumberIsCroppedToTheMaximum) {
  // The clamped parse gives a huge value that is then cropped to 47.
  edit.SetText("99999999999999999999999");
  EXPECT_EQ(edit.Text(), "47");
}

}  // namespace
}  // namespace ovg::ui
