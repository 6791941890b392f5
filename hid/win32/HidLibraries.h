#pragma once
// The HID and setup libraries, bound at run time.
//
// Both are loaded from the system directory only, never through the default
// search path, so a library of the same name beside the executable or in the
// current directory is never picked up. Every entry point of a table is
// looked up in one place; a missing library or entry point leaves the table
// unbound and shows nothing.
#include <windows.h>

extern "C" {
#include <cfgmgr32.h>
#include <hidsdi.h>
#include <setupapi.h>
}

namespace ovg::win32 {

struct SetupApiTable {
  decltype(&SetupDiGetClassDevsA) GetClassDevsA = nullptr;
  decltype(&SetupDiEnumDeviceInterfaces) EnumDeviceInterfaces = nullptr;
  decltype(&SetupDiGetDeviceInterfaceDetailA) GetDeviceInterfaceDetailA = nullptr;
  decltype(&SetupDiDestroyDeviceInfoList) DestroyDeviceInfoList = nullptr;
  // Where a device is plugged in. Optional: a library without them binds all
  // the same, and no gauge's port is known.
  decltype(&CM_Get_Parent) GetParent = nullptr;
  decltype(&CM_Get_DevNode_Registry_PropertyA) GetDevNodeRegistryPropertyA = nullptr;
};

struct HidTable {
  decltype(&HidD_GetHidGuid) GetHidGuid = nullptr;
  decltype(&HidD_GetAttributes) GetAttributes = nullptr;
  decltype(&HidD_GetFeature) GetFeature = nullptr;
  decltype(&HidD_SetFeature) SetFeature = nullptr;
  decltype(&HidD_GetSerialNumberString) GetSerialNumberString = nullptr;
  decltype(&HidD_GetIndexedString) GetIndexedString = nullptr;
  decltype(&HidD_GetPreparsedData) GetPreparsedData = nullptr;
  decltype(&HidD_FreePreparsedData) FreePreparsedData = nullptr;
  decltype(&HidP_GetCaps) GetCaps = nullptr;
};

// Reference counted: the first call loads the library, later calls count.
bool BindSetupLibrary();
// Count minus one; at zero the library is unloaded and the table cleared.
void ReleaseSetupLibrary();
// Not counted: loads the library unless loaded.
bool BindHidLibrary();
void ReleaseHidLibrary();
bool HidLibraryBound();

const SetupApiTable& SetupApi();
const HidTable& Hid();
// The loaded modules (null when unbound), for checking where they came from.
HMODULE SetupLibraryModule();
HMODULE HidLibraryModule();

// Loads a library from the system directory with error dialogs suppressed.
HMODULE LoadSystemLibrary(const char* name);

}  // namespace ovg::win32
