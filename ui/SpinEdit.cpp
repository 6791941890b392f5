/*
 * A numeric edit field holding a whole number, with a diagonal spin button that steps it. Value
 * removes thousands separators from the platform edit's text and parses it with ParseWholeNumber.
 * SetValue clamps to the checked limits, rounds and writes the result back. Change, KeyPress,
 * KeyDown, Wheel and the focus methods are the platform's input hooks. Steps from the arrow keys,
 * the wheel and the button all go through Step.
 */
#include "ui/SpinEdit.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "base/Exception.h"

namespace ovg::ui {
namespace {

std::string WholeNumberText(double value) {
  const double rounded = std::nearbyint(value);
  // Values beyond the long long range saturate instead of reaching a conversion whose result would
  // be undefined.
  if (rounded >= 9.2e18) return std::to_string(std::numeric_limits<long long>::max());
  if (rounded <= -9.2e18) return std::to_string(std::numeric_limits<long long>::min());
  return std::to_string(static_cast<long long>(rounded));
}

std::string RangeMessage(double min, double max) {
  char text[128];
  std::snprintf(text, sizeof text, "Value must be between %.15g and %.15g", min, max);
  return text;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Accepts blanks, one optional sign, at least one digit and trailing blanks, nothing else, so "",
// "+" and "1.5" give no value. Once a digit would overflow, later digits are only checked, and the
// result is the limit for the sign, so "-9223372036854775808" yields the minimum.
std::optional<long long> ParseWholeNumber(const std::string& text) {
  std::size_t i = 0;
  while (i < text.size() && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  const std::size_t firstDigit = i;
  long long value = 0;
  bool saturated = false;
  constexpr long long kMax = std::numeric_limits<long long>::max();
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    const int digit = text[i] - '0';
    if (value > (kMax - digit) / 10)
      saturated = true;
    else if (!saturated)
      value = value * 10 + digit;
  }
  if (i == firstDigit) return std::nullopt;
  while (i < text.size() && IsBlank(text[i])) ++i;
  if (i != text.size()) return std::nullopt;
  if (saturated) return negative ? std::numeric_limits<long long>::min() : kMax;
  return negative ? -value : value;
}

// The button's steps go through UpStep and DownStep; its timer, focus and repaint requests are the
// edit's own. Edit must be set: it is dereferenced here and throughout.
TSpinEdit::TSpinEdit(Platform platform)
    : platform_(std::move(platform)),
      button_(DiagonalSpinButton::Platform{
          platform_.RepeatTimer,
          [this](SpinHalf half) { half == SpinHalf::Up ? UpStep() : DownStep(); },
          platform_.TakeFocus, platform_.InvalidateButton}) {
  if (platform_.Edit->Text() != "0") platform_.Edit->SetText("0");
  previous_ = Value();
}

double TSpinEdit::Value() const {
  std::string text = platform_.Edit->Text();
  if (thousandsSeparator_ != decimalSeparator_) std::erase(text, thousandsSeparator_);
  // Only whole numbers parse, so empty text or a decimal separator gives the minimum, rounded;
  // "1,234" with ',' as thousands separator and another decimal separator reads 1234.
  if (const auto n = ParseWholeNumber(text)) return static_cast<double>(*n);
  return std::nearbyint(minValue_);
}

int TSpinEdit::AsInteger() const {
  const double v = std::trunc(Value());
  if (v >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (v <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

double TSpinEdit::CheckValue(double x) const {
  if (checkMin_ && x < minValue_) return minValue_;
  if (checkMax_ && x > maxValue_) return maxValue_;
  return x;
}

void TSpinEdit::RangeCheck(double x) const {
  if (!checkMin_ && !checkMax_) return;
  if (checkOptions_ & coCropBeyondLimit) return;
  if (x < minValue_ || x > maxValue_) throw Exception(RangeMessage(minValue_, maxValue_));
}

void TSpinEdit::WriteText(const std::string& text) {
  if (text != platform_.Edit->Text()) platform_.Edit->SetText(text);
}

// Clamps to the checked limits, rounds half to even, and writes only text that differs.
void TSpinEdit::SetValue(double value) { WriteText(WholeNumberText(CheckValue(value))); }

// Switching a limit between zero and non-zero switches the checks: a range
// of 0..0 means "no limits", anything else means "keep the value inside".
void TSpinEdit::AutoRangeChecks(bool maxSide) {
  const bool on = !(minValue_ == 0 && maxValue_ == 0);
  if (maxSide) {
    checkMax_ = on;
    if (!checkMinExplicit_) checkMin_ = on;
  } else {
    checkMin_ = on;
    if (!checkMaxExplicit_) checkMax_ = on;
  }
}

void TSpinEdit::SetMaxValue(double value) {
  if (value == maxValue_) return;
  const bool wasZero = maxValue_ == 0;
  maxValue_ = value;
  // Only a limit crossing zero switches the checks: maximum 0 to 10 with minimum 0 turns them on,
  // 10 to 20 does not. The current value is then written back through the checks.
  if (wasZero != (value == 0)) AutoRangeChecks(true);
  SetValue(Value());
}

void TSpinEdit::SetMinValue(double value) {
  if (value == minValue_) return;
  const bool wasZero = minValue_ == 0;
  minValue_ = value;
  if (wasZero != (value == 0)) AutoRangeChecks(false);
  SetValue(Value());
}

void TSpinEdit::SetCheckMinValue(bool on) {
  checkMinExplicit_ = true;
  checkMin_ = on;
}

void TSpinEdit::SetCheckMaxValue(bool on) {
  checkMaxExplicit_ = true;
  checkMax_ = on;
}

void TSpinEdit::Beep() const {
  if (beepOnError_ && platform_.Beep) platform_.Beep();
}

void TSpinEdit::Step(double delta, const std::function<void()>& after) {
  if (readOnly_) {
    Beep();
    return;
  }
  const std::string before = platform_.Edit->Text();
  SetValue(Value() + delta);
  // modified_ follows the text, not the attempt: a step clamped at a limit leaves it unset, yet
  // the click handler still runs.
  if (platform_.Edit->Text() != before) modified_ = true;
  if (after) after();
}

void TSpinEdit::UpStep() { Step(increment_, OnTopClick); }
void TSpinEdit::DownStep() { Step(-increment_, OnBottomClick); }

// A minus sign the user typed survives the rewrite ("-5" shows "-0"), so a
// negative number can be typed from its sign onward even where the range
// is not negative.
void TSpinEdit::Change() {
  // rewriting_ makes a Change arriving during the SetText below return at once.
  if (rewriting_) return;
  const std::string text = platform_.Edit->Text();
  const bool minus = !text.empty() && text[0] == '-';
  const int caret = platform_.Edit->SelStart();
  if (checkOptions_ & coCheckOnChange) {
    std::string rewritten = WholeNumberText(CheckValue(Value()));
    if (minus && rewritten[0] != '-') rewritten = std::string(1, '-') + rewritten;
    if (rewritten != text) {
      rewriting_ = true;
      platform_.Edit->SetText(rewritten);
      rewriting_ = false;
      platform_.Edit->SetSel(caret, 0);
    }
  }
  const double value = Value();
  // OnChange fires only when the numeric value differs from the one last seen, not on every edit
  // of the text.
  if (value != previous_) {
    previous_ = value;
    if (OnChange) OnChange();
  }
}

bool TSpinEdit::KeyPress(char c) {
  const auto code = static_cast<unsigned char>(c);
  bool accepted;
  if (!editorEnabled_)
    accepted = code < 32 && c != '\b';
  else
    accepted = (c >= '0' && c <= '9') || c == '+' || c == '-' || code < 32;
  if (!accepted) Beep();
  return accepted;
}

bool TSpinEdit::KeyDown(SpinKey key) {
  // true means the key was consumed; Escape is passed on but reported unconsumed.
  switch (key) {
    case SpinKey::Up:
    case SpinKey::Down:
      if (!arrowKeys_) return false;
      key == SpinKey::Up ? UpStep() : DownStep();
      return true;
    case SpinKey::Enter:
      if (platform_.DialogKey) platform_.DialogKey(key);
      return true;
    case SpinKey::Escape:
      if (platform_.DialogKey) platform_.DialogKey(key);
      return false;
    case SpinKey::Other: break;
  }
  return false;
}

void TSpinEdit::Wheel(int delta) {
  // A zero delta counts as a step down.
  if (delta > 0)
    UpStep();
  else
    DownStep();
}

void TSpinEdit::FocusEntered(bool mouseDown) {
  if (autoSelect_ && !mouseDown)
    platform_.Edit->SetSel(0, static_cast<int>(platform_.Edit->Text().size()));
}

std::optional<std::string> TSpinEdit::FocusLost() {
  if (!(checkOptions_ & coCheckOnExit)) return std::nullopt;
  try {
    const double value = Value();
    // An out-of-range value throws unless coCropBeyondLimit is set, in which case SetValue crops
    // it; on a throw the text is selected and the message returned.
    RangeCheck(value);
    SetValue(value);
  } catch (const Exception& e) {
    platform_.Edit->SetSel(0, static_cast<int>(platform_.Edit->Text().size()));
    return e.Message();
  }
  return std::nullopt;
}

std::string SpinRangeText(double minValue, double maxValue) {
  char range[96];
  // %.15g prints up to 15 significant digits without trailing zeros, so 0 and 100 give "Value from
  // 0 to 100".
  std::snprintf(range, sizeof range, "Value from %.15g to %.15g", minValue, maxValue);
  return range;
}

}  // namespace ovg::ui
