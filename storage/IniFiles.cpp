/*
 * Implements the in-memory INI document. TStringHash keeps its bucket chains in one vector of
 * entries. THashedStringList stores strings and rebuilds its two TStringHash tables only when a
 * lookup finds them stale. TMemIniFile keeps section names in one hashed list and each section's
 * lines in lines_, at the same index. So every lookup is two steps: IndexOf on the section name,
 * then IndexOfName in that section's lines. SetText and GetText move the document to and from file
 * text.
 */
#include "storage/IniFiles.h"

#include <algorithm>
#include <string_view>

#include "base/Text.h"

namespace ovg {

std::string IniUpperCase(std::string text) { return UpperAscii(std::move(text)); }

// --- TStringHash -------------------------------------------------------------

std::uint32_t TStringHash::HashOf(const std::string& key) {
  std::uint32_t hash = 0;
  for (char c : key) {
    // Example: "AB" gives 0 ^ 65 = 65, then rotl(65, 2) = 260, and 260 ^ 66 = 326, which lands in
    // bucket 326 % 256 = 70.
    hash = ((hash << 2) | (hash >> 30)) ^ static_cast<unsigned char>(c);
  }
  return hash;
}

void TStringHash::Add(std::string key, int value) {
  // The heads are created by the first Add, so a table that is only cleared or looked up never
  // allocates them.
  if (heads_.empty()) heads_.assign(kBucketCount, -1);
  // Newest first, so ValueOf finds the latest entry for a repeated key.
  int& head = heads_[HashOf(key) % kBucketCount];
  // The new entry links to the old head and then becomes the head. A chain therefore runs from the
  // newest entry back to the oldest.
  entries_.push_back(Entry{std::move(key), value, head});
  head = static_cast<int>(entries_.size()) - 1;
}

void TStringHash::Clear() {
  entries_.clear();
  // Clear keeps the head table's allocation; when no Add has happened yet, the table is empty and
  // fill does nothing.
  std::fill(heads_.begin(), heads_.end(), -1);
}

int TStringHash::ValueOf(const std::string& key) const {
  // This guards the indexing below: while no Add has happened, heads_ is empty and must not be
  // indexed.
  if (entries_.empty()) return -1;
  for (int i = heads_[HashOf(key) % kBucketCount]; i >= 0; i = entries_[static_cast<std::size_t>(i)].next) {
    const Entry& e = entries_[static_cast<std::size_t>(i)];
    if (e.key == key) return e.value;
  }
  return -1;
}

// --- THashedStringList -------------------------------------------------------

int THashedStringList::Add(std::string text) {
  items_.push_back(std::move(text));
  // Any change, Set included, can alter a name, so both hashes are marked stale.
  valueHashValid_ = nameHashValid_ = false;
  return Count() - 1;
}

void THashedStringList::Set(int index, std::string text) {
  items_[static_cast<std::size_t>(index)] = std::move(text);
  valueHashValid_ = nameHashValid_ = false;
}

void THashedStringList::Clear() {
  items_.clear();
  valueHashValid_ = nameHashValid_ = false;
}

std::string THashedStringList::NameOf(const std::string& text) {
  const auto eq = text.find('=');
  return eq == std::string::npos ? std::string() : text.substr(0, eq);
}

std::string THashedStringList::ValueOf(const std::string& text) {
  const auto eq = text.find('=');
  return eq == std::string::npos ? std::string() : text.substr(eq + 1);
}

void THashedStringList::UpdateValueHash() const {
  if (valueHashValid_) return;
  valueHash_.Clear();
  valueHash_.Reserve(items_.size());
  // Indices are added in ascending order and chains are newest first. For duplicate strings, the
  // highest index therefore wins, which is the last occurrence.
  for (int i = 0; i < Count(); ++i) valueHash_.Add(IniUpperCase((*this)[i]), i);
  valueHashValid_ = true;
}

void THashedStringList::UpdateNameHash() const {
  if (nameHashValid_) return;
  nameHash_.Clear();
  nameHash_.Reserve(items_.size());
  for (int i = 0; i < Count(); ++i) {
    std::string name = NameOf((*this)[i]);
    // Strings without "=" and strings like "=x" have an empty name. They are never added, so
    // IndexOfName cannot find them.
    if (!name.empty()) nameHash_.Add(IniUpperCase(std::move(name)), i);
  }
  nameHashValid_ = true;
}

int THashedStringList::IndexOf(const std::string& text) const {
  UpdateValueHash();
  return valueHash_.ValueOf(IniUpperCase(text));
}

int THashedStringList::IndexOfName(const std::string& name) const {
  UpdateNameHash();
  return nameHash_.ValueOf(IniUpperCase(name));
}

// --- TMemIniFile -------------------------------------------------------------

bool TMemIniFile::ValueExists(const std::string& section, const std::string& key) const {
  const int s = sections_.IndexOf(section);
  // lines_ is indexed in step with sections_, so the section's index also selects its lines.
  return s >= 0 && lines_[static_cast<std::size_t>(s)]->IndexOfName(key) >= 0;
}

std::string TMemIniFile::ReadString(const std::string& section, const std::string& key,
                                    const std::string& def) const {
  std::string value;
  return FindValue(section, key, value) ? value : def;
}

bool TMemIniFile::FindValue(const std::string& section, const std::string& key, std::string& value) const {
  const int s = sections_.IndexOf(section);
  if (s < 0) return false;
  const THashedStringList& lines = *lines_[static_cast<std::size_t>(s)];
  const int k = lines.IndexOfName(key);
  if (k < 0) return false;
  value = THashedStringList::ValueOf(lines[k]);
  return true;
}

THashedStringList& TMemIniFile::AddSection(const std::string& name) {
  sections_.Add(name);
  lines_.push_back(std::make_unique<THashedStringList>());
  return *lines_.back();
}

void TMemIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
  const int s = sections_.IndexOf(section);
  // AddSection appends to sections_ and lines_ together, which keeps both indexed in step.
  THashedStringList& lines = s >= 0 ? *lines_[static_cast<std::size_t>(s)] : AddSection(section);
  const int k = lines.IndexOfName(key);
  if (k >= 0) {
    // The line is rebuilt from the key as the caller spells it. A stored "flags=1" written with
    // key "Flags" therefore becomes "Flags=...".
    lines.Set(k, key + "=" + value);
  } else {
    lines.Add(key + "=" + value);
  }
}

