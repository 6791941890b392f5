#pragma once
// The check both settings fuzzers make, whatever medium holds the settings
// text: load it as the program sets the storage up, read every key as text,
// integer and boolean, write the four values the program writes when it
// closes, save, and load again. Whatever the text held, the written values
// must come back and every other value must survive the rewrite.
//
// Input layout: a value byte count (one byte), that many bytes of the value
// to write, then the settings text.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "fuzz/FuzzInput.h"
#include "storage/AppIniStorage.h"
#include "storage/IniFiles.h"
#include "support/MainSettings.h"

namespace ovg::fuzz {

// Where the settings text lives between a save and the next load.
class SettingsMedium {
 public:
  virtual ~SettingsMedium() = default;
  virtual void Put(const std::string& text) = 0;
  // A storage set up as the program does, holding the medium's text; it
  // stays the medium's until the next Open.
  virtual TAppIniFileStorage& Open() = 0;
  virtual void Save(TAppIniFileStorage& storage) = 0;
};

// The program's own set-up of its settings storage, given where the file is
// ("" for none: the document then lives in memory only).
inline std::unique_ptr<TAppIniFileStorage> ProgramStorage(const std::string& file) {
  return test::OpenMainSettings(file);
}

namespace detail {

// Paths the storage can address without ambiguity: a section name and a
// key free of backslashes, a section not starting with ".", a key that is
// not empty and not dots only (in a path "." and ".." are steps, so
// "CONTRAST\." names CONFIG\CONTRAST, not key "." of section CONTRAST;
// the file keeps such a line as it is all the same).
inline bool Addressable(const std::string& section, const std::string& key) {
  return !section.empty() && section[0] != '.' && section.find('\\') == std::string::npos && !key.empty() &&
         key.find('\\') == std::string::npos && key.find_first_not_of('.') != std::string::npos;
}

// Path and value text, sorted by path; a path read more than once (a key
// repeated in the document) appears once.
using Values = std::vector<std::pair<std::string, std::string>>;

inline const std::string* Find(const Values& values, const std::string& path) {
  const auto it = std::lower_bound(values.begin(), values.end(), path,
                                   [](const auto& entry, const std::string& p) { return entry.first < p; });
  return it != values.end() && it->first == path ? &it->second : nullptr;
}

// Every addressable value of the storage's document as the storage reads
// it as text; typed also reads each as an integer and a boolean.
inline Values ReadAll(TAppIniFileStorage& storage, bool typed) {
  Values values;
  const TAppMemIniFile& document = storage.Document();
  for (int s = 0; s < document.SectionCount(); ++s) {
    const std::string& section = document.SectionName(s);
    const THashedStringList& lines = document.SectionLines(s);
    for (int i = 0; i < lines.Count(); ++i) {
      const std::string key = THashedStringList::NameOf(lines[i]);
      if (Addressable(section, key)) values.emplace_back(section + "\\" + key, std::string());
    }
  }
  std::sort(values.begin(), values.end());
  values.erase(std::unique(values.begin(), values.end()), values.end());
  // Reading leaves the document as it is; the paths are taken first all
  // the same, so nothing depends on that.
  for (auto& [path, text] : values) {
    try {
      text = storage.ReadString(path);
      if (!typed) continue;
      storage.ReadInteger(path, 7);
      storage.ReadBoolean(path, true);
    } catch (const Exception&) {
      // A value that is no number or boolean is the tool's own error.
    }
  }
  return values;
}

// Whether a one-line value survives the file format unchanged: no blanks
// at either end (lines are trimmed when read).
inline bool Representable(const std::string& value) {
  return value.empty() || (value.front() > ' ' && value.back() > ' ');
}

// The values the close sequence writes itself.
inline bool Touched(const std::string& path) {
  const std::string upper = UpperAscii(path);
  return upper == "CONFIG\\DEVICE" || upper == "CONFIG\\SETCLOCK" || upper == "CONFIG\\SETCONTRAST" ||
         upper == "CONFIG\\CONTRAST";
}

}  // namespace detail

inline void CheckSettingsRoundTrip(const std::uint8_t* data, std::size_t size, SettingsMedium& medium) {
  FuzzInput input(data, size);
  const std::string value = input.Text(input.Byte());
  medium.Put(input.Text(input.Left()));

  detail::Values before;
  {
    TAppIniFileStorage& storage = medium.Open();
    before = detail::ReadAll(storage, true);
    storage.WriteString("DEVICE", value);
    storage.WriteBoolean("SETCLOCK", false);
    storage.WriteBoolean("SETCONTRAST", true);
    storage.WriteInteger("CONTRAST", 31);
    medium.Save(storage);
  }

  TAppIniFileStorage& reloaded = medium.Open();
  const auto after = detail::ReadAll(reloaded, false);
  // Line breaks and NULs are stored as blanks, so the file keeps one line
  // per value.
  std::string stored = value;
  for (char& c : stored) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  if (detail::Representable(stored)) Check(reloaded.ReadString("DEVICE") == stored, "written value lost");
  Check(!reloaded.ReadBoolean("SETCLOCK", true), "written boolean lost");
  Check(reloaded.ReadBoolean("SETCONTRAST", false), "written boolean lost");
  Check(reloaded.ReadInteger("CONTRAST") == 31, "written integer lost");
  for (const auto& [path, text] : before) {
    if (detail::Touched(path)) continue;
    const std::string* now = detail::Find(after, path);
    Check(now != nullptr && *now == text, "a value the flush did not touch changed");
  }
}

}  // namespace ovg::fuzz
