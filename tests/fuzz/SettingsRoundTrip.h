#pragma once
// The check both settings fuzzers make, whatever medium holds the settings
// text: load it as the program sets the storage up, read every key as text,
// integer and boolean, write the four values the program writes when it
// closes, save, and load again. Whatever the text held, the written values
// must come back and every other value must survive the rewrite.
//
// Input layout: a value byte count (one byte), that many bytes of the value
// to write, then the settings text.
#include <cstdint>
#include <map>
#include <memory>
#include <string>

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
  // A storage set up as the program does, holding the medium's text.
  virtual std::unique_ptr<TAppIniFileStorage> Open() = 0;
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
// not empty.
inline bool Addressable(const std::string& section, const std::string& key) {
  return !section.empty() && section[0] != '.' && section.find('\\') == std::string::npos && !key.empty() &&
         key.find('\\') == std::string::npos;
}

// Every addressable value of the text as the storage reads it as text;
// typed also reads each as an integer and a boolean.
inline std::map<std::string, std::string> ReadAll(TAppIniFileStorage& storage, const std::string& text,
                                                  bool typed) {
  TMemIniFile listing;
  listing.SetText(text);
  std::map<std::string, std::string> values;
  for (int s = 0; s < listing.SectionCount(); ++s) {
    const std::string section = listing.SectionName(s);
    const THashedStringList& lines = listing.SectionLines(s);
    for (int i = 0; i < lines.Count(); ++i) {
      const std::string key = THashedStringList::NameOf(lines[i]);
      if (!Addressable(section, key)) continue;
      const std::string path = section + "\\" + key;
      try {
        values[path] = storage.ReadString(path);
        if (!typed) continue;
        storage.ReadInteger(path, 7);
        storage.ReadBoolean(path, true);
      } catch (const Exception&) {
        // A value that is no number or boolean is the tool's own error.
      }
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

  std::map<std::string, std::string> before;
  {
    auto storage = medium.Open();
    before = detail::ReadAll(*storage, storage->AsString(), true);
    storage->WriteString("DEVICE", value);
    storage->WriteBoolean("SETCLOCK", false);
    storage->WriteBoolean("SETCONTRAST", true);
    storage->WriteInteger("CONTRAST", 31);
    medium.Save(*storage);
  }

  auto reloaded = medium.Open();
  const auto after = detail::ReadAll(*reloaded, reloaded->AsString(), false);
  // Line breaks and NULs are stored as blanks, so the file keeps one line
  // per value.
  std::string stored = value;
  for (char& c : stored) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  if (detail::Representable(stored)) Check(reloaded->ReadString("DEVICE") == stored, "written value lost");
  Check(!reloaded->ReadBoolean("SETCLOCK", true), "written boolean lost");
  Check(reloaded->ReadBoolean("SETCONTRAST", false), "written boolean lost");
  Check(reloaded->ReadInteger("CONTRAST") == 31, "written integer lost");
  for (const auto& [path, text] : before) {
    if (detail::Touched(path)) continue;
    const auto it = after.find(path);
    Check(it != after.end() && it->second == text, "a value the flush did not touch changed");
  }
}

}  // namespace ovg::fuzz
