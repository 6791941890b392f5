#pragma once
// TSpinEdit: a one-line field for a whole number with a diagonal spin button.
// It filters typed characters, keeps the value inside MinValue..MaxValue as
// the user types (keeping the caret where it was), and steps the value with
// the arrow keys, the mouse wheel and the spin button.
//
// Only whole numbers (vtInteger) are supported: the one spin edit of the
// program edits a whole number, and the float and hex kinds would only add
// untested paths.
#include <functional>
#include <optional>
#include <string>

#include "ui/EditField.h"
#include "ui/SpinButton.h"

namespace ovg::ui {

enum TCheckOption : unsigned {
  coCheckOnChange = 1,
  coCheckOnExit = 2,
  coCropBeyondLimit = 4,
};
using TCheckOptions = unsigned;

enum class TSpinAlignment { taLeftJustify, taRightJustify, taCenter };
enum class SpinKey { Up, Down, Enter, Escape, Other };

class TSpinEdit {
 public:
  struct Platform {
    EditField* Edit = nullptr;          // required; must report its changes to Change()
    Timer* RepeatTimer = nullptr;       // the spin button's repeat timer
    std::function<void()> Beep;         // the error beep
    std::function<void()> TakeFocus;    // gives the field the keyboard focus
    std::function<void(SpinKey)> DialogKey;  // Enter or Escape for the window
    std::function<void()> InvalidateButton;  // the spin button's look changed
  };

  explicit TSpinEdit(Platform platform);
  TSpinEdit(const TSpinEdit&) = delete;
  TSpinEdit& operator=(const TSpinEdit&) = delete;

  // The value the text stands for; text that is not a whole number reads as
  // MinValue rounded to a whole number.
  double Value() const;
  // Value truncated toward zero.
  int AsInteger() const;
  // Crops the value to the range, shows it as a whole number and processes
  // the change as typing would.
  void SetValue(double value);

  double MinValue() const { return minValue_; }
  void SetMinValue(double value);
  double MaxValue() const { return maxValue_; }
  void SetMaxValue(double value);
  bool CheckMinValue() const { return checkMin_; }
  void SetCheckMinValue(bool on);
  bool CheckMaxValue() const { return checkMax_; }
  void SetCheckMaxValue(bool on);
  TCheckOptions CheckOptions() const { return checkOptions_; }
  void SetCheckOptions(TCheckOptions options) { checkOptions_ = options; }
  double Increment() const { return increment_; }
  void SetIncrement(double value) { increment_ = value; }
  bool ArrowKeys() const { return arrowKeys_; }
  void SetArrowKeys(bool on) { arrowKeys_ = on; }
  bool EditorEnabled() const { return editorEnabled_; }
  void SetEditorEnabled(bool on) { editorEnabled_ = on; }
  bool BeepOnError() const { return beepOnError_; }
  void SetBeepOnError(bool on) { beepOnError_ = on; }
  bool AutoSelect() const { return autoSelect_; }
  void SetAutoSelect(bool on) { autoSelect_ = on; }
  bool ReadOnly() const { return readOnly_; }
  void SetReadOnly(bool on) { readOnly_ = on; }
  TSpinAlignment Alignment() const { return alignment_; }
  void SetAlignment(TSpinAlignment a) { alignment_ = a; }
  // Locale separators: the thousands separator is ignored when reading.
  void SetSeparators(char thousands, char decimal) {
    thousandsSeparator_ = thousands;
    decimalSeparator_ = decimal;
  }
  bool Modified() const { return modified_; }

  // The result of cropping x to the checked ends of the range.
  double CheckValue(double x) const;

  std::function<void()> OnChange;
  std::function<void()> OnTopClick;
  std::function<void()> OnBottomClick;

  // Steps by Increment; refused with the error beep when read-only.
  void UpStep();
  void DownStep();

  // Input. KeyPress filters a typed character: false drops it (after the
  // error beep). KeyDown returns true when the key is consumed. Wheel delta
  // is positive when turned away from the user.
  bool KeyPress(char c);
  bool KeyDown(SpinKey key);
  void Wheel(int delta);
  // The field got the focus; `mouseDown` when by a mouse click.
  void FocusEntered(bool mouseDown);
  // The field lost the focus: checks and crops the value. On failure the
  // text is selected and the message returned; the caller takes the focus
  // back and reports it.
  std::optional<std::string> FocusLost();
  bool CanCutOrPaste() const { return editorEnabled_ && !readOnly_; }

  // The change processing; the edit field calls it after every text change.
  void Change();

  DiagonalSpinButton& Button() { return button_; }
  const DiagonalSpinButton& Button() const { return button_; }

  // Geometry of a field whose client area is width x height: the button is
  // a square of side field height - 4 (the client height of a field with a
  // 2-pixel 3D border) at the right end; the text ends 2 pixels before it.
  static int ButtonSide(int fieldHeight) { return fieldHeight - 4; }
  static int TextAreaWidth(int clientWidth, int buttonSide) { return clientWidth - buttonSide - 2; }

 private:
  void WriteText(const std::string& text);
  void Beep() const;
  void Step(double delta, const std::function<void()>& after);
  void AutoRangeChecks(bool maxSide);
  void RangeCheck(double x) const;

  Platform platform_;
  DiagonalSpinButton button_;
  double minValue_ = 0;
  double maxValue_ = 0;
  bool checkMin_ = false;
  bool checkMax_ = false;
  bool checkMinExplicit_ = false;
  bool checkMaxExplicit_ = false;
  TCheckOptions checkOptions_ = coCheckOnChange | coCheckOnExit | coCropBeyondLimit;
  double increment_ = 1;
  bool arrowKeys_ = true;
  bool editorEnabled_ = true;
  bool beepOnError_ = true;
  bool autoSelect_ = true;
  bool readOnly_ = false;
  TSpinAlignment alignment_ = TSpinAlignment::taLeftJustify;
  char thousandsSeparator_ = ',';
  char decimalSeparator_ = '.';
  bool rewriting_ = false;
  bool modified_ = false;
  double previous_ = 0;
};

// Reads a whole number: optional blanks, an optional sign, at least one
// digit, optional blanks. Values beyond the 64-bit range saturate, so a very
// long pasted number reads as very large, not as something else.
std::optional<long long> ParseWholeNumber(const std::string& text);

// What screen readers hear of the field's range: "Value from 0 to 47".
std::string SpinRangeText(double minValue, double maxValue);

}  // namespace ovg::ui
