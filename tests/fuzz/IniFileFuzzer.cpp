// Settings files with any contents, through the settings storage as the
// program sets it up: load, read every key as text, integer and boolean,
// write a value, flush, and load again. Whatever the file held, the written
// value must come back and every other value must survive the rewrite.
//
// Input layout: a value byte count (one byte), that many bytes of the value
// to write, then the file's contents.
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "base/Exception.h"
#include "base/Text.h"
#include "fuzz/FuzzInput.h"
#include "storage/AppIniStorage.h"
#include "support/MainSettings.h"
#include "storage/IniFiles.h"

namespace ovg::fuzz {
namespace {

// Paths the storage can address without ambiguity: a section name and a
// key free of backslashes, a section not starting with ".", a key that is
// not empty.
bool Addressable(const std::string& section, const std::string& key) {
  return !section.empty() && section[0] != '.' && section.find('\\') == std::string::npos && !key.empty() &&
         key.find('\\') == std::string::npos;
}

// Every addressable value of the file as the storage reads it as text.
std::map<std::string, std::string> ReadAll(TAppIniFileStorage& storage, const std::string& fileText) {
  TMemIniFile listing;
  listing.SetText(fileText);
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
        storage.ReadInteger(path, 7);
        storage.ReadBoolean(path, true);
      } catch (const Exception&) {
        // A value that is no number or boolean is the tool's own error.
      }
    }
  }
  return values;
}

std::string Folder() {
  static const std::string folder = [] {
    auto path = std::filesystem::temp_directory_path() / ("ovg_fuzz_ini_" + std::to_string(::getpid()));
    std::filesystem::create_directories(path);
    return path.string();
  }();
  return folder;
}

// Whether a one-line value survives the file format unchanged: no blanks
// at either end (lines are trimmed when read).
bool Representable(const std::string& value) {
  return value.empty() || (value.front() > ' ' && value.back() > ' ');
}

// The values this run writes itself.
bool Touched(const std::string& path) {
  const std::string upper = UpperAscii(path);
  return upper == "CONFIG\\DEVICE" || upper == "CONFIG\\SETCLOCK" || upper == "CONFIG\\SETCONTRAST" ||
         upper == "CONFIG\\CONTRAST";
}

}  // namespace
}  // namespace ovg::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace ovg;
  using namespace ovg::fuzz;
  FuzzInput input(data, size);
  std::string value = input.Text(input.Byte());
  const std::string contents = input.Text(input.Left());
  const std::string file = Folder() + "/OVGauge_Up.ini";
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << contents;
  }

  std::map<std::string, std::string> before;
  {
    auto storage = test::OpenMainSettings(file);
    before = ReadAll(*storage, storage->AsString());
    storage->WriteString("DEVICE", value);
    storage->WriteBoolean("SETCLOCK", false);
    storage->WriteBoolean("SETCONTRAST", true);
    storage->WriteInteger("CONTRAST", 31);
    storage->Flush();
  }

  auto reloaded = test::OpenMainSettings(file);
  const auto after = ReadAll(*reloaded, reloaded->AsString());
  // Line breaks and NULs are stored as blanks, so the file keeps one line
  // per value.
  std::string stored = value;
  for (char& c : stored) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  if (Representable(stored)) Check(reloaded->ReadString("DEVICE") == stored, "written value lost");
  Check(!reloaded->ReadBoolean("SETCLOCK", true), "written boolean lost");
  Check(reloaded->ReadBoolean("SETCONTRAST", false), "written boolean lost");
  Check(reloaded->ReadInteger("CONTRAST") == 31, "written integer lost");
  for (const auto& [path, text] : before) {
    if (Touched(path)) continue;
    const auto it = after.find(path);
    Check(it != after.end() && it->second == text, "a value the flush did not touch changed");
  }
  return 0;
}
