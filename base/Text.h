#pragma once
// Text conversions between the HID layer's UTF-16 strings and the 8-bit text
// of the window, the list entries and the settings file.
#include <string>
#include <string_view>

namespace ovg {

// Converts UTF-16 text to 8-bit text. Characters of the Latin-1 range keep
// their code; anything else becomes '?', which is what the desktop's 8-bit
// code page conversion does for characters it cannot represent. Serial
// numbers of USB devices are plain ASCII in practice.
inline std::string NarrowText(const std::u16string& text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) out.push_back(c < 0x100 ? static_cast<char>(c) : '?');
  return out;
}

inline std::u16string WidenText(const std::string& text) {
  std::u16string out;
  out.reserve(text.size());
  for (char c : text) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return out;
}

// Upper-cases 8-bit text the way the settings file and the gauge list compare
// names: ASCII letters only, so the result does not depend on the locale.
inline std::string UpperAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

inline bool SameTextIgnoringCase(const std::string& a, const std::string& b) {
  return UpperAscii(a) == UpperAscii(b);
}

// The text without the bytes 0 to 32 (blanks and control characters) at
// either end: how the settings file's lines and its option lists are trimmed.
inline std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 32) text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 32) text.remove_suffix(1);
  return text;
}

}  // namespace ovg
