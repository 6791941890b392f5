/*
 * Gives the settings storage its boolean texts, automatic flush and reload, and a custom file
 * location.
 */
#include "app/MainIniFile.h"

namespace ovg {

void ConfigureMainIniFile(TAppIniFileStorage& iniFile) {
  iniFile.StorageOptions().SetBooleanStringTrueValues("TRUE, YES, Y");
  iniFile.StorageOptions().SetBooleanStringFalseValues("FALSE, NO, N");
  iniFile.SetAutoFlush(true);
  iniFile.SetAutoReload(true);
  iniFile.SetLocation(TFileLocation::flCustom);
}

}  // namespace ovg