bool TMemIniFile::DeleteKey(const std::string& section, const std::string& key) {
  const int s = sections_.IndexOf(section);
  if (s < 0) return false;
  THashedStringList& lines = *lines_[static_cast<std::size_t>(s)];
  const int k = lines.IndexOfName(key);
  if (k < 0) return false;
  // The list has no removal, so the section is rebuilt without line k. The Adds on rest mark its
  // hashes stale, and the moved-in list rebuilds them at its next lookup.
  THashedStringList rest;
  for (int i = 0; i < lines.Count(); ++i) {
    if (i != k) rest.Add(lines[i]);
  }
  lines = std::move(rest);
  return true;
}

void TMemIniFile::Clear() {
  sections_.Clear();
  lines_.clear();
}

// The text is split into lines at CR LF, a lone CR and a lone LF, and ends at
// a NUL byte. Each line is trimmed of bytes 0 to 32; empty lines, comment
// lines (";") and lines before the first "[section]" header are dropped. A
// line with "=" is kept as trimmed name "=" trimmed value; any other line is
// kept as it stands.
void TMemIniFile::SetText(const std::string& text) {
  Clear();
  THashedStringList* current = nullptr;
  // Lines are views into the text; only what is kept gets copied.
  const std::string_view all(text.data(), std::min(text.find('\0'), text.size()));
  std::size_t pos = 0;
  while (pos < all.size()) {
    std::size_t stop = pos;
    while (stop < all.size() && all[stop] != '\r' && all[stop] != '\n') ++stop;
    const std::string_view line = TrimBlanks(all.substr(pos, stop - pos));
    pos = stop;
    // CR LF counts as one line break. LF CR counts as two, and the empty line between them is
    // dropped.
    if (pos < all.size() && all[pos] == '\r') ++pos;
    if (pos < all.size() && all[pos] == '\n') ++pos;

    if (line.empty() || line[0] == ';') continue;
    // A repeated header adds a second section of that name, and lookups then address the later
    // one. "[]" gives a section with an empty name.
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      current = &AddSection(std::string(TrimBlanks(line.substr(1, line.size() - 2))));
      continue;
    }
    if (current == nullptr) continue;
    const auto eq = line.find('=');
    if (eq == std::string_view::npos) {
      current->Add(std::string(line));
    } else {
      const std::string_view name = TrimBlanks(line.substr(0, eq));
      const std::string_view value = TrimBlanks(line.substr(eq + 1));
      std::string entry;
      entry.reserve(name.size() + 1 + value.size());
      entry.append(name).append(1, '=').append(value);
      current->Add(std::move(entry));
    }
  }
}

std::string TMemIniFile::GetText() const {
  // Sized first, so the text is built in one allocation.
  std::size_t size = 0;
  for (int s = 0; s < sections_.Count(); ++s) {
    // The 6 covers "[", "]", the header's CR LF and the blank line's CR LF. Example: "Main" needs
    // 4 + 6 = 10 bytes.
    size += sections_[s].size() + 6;
    const THashedStringList& lines = *lines_[static_cast<std::size_t>(s)];
    for (int i = 0; i < lines.Count(); ++i) size += lines[i].size() + 2;
  }
  std::string out;
  out.reserve(size);
  for (int s = 0; s < sections_.Count(); ++s) {
    out.append("[").append(sections_[s]).append("]\r\n");
    const THashedStringList& lines = *lines_[static_cast<std::size_t>(s)];
    for (int i = 0; i < lines.Count(); ++i) out.append(lines[i]).append("\r\n");
    // Every section, the last one included, is followed by one blank line.
    out.append("\r\n");
  }
  return out;
}

}  // namespace ovg
