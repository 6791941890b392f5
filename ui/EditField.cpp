/*
 * Keeps the text and a selection held as a start and a length in bytes of the string. Every change
 * of the text goes through Replace, which puts the caret after the inserted text, clears the
 * selection and only then calls Changed.
 */
#include "ui/EditField.h"

#include <algorithm>

namespace ovg::ui {

void TextEditBuffer::SetText(const std::string& text) {
  text_ = text;
  selStart_ = 0;
  selLength_ = 0;
  if (Changed) Changed();
}

void TextEditBuffer::SetSel(int start, int length) {
  const int size = static_cast<int>(text_.size());
  // Start is clamped to 0..size first, so the length's bound of size minus start is never negative
  // and the selection never passes the end.
  selStart_ = std::clamp(start, 0, size);
  selLength_ = std::clamp(length, 0, size - selStart_);
}

void TextEditBuffer::Replace(int start, int length, const std::string& with) {
  text_.replace(static_cast<std::size_t>(start), static_cast<std::size_t>(length), with);
  selStart_ = start + static_cast<int>(with.size());
  selLength_ = 0;
  if (Changed) Changed();
}

void TextEditBuffer::Type(char c) {
  if (c == '\b') {
    Backspace();
    return;
  }
  // The test is on the unsigned byte, so bytes of 128 and above insert like printable characters.
  if (static_cast<unsigned char>(c) < 32) return;  // other control keys insert nothing
  Replace(selStart_, selLength_, std::string(1, c));
}

// With no selection this removes the byte before the caret: at 3 in "abcd" it takes 'c' and leaves
// the caret at 2.
void TextEditBuffer::Backspace() {
  if (selLength_ > 0)
    Replace(selStart_, selLength_, "");
  else if (selStart_ > 0)
    Replace(selStart_ - 1, 1, "");
}

void TextEditBuffer::Delete() {
  if (selLength_ > 0)
    Replace(selStart_, selLength_, "");
  else if (selStart_ < static_cast<int>(text_.size()))
    Replace(selStart_, 1, "");
}

}  // namespace ovg::ui
