#include "storage/AppIniStorage.h"

#include "storage/StorageErrors.h"

namespace ovg {

TCustomAppIniStorage::TCustomAppIniStorage()
    : TCustomAppMemoryFileStorage(std::make_unique<TAppIniStorageOptions>()) {}

void TCustomAppIniStorage::SplitKeyPath(const std::string& path, std::string& key, std::string& valueName) const {
  TCustomAppMemoryFileStorage::SplitKeyPath(path, key, valueName);
  if (key.empty()) key = defaultSection_;
}

std::string TCustomAppIniStorage::ResolveSection(const std::string& section) const {
  std::string resolved = section;
  if (resolved.empty() || resolved[0] == '.') resolved = defaultSection_ + resolved;
  if (resolved.empty() || resolved[0] == '.') {
    throw EAppStorageError("TAppIniFileStorage.ReadValue: Section undefined");
  }
  return resolved;
}

bool TCustomAppIniStorage::ValueStoredInt(const std::string& path) {
  std::string section;
  std::string key;
  SplitKeyPath(path, section, key);
  return document_.ValueExists(ResolveSection(section), key);
}

bool TCustomAppIniStorage::DoReadStored(const std::string& path, std::string& value) {
  std::string section;
  std::string key;
  SplitKeyPath(path, section, key);
  return document_.FindValue(ResolveSection(section), key, value);
}

std::string TCustomAppIniStorage::DoReadString(const std::string& path, const std::string& def) {
  std::string section;
  std::string key;
  SplitKeyPath(path, section, key);
  return document_.ReadString(ResolveSection(section), key, def);
}

void TCustomAppIniStorage::DoWriteString(const std::string& path, const std::string& value) {
  std::string section;
  std::string key;
  SplitKeyPath(path, section, key);
  WriteValue(section, key, value);
}

std::string TCustomAppIniStorage::ReadValue(const std::string& section, const std::string& key) {
  return document_.ReadString(ResolveSection(section), key, {});
}

void TCustomAppIniStorage::WriteValue(const std::string& section, const std::string& key, const std::string& value) {
  // A value lives on one line of the file: a line break inside it would start
  // a line of its own (which could pose as another key) and a NUL would end
  // the whole text at the next load, losing every setting after it. Each of
  // them is stored as a blank instead.
  std::string line = value;
  for (char& c : line) {
    if (c == '\r' || c == '\n' || c == '\0') c = ' ';
  }
  document_.WriteString(ResolveSection(section), key, line);
}

// --- TAppIniFileStorage ------------------------------------------------------

TAppIniFileStorage::~TAppIniFileStorage() {
  NotifyClientsDestroyed();
  if (FlushOnDestroy()) Flush();
}

void TAppIniFileStorage::ClearDocument() { IniFile().Clear(); }

void TAppIniFileStorage::LoadFromFile(const std::string& fileName) {
  IniFile().SetText(files::ReadWholeFile(fileName));
}

void TAppIniFileStorage::SaveToFile(const std::string& fileName) {
  files::ReplaceFileContents(fileName, IniFile().GetText(), writeHook_);
}

}  // namespace ovg
