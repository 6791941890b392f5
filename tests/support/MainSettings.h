#pragma once
// The settings storage as the main window has it once shown: set up by its
// description, its file named, section "CONFIG" the default.
#include <memory>
#include <string>

#include "app/MainIniFile.h"
#include "storage/AppIniStorage.h"

namespace ovg::test {

inline std::unique_ptr<TAppIniFileStorage> OpenMainSettings(const std::string& file) {
  auto storage = std::make_unique<TAppIniFileStorage>();
  storage->BeginLoading();
  ConfigureMainIniFile(*storage);
  storage->Loaded();
  storage->SetFileName(file);
  storage->SetDefaultSection(kSettingsSection);
  return storage;
}

}  // namespace ovg::test
