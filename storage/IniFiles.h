#pragma once
// The in-memory INI document behind the settings storage.
//
// A document is an ordered list of sections, each an ordered list of lines.
// A line is either "name=value" or, for a file line without "=", that text.
// Section and key names compare without regard to case. A name may occur
// more than once: lookups address the last occurrence, and every occurrence
// is kept and written back.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ovg {

// Upper-cases text the way section and key names compare (ASCII letters).
std::string IniUpperCase(std::string text);

// A fixed table of 256 buckets from text to an index. The hash is computed
// over the text as given, byte by byte: hash = rotl(hash, 2) ^ byte.
class TStringHash {
 public:
  static constexpr std::size_t kBucketCount = 256;

  static std::uint32_t HashOf(const std::string& key);

  // A later Add of the same key hides the earlier one from ValueOf.
  void Add(std::string key, int value);
  void Clear();
  void Reserve(std::size_t entries) { entries_.reserve(entries); }
  // The value of the most recently added entry for key, or -1.
  int ValueOf(const std::string& key) const;

 private:
  // The entries of all buckets live in one vector, each bucket a chain
  // through it starting at its head, newest first: a list with a few lines
  // costs a handful of allocations instead of one per bucket. The heads are
  // made by the first Add, so a document's many lists that are never looked
  // up (or looked up while empty) cost no table at all.
  struct Entry {
    std::string key;
    int value;
    int next;
  };
  std::vector<Entry> entries_;
  std::vector<int> heads_;
};

// A list of strings with hashed, case-insensitive lookup of whole strings
// (IndexOf) and of the name part of "name=value" strings (IndexOfName). The
// two hashes are rebuilt lazily, on the first lookup after a change.
class THashedStringList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::string& operator[](int index) const { return items_[static_cast<std::size_t>(index)]; }

  int Add(std::string text);
  void Set(int index, std::string text);
  void Clear();

  // Index of the last string equal to text (ignoring case), or -1.
  int IndexOf(const std::string& text) const;
  // Index of the last "name=value" string with this name (ignoring case), or
  // -1. Strings without "=" have no name and are never found.
  int IndexOfName(const std::string& name) const;

  // The name part of a "name=value" string, empty when there is no "=".
  static std::string NameOf(const std::string& text);
  // The text after the first "=", empty when there is no "=".
  static std::string ValueOf(const std::string& text);

 private:
  void UpdateValueHash() const;
  void UpdateNameHash() const;

  std::vector<std::string> items_;
  mutable TStringHash valueHash_;
  mutable TStringHash nameHash_;
  mutable bool valueHashValid_ = false;
  mutable bool nameHashValid_ = false;
};

// The document of an INI file held in memory.
class TMemIniFile {
 public:
  TMemIniFile() = default;
  TMemIniFile(const TMemIniFile&) = delete;
  TMemIniFile& operator=(const TMemIniFile&) = delete;

  bool ValueExists(const std::string& section, const std::string& key) const;
  // The value text of the last occurrence of key in the last section of
  // that name, or def when there is none.
  std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
  // The same value in one look-up: false, and value untouched, when there
  // is none.
  bool FindValue(const std::string& section, const std::string& key, std::string& value) const;
  // Replaces the last occurrence of key in place, or appends "key=value" to
  // the section, appending the section to the document when it is missing.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  // Removes the last occurrence of key; returns whether one was there.
  bool DeleteKey(const std::string& section, const std::string& key);

  void Clear();
  int SectionCount() const { return sections_.Count(); }
  const std::string& SectionName(int index) const { return sections_[index]; }
  const THashedStringList& SectionLines(int index) const { return *lines_[static_cast<std::size_t>(index)]; }

  // Parses the text of a file, replacing the document (see the .cpp for the
  // exact rules), and renders the document as file text with CR LF endings.
  void SetText(const std::string& text);
  std::string GetText() const;

 private:
  THashedStringList& AddSection(const std::string& name);

  THashedStringList sections_;
  std::vector<std::unique_ptr<THashedStringList>> lines_;
};

// The document as the settings storage uses it.
class TAppMemIniFile : public TMemIniFile {};

}  // namespace ovg
