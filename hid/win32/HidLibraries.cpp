/*
 * Loads SetupApi.dll and HID.dll from the system directory at run time and resolves their entry
 * points into function-pointer tables kept in file-level state. Accessors hand out the tables and
 * module handles. Binding SetupApi is reference-counted: a failed BindSetupLibrary undoes its own
 * count, so only a successful bind needs a matching release. HID.dll is not counted, so a single
 * ReleaseHidLibrary frees it for every user. Each release resets its table to a value-initialized
 * one.
 */
#include "hid/win32/HidLibraries.h"

#include <string>

namespace ovg::win32 {

namespace {

HMODULE setupModule = nullptr;
int setupReferences = 0;
SetupApiTable setupTable;

HMODULE hidModule = nullptr;
HidTable hidTable;

// Looks an entry point up into a typed pointer; false when it is missing.
template <class Pointer>
bool Resolve(HMODULE module, const char* name, Pointer& pointer) {
  // GetProcAddress returns a FARPROC, which is cast through void* to the requested pointer type.
  pointer = reinterpret_cast<Pointer>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return pointer != nullptr;
}

bool ResolveSetupTable(HMODULE m, SetupApiTable& t) {
  // The two CM_ functions are optional: if either is missing, both are set to null and binding
  // still succeeds, so callers must check them. Only the four SetupDi functions are required.
  if (!Resolve(m, "CM_Get_Parent", t.GetParent) ||
      !Resolve(m, "CM_Get_DevNode_Registry_PropertyA", t.GetDevNodeRegistryPropertyA)) {
    t.GetParent = nullptr;
    t.GetDevNodeRegistryPropertyA = nullptr;
  }
  return Resolve(m, "SetupDiGetClassDevsA", t.GetClassDevsA) &&
         Resolve(m, "SetupDiEnumDeviceInterfaces", t.EnumDeviceInterfaces) &&
         Resolve(m, "SetupDiGetDeviceInterfaceDetailA", t.GetDeviceInterfaceDetailA) &&
         Resolve(m, "SetupDiDestroyDeviceInfoList", t.DestroyDeviceInfoList);
}

bool ResolveHidTable(HMODULE m, HidTable& t) {
  return Resolve(m, "HidD_GetHidGuid", t.GetHidGuid) && Resolve(m, "HidD_GetAttributes", t.GetAttributes) &&
         Resolve(m, "HidD_GetFeature", t.GetFeature) && Resolve(m, "HidD_SetFeature", t.SetFeature) &&
         Resolve(m, "HidD_GetSerialNumberString", t.GetSerialNumberString) &&
         Resolve(m, "HidD_GetIndexedString", t.GetIndexedString) &&
         Resolve(m, "HidD_GetPreparsedData", t.GetPreparsedData) &&
         Resolve(m, "HidD_FreePreparsedData", t.FreePreparsedData) && Resolve(m, "HidP_GetCaps", t.GetCaps);
}

}  // namespace

HMODULE LoadSystemLibrary(const char* name) {
  // Suppresses the system's error dialog boxes during the load; the previous mode is restored
  // afterwards.
  UINT previous = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  if (module == nullptr && GetLastError() == ERROR_INVALID_PARAMETER) {
    // Systems without the search flags: name the file in the system
    // directory by its full path instead.
    char directory[MAX_PATH];
    UINT length = GetSystemDirectoryA(directory, MAX_PATH);
    // A result of 0 means failure, and a result of MAX_PATH or more means the buffer was too
    // small. In both cases no fallback is tried and null is returned.
    if (length != 0 && length < MAX_PATH) {
      std::string path = std::string(directory, length) + "\\" + name;
      module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    }
  }
  SetErrorMode(previous);
  return module;
}

bool BindSetupLibrary() {
  // Post-increment means only the first caller, which sees 0, loads the module.
  if (setupReferences++ > 0) return true;
  setupModule = LoadSystemLibrary("SetupApi.dll");
  if (setupModule == nullptr || !ResolveSetupTable(setupModule, setupTable)) {
    ReleaseSetupLibrary();
    return false;
  }
  return true;
}

void ReleaseSetupLibrary() {
  if (--setupReferences > 0) return;
  // Keeps an unmatched release from driving the count below zero.
  setupReferences = 0;
  if (setupModule != nullptr) FreeLibrary(setupModule);
  setupModule = nullptr;
  setupTable = SetupApiTable();
}

bool BindHidLibrary() {
  if (hidModule != nullptr) return true;
  hidModule = LoadSystemLibrary("HID.dll");
  if (hidModule == nullptr || !ResolveHidTable(hidModule, hidTable)) {
    ReleaseHidLibrary();
    return false;
  }
  return true;
}

void ReleaseHidLibrary() {
  if (hidModule != nullptr) FreeLibrary(hidModule);
  hidModule = nullptr;
  hidTable = HidTable();
}

bool HidLibraryBound() { return hidModule != nullptr; }

const SetupApiTable& SetupApi() { return setupTable; }
const HidTable& Hid() { return hidTable; }
HMODULE SetupLibraryModule() { return setupModule; }
HMODULE HidLibraryModule() { return hidModule; }

}  // namespace ovg::win32
