#pragma once
// The one-line text field under a spin edit: its text and caret. The Windows
// skin backs it with an EDIT control; TextEditBuffer is a portable one that
// types, deletes and selects like it, for the model's own use and for tests.
#include <functional>
#include <string>

namespace ovg::ui {

class EditField {
 public:
  virtual ~EditField() = default;
  virtual std::string Text() const = 0;
  // Replaces the whole text; the caret goes to the start. Like every change
  // of the text, this reports the change before it returns.
  virtual void SetText(const std::string& text) = 0;
  virtual int SelStart() const = 0;
  virtual int SelLength() const = 0;
  virtual void SetSel(int start, int length) = 0;
};

class TextEditBuffer final : public EditField {
 public:
  // Called after every change of the text.
  std::function<void()> Changed;

  std::string Text() const override { return text_; }
  void SetText(const std::string& text) override;
  int SelStart() const override { return selStart_; }
  int SelLength() const override { return selLength_; }
  void SetSel(int start, int length) override;

  // Editing as the keyboard does it: a typed character replaces the
  // selection; Backspace and Delete remove the selection, or one character
  // before or after the caret.
  void Type(char c);
  void Backspace();
  void Delete();
  void SelectAll() { SetSel(0, static_cast<int>(text_.size())); }

 private:
  void Replace(int start, int length, const std::string& with);

  std::string text_;
  int selStart_ = 0;
  int selLength_ = 0;
};

}  // namespace ovg::ui
