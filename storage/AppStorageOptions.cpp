/*
 * Parses the storage options' boolean text lists and answers whether a text reads as true or
 * false. Each list setter keeps three things together: the raw text, the trimmed first entry used
 * for writing, and the upper-cased non-empty entries used for matching. A setter also switches
 * BooleanAsString off when either list lacks a non-empty first entry. Reads compare the text
 * against those entries without regard to ASCII case.
 */
#include "storage/AppStorageOptions.h"

#include <algorithm>

#include "base/Text.h"

namespace ovg {

namespace {
bool IsListSeparator(char c) { return c == ',' || c == ' ' || c == '\t'; }
}  // namespace

TCustomAppStorageOptions::TCustomAppStorageOptions() = default;

// Traced for ",X": the comma at the start ends an empty entry, the comma is consumed, and X
// follows, giving "" and X. For "A," the trailing comma adds an empty last entry, giving A and "".
// Blanks never end up inside an entry.
std::vector<std::string> TCustomAppStorageOptions::SplitList(const std::string& values) {
  std::vector<std::string> entries;
  // At most one entry per separator, and one more.
  entries.reserve(1 + static_cast<std::size_t>(std::count_if(values.begin(), values.end(), IsListSeparator)));
  std::size_t i = 0;
  const std::size_t n = values.size();
  auto skipBlanks = [&] {
    while (i < n && (values[i] == ' ' || values[i] == '\t')) ++i;
  };
  skipBlanks();
  while (i < n) {
    const std::size_t start = i;
    while (i < n && !IsListSeparator(values[i])) ++i;
    entries.push_back(values.substr(start, i - start));
    skipBlanks();
    if (i < n && values[i] == ',') {
      ++i;
      skipBlanks();
      // A comma at the very end still separates an (empty) last entry.
      if (i == n) entries.emplace_back();
    }
  }
  return entries;
}

// With empty input there are no entries, so first stays empty and the list is unusable. Empty
// entries are dropped from upper but can still be first, as with ",X".
TCustomAppStorageOptions::ParsedList TCustomAppStorageOptions::Parse(const std::string& values) {
  ParsedList list;
  const auto entries = SplitList(values);
  if (!entries.empty()) list.first = std::string(TrimBlanks(entries.front()));
  list.upper.reserve(entries.size());
  for (const auto& entry : entries) {
    if (!entry.empty()) list.upper.push_back(UpperAscii(entry));
  }
  return list;
}

bool TCustomAppStorageOptions::BothListsUsable() const {
  return !trueList_.first.empty() && !falseList_.first.empty();
}

// Setting a list to the text it has changes nothing (an unusable list has
// already turned BooleanAsString off), so the text is not parsed again.
void TCustomAppStorageOptions::SetBooleanStringTrueValues(const std::string& values) {
  // This early return also skips the BooleanAsString check, which already ran when this text was
  // first set.
  if (values == trueValues_) return;
  trueValues_ = values;
  trueList_ = Parse(values);
  if (!BothListsUsable()) booleanAsString_ = false;
}

void TCustomAppStorageOptions::SetBooleanStringFalseValues(const std::string& values) {
  if (values == falseValues_) return;
  falseValues_ = values;
  falseList_ = Parse(values);
  if (!BothListsUsable()) booleanAsString_ = false;
}

// A list made usable again later does not switch this back on; SetBooleanAsString has to be called
// again.
void TCustomAppStorageOptions::SetBooleanAsString(bool value) { booleanAsString_ = value && BothListsUsable(); }

std::string TCustomAppStorageOptions::DefaultTrueString() const { return trueList_.first; }
std::string TCustomAppStorageOptions::DefaultFalseString() const { return falseList_.first; }

namespace {
// The text is upper-cased but not trimmed, so " yes" matches no entry, since entries hold no
// blanks.
bool InList(const std::vector<std::string>& upperEntries, const std::string& text) {
  const std::string wanted = UpperAscii(text);
  for (const auto& entry : upperEntries) {
    if (entry == wanted) return true;
  }
  return false;
}
}  // namespace

bool TCustomAppStorageOptions::IsValueTrueString(const std::string& text) const {
  return InList(trueList_.upper, text);
}
bool TCustomAppStorageOptions::IsValueFalseString(const std::string& text) const {
  return InList(falseList_.upper, text);
}

}  // namespace ovg
