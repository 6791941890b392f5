/*
 * Parses integer text and carries the storage logic shared by every settings backend. Paths are
 * resolved to one backslash-separated form. Each read reloads the document when needed, then goes
 * through ReadText over the subclass's DoReadStored and DoReadString. Each write is skipped on
 * read-only storage; otherwise it stores the value, marks the open update bracket as changed and
 * flushes when auto-flush allows. Between BeginUpdate and EndUpdate the flush waits until the
 * outermost EndUpdate, and only happens if something was written. Clients registered here are told
 * once when the storage goes away.
 */
#include "storage/AppStorage.h"

#include <algorithm>
#include <limits>

#include "storage/StorageErrors.h"

namespace ovg {

namespace {

// Any character that is not a hex digit gives -1, which fails the whole parse.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// --- integer text ------------------------------------------------------------

bool TryTextToInt32(const std::string& text, std::int32_t& value) {
  // Allows leading blanks and tabs and one sign, then decimal digits or hex marked by "$", "x",
  // "X" or "0x". Any other character, trailing blanks included, fails the parse.
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Text that is empty, blank or a bare sign fails here.
  if (i == n) return false;

  bool hex = false;
  if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
    hex = true;
    ++i;
  } else if (text[i] == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // A hex mark with no digits after it, such as "$" or "-0x", fails.
  if (i == n) return false;

  if (hex) {
    std::uint32_t pattern = 0;
    int significant = 0;
    for (; i < n; ++i) {
      const int d = HexDigit(text[i]);
      if (d < 0) return false;
      // Leading zeros are not counted: "$0000000001" is accepted, while nine significant digits
      // fail.
      if (pattern != 0 || d != 0) ++significant;
      if (significant > 8) return false;
      pattern = (pattern << 4) | static_cast<std::uint32_t>(d);
    }
    // The digits are a 32-bit pattern: $FFFFFFFF is -1.
    auto v = static_cast<std::int32_t>(pattern);
    // The negation is done in unsigned arithmetic, so "-$80000000" gives the lowest int32 without
    // signed overflow, and "-$FFFFFFFF" gives 1.
    value = negative ? static_cast<std::int32_t>(0u - pattern) : v;
    return true;
  }

  std::int64_t magnitude = 0;
  // kLimit is 2147483648, one above the int32 maximum, so "-2147483648" still fits. Checking after
  // each digit stops the int64 from overflowing on long text.
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  for (; i < n; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    magnitude = magnitude * 10 + (text[i] - '0');
    if (magnitude > kLimit) return false;
  }
  // "2147483648" fails, while its negative is accepted as the lowest int32.
  if (!negative && magnitude == kLimit) return false;
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

// --- TCustomAppStorage -------------------------------------------------------

TCustomAppStorage::TCustomAppStorage(std::unique_ptr<TCustomAppStorageOptions> options)
    : options_(std::move(options)) {}

TCustomAppStorage::~TCustomAppStorage() { NotifyClientsDestroyed(); }

void TCustomAppStorage::NotifyClientsDestroyed() {
  // A client removes itself while being told, so work on a copy.
  const auto clients = clients_;
  clients_.clear();
  for (IAppStorageClient* client : clients) client->AppStorageDestroyed(this);
}

// Adding a client twice keeps one entry.
void TCustomAppStorage::AddClient(IAppStorageClient* client) {
  if (std::find(clients_.begin(), clients_.end(), client) == clients_.end()) clients_.push_back(client);
}

void TCustomAppStorage::RemoveClient(IAppStorageClient* client) {
  clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
}

std::string TCustomAppStorage::NormalizePath(std::initializer_list<std::string> parts) {
  return NormalizePath(std::vector<std::string>(parts));
}

// A part that begins with a backslash starts again from the root: {"A\B", "\C", "D"} gives "C\D".
// Empty and "." segments are dropped, and any segment of dots only removes the one before it:
// {"A\B", "..\C"} gives "A\C".
std::string TCustomAppStorage::NormalizePath(const std::vector<std::string>& parts) {
  std::size_t first = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (!parts[i].empty() && parts[i][0] == '\\') first = i;
  }
  std::vector<std::string> segments;
  for (std::size_t i = first; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    std::size_t pos = 0;
    // The test uses <= so that a part ending in a backslash still yields its last, empty segment.
    // The loop ends once pos passes the end.
    while (pos <= part.size()) {
      std::size_t next = part.find('\\', pos);
      if (next == std::string::npos) next = part.size();
      const std::string segment = part.substr(pos, next - pos);
      pos = next + 1;
      if (segment.empty() || segment == ".") continue;
      if (segment.find_first_not_of('.') == std::string::npos) {
        // ".." steps towards the root; there is nothing above the root.
        if (!segments.empty()) segments.pop_back();
        continue;
      }
      segments.push_back(segment);
    }
  }
  std::string path;
  for (const auto& segment : segments) {
    if (!path.empty()) path += '\\';
    path += segment;
  }
  return path;
}

namespace {
// True for a path that normalizing would leave as it is: no empty segment
// (no backslash at either end, none doubled) and no segment of dots only.
bool AlreadyNormal(const std::string& path) {
  if (path.empty() || path.front() == '\\' || path.back() == '\\') return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    if (end == start) return false;
    // When the segment has no character other than a dot, the search lands at or beyond end.
    if (path.find_first_not_of('.', start) >= end) return false;
    start = end + 1;
  }
  return true;
}
}  // namespace

// The result always begins with one backslash: "Main\Flags" gives "\Main\Flags", "a\\b" gives
// "\a\b", and "" gives "\".
std::string TCustomAppStorage::ResolvePath(const std::string& path) {
  // Every read and write resolves its path, and the program's own paths are
  // plain names: those skip the general normalizing.
  std::string resolved(1, '\\');
  if (AlreadyNormal(path)) {
    resolved += path;
  } else {
    resolved += NormalizePath({"", path});
  }
  return resolved;
}

// Splits at the last backslash: "\Main\Sub\Flags" gives key "Main\Sub" and value name "Flags",
// while "\Flags" gives an empty key.
void TCustomAppStorage::SplitKeyPath(const std::string& path, std::string& key, std::string& valueName) const {
  // Every caller passes a resolved path, which is already normalized: only
  // its leading backslash has to go. Normalizing it again would cost a
  // dozen allocations on every read.
  if (path.empty() || path[0] != '\\') {
    SplitKeyPath(ResolvePath(path), key, valueName);
    return;
  }
  const auto slash = path.rfind('\\');
  if (slash == 0) {
    key.clear();
  } else {
    key.assign(path, 1, slash - 1);
  }
  valueName.assign(path, slash + 1);
}

bool TCustomAppStorage::ReadOnly() const { return readOnly_ || GetPhysicalReadOnly(); }

// While updating or loading no flush happens; EndUpdate makes up for it after a write in the
// bracket.
bool TCustomAppStorage::NeedsFlush() const { return autoFlush_ && !IsUpdating() && !loading_; }

void TCustomAppStorage::ReloadIfNeeded() {
  if (NeedsReload()) Reload();
}

void TCustomAppStorage::FlushIfNeeded() {
  if (NeedsFlush()) Flush();
}

void TCustomAppStorage::ReportError(const std::string& message) {
  if (OnError) OnError(this, message);
}

// Reloads only outside an update bracket; inside one, the document keeps what it holds.
void TCustomAppStorage::Loaded() {
  loading_ = false;
  if (!IsUpdating()) Reload();
}

// The reload happens before the count rises, while IsUpdating is still false, so the bracket
// starts from the file as it stands.
void TCustomAppStorage::BeginUpdate() {
  ReloadIfNeeded();
  ++updateCount_;
}

void TCustomAppStorage::EndUpdate() {
  // Extra EndUpdate calls stay at zero instead of going negative.
  if (updateCount_ > 0) --updateCount_;
  if (IsUpdating()) return;
  // A bracket of reads alone (a window restoring its place) leaves the file
  // as it is: it must not create an empty settings file.
  const bool changed = changedInUpdate_;
  changedInUpdate_ = false;
  if (changed) FlushIfNeeded();
}

bool TCustomAppStorage::ValueStored(const std::string& path) {
  const std::string resolved = ResolvePath(path);
  ReloadIfNeeded();
  return ValueStoredInt(resolved);
}

// Returns false only when the value is missing and DefaultIfValueNotExists is set; the caller then
// returns its own default untouched. Otherwise text comes from DoReadString with defText.
bool TCustomAppStorage::ReadText(const std::string& resolved, const std::string& defText, std::string& text) {
  if (DoReadStored(resolved, text)) return true;
  if (options_->DefaultIfValueNotExists()) return false;
  text = DoReadString(resolved, defText);
  return true;
}

std::string TCustomAppStorage::ReadString(const std::string& path, const std::string& def) {
  const std::string resolved = ResolvePath(path);
  ReloadIfNeeded();
  std::string text;
  return ReadText(resolved, def, text) ? text : def;
}

void TCustomAppStorage::WriteString(const std::string& path, const std::string& value) {
  if (ReadOnly()) return;
  const std::string resolved = ResolvePath(path);
  ReloadIfNeeded();
  DoWriteString(resolved, value);
  // Only a write inside a bracket marks it changed; outside one, FlushIfNeeded decides at once.
  if (IsUpdating()) changedInUpdate_ = true;
  FlushIfNeeded();
}

std::int32_t TCustomAppStorage::ReadIntegerFromText(const std::string& text, std::int32_t def) const {
  // Empty text reads as 0, not as def.
  if (text.empty()) return 0;
  std::int32_t value = 0;
  if (TryTextToInt32(text, value)) return value;
  if (options_->DefaultIfReadConvertError()) return def;
  throw EConvertError(InvalidIntegerText(text));
}

std::int32_t TCustomAppStorage::ReadInteger(const std::string& path, std::int32_t def) {
  const std::string resolved = ResolvePath(path);
  ReloadIfNeeded();
  std::string text;
  // def goes in as text, so when the fallback text is returned it parses back to def.
  if (!ReadText(resolved, std::to_string(def), text)) return def;
  return ReadIntegerFromText(text, def);
}

void TCustomAppStorage::WriteInteger(const std::string& path, std::int32_t value) {
  WriteString(path, std::to_string(value));
}

bool TCustomAppStorage::ReadBoolean(const std::string& path, bool def) {
  const std::string resolved = ResolvePath(path);
  ReloadIfNeeded();
  const std::int32_t defInt = def ? 1 : 0;
  const bool asString = options_->BooleanAsString();
  const std::string defText = !asString ? std::to_string(defInt)
                              : def     ? options_->DefaultTrueString()
                                        : options_->DefaultFalseString();
  std::string text;
  if (!ReadText(resolved, defText, text)) return def;
  // As numbers, any nonzero value is true: "2" gives true.
  if (!asString) return ReadIntegerFromText(text, defInt) != 0;
  // The true and false words are tried first, then numbers. A word that is neither gives def, or
  // throws, as DefaultIfReadConvertError decides.
  if (options_->IsValueTrueString(text)) return true;
  if (options_->IsValueFalseString(text)) return false;
  return ReadIntegerFromText(text, defInt) != 0;
}

// Writes the same forms that ReadBoolean reads back: the option's true and false words, or "1" and
// "0".
void TCustomAppStorage::WriteBoolean(const std::string& path, bool value) {
  if (options_->BooleanAsString()) {
    WriteString(path, value ? options_->DefaultTrueString() : options_->DefaultFalseString());
  } else {
    WriteString(path, value ? "1" : "0");
  }
}

}  // namespace ovg
