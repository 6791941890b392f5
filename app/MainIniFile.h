#pragma once
// The main window's settings storage: its file, its section and the
// properties the window's description gives the storage component.
#include "storage/AppIniStorage.h"

namespace ovg {

// Beside the executable.
constexpr const char* kSettingsFileName = "OVGauge_Up.ini";
constexpr const char* kSettingsSection = "CONFIG";

// True/false texts "TRUE, YES, Y" and "FALSE, NO, N", AutoFlush and
// AutoReload on, custom location.
void ConfigureMainIniFile(TAppIniFileStorage& iniFile);

}  // namespace ovg
