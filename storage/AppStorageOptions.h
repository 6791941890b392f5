#pragma once
// The settings storage's conversion options: how booleans are written and
// read as text, and what a read gives for a missing value or a malformed
// number.
#include <string>
#include <vector>

namespace ovg {

// The storage's conversion options.
class TCustomAppStorageOptions {
 public:
  TCustomAppStorageOptions();
  virtual ~TCustomAppStorageOptions() = default;

  // Comma- or blank-separated lists of the texts read as true and false;
  // the first entry of each is what booleans are written as. A list whose
  // first entry is empty turns BooleanAsString off.
  const std::string& BooleanStringTrueValues() const { return trueValues_; }
  void SetBooleanStringTrueValues(const std::string& values);
  const std::string& BooleanStringFalseValues() const { return falseValues_; }
  void SetBooleanStringFalseValues(const std::string& values);

  // Takes effect only while both lists have a non-empty first entry.
  bool BooleanAsString() const { return booleanAsString_; }
  void SetBooleanAsString(bool value);

  bool DefaultIfReadConvertError() const { return defaultIfReadConvertError_; }
  void SetDefaultIfReadConvertError(bool value) { defaultIfReadConvertError_ = value; }
  bool DefaultIfValueNotExists() const { return defaultIfValueNotExists_; }
  void SetDefaultIfValueNotExists(bool value) { defaultIfValueNotExists_ = value; }

  std::string DefaultTrueString() const;   // first true entry, trimmed
  std::string DefaultFalseString() const;  // first false entry, trimmed
  bool IsValueTrueString(const std::string& text) const;
  bool IsValueFalseString(const std::string& text) const;

  // Splits a list at commas and blanks; blanks around a comma belong to it,
  // so "TRUE, YES, Y" gives TRUE, YES and Y and ",X" gives "" and X.
  static std::vector<std::string> SplitList(const std::string& values);

 private:
  bool BothListsUsable() const;

  // A list as it is used: its first entry trimmed, and its non-empty
  // entries upper-cased for comparison. Kept with the text, as every
  // boolean read consults both lists.
  struct ParsedList {
    std::string first;
    std::vector<std::string> upper;
  };
  static ParsedList Parse(const std::string& values);

  std::string trueValues_ = "TRUE, YES, Y";
  std::string falseValues_ = "FALSE, NO, N";
  ParsedList trueList_ = Parse(trueValues_);
  ParsedList falseList_ = Parse(falseValues_);
  bool booleanAsString_ = true;
  bool defaultIfReadConvertError_ = false;
  bool defaultIfValueNotExists_ = true;
};

}  // namespace ovg
