// Stand-in for the platform's setup library: the present interfaces of the
// HID class are the devices of the farm folder, one per devices\N.gauge
// file, with device-instance number N and path nodes\N.hid. Every other
// device class is empty. Record sizes are checked the way the platform's
// library checks them, so a caller that passes a wrong size fails here too.
//
// The device tree above a HID node N is its USB device, node N + kUsbNode,
// and nothing more. As on the platform, the HID node has no location of its
// own; the USB device's location paths come from the port its description
// gives ("port 1-1.3" is PCIROOT(0)#PCI(1)#USBROOT(0)#USB(1)#USB(3)), and a
// gauge described without a port has none.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "farm/FarmLayout.h"
#include "sim/GaugeDescription.h"

namespace {

using ovg::e2e::FarmRoot;

// The platform's records, in the 64-bit layout.
struct InterfaceData {
  // The caller sets cbSize to sizeof(InterfaceData), 32; any other value is refused with
  // ERROR_INVALID_PARAMETER.
  DWORD cbSize;
  GUID InterfaceClassGuid;
  DWORD Flags;
  // Set at enumeration to the entry's index in the set plus one. 0 means no entry, so a record
  // this library never filled is refused.
  ULONG_PTR Reserved;
};
struct DevInfoData {
  DWORD cbSize;
  GUID ClassGuid;
  // The gauge's instance number N. Its USB parent is N + kUsbNode.
  DWORD DevInst;
  // Holds the entry index plus one, as in InterfaceData, so a filled record can go straight to the
  // property call.
  ULONG_PTR Reserved;
};
struct DetailDataA {
  DWORD cbSize;
  // DevicePath is open-ended. The path runs past the struct, and cbSize must be 8, the struct
  // size, whatever the buffer size is.
  CHAR DevicePath[1];
};
struct DetailDataW {
  DWORD cbSize;
  WCHAR DevicePath[1];
};
// These sizes hold only where ULONG_PTR is 8 bytes. A 32-bit build stops here.
static_assert(sizeof(InterfaceData) == 32 && sizeof(DevInfoData) == 32);
static_assert(sizeof(DetailDataA) == 8 && sizeof(DetailDataW) == 8);

constexpr GUID kHidGuid = {0x4D1E55B2, 0xF16F, 0x11CF, {0x88, 0xCB, 0x00, 0x11, 0x11, 0x00, 0x00, 0x30}};
constexpr DWORD kDigcfPresent = 0x02;
constexpr DWORD kDigcfAllClasses = 0x04;
constexpr DWORD kDigcfDeviceInterface = 0x10;
constexpr DWORD kSpintActive = 0x01;
constexpr DWORD kSpdrpDeviceDesc = 0x00;
constexpr DWORD kSpdrpHardwareId = 0x01;
constexpr DWORD kSpdrpMfg = 0x0B;
// Marks a live DeviceSet. SetOf refuses any handle without it, and destroying a set zeroes it
// before the delete.
constexpr std::uint32_t kSetMagic = 0x5E7D1CE5;
// Node numbers below this are HID nodes; those at or above it are USB nodes. For example, instance
// 3's parent is 0x10003, so instances must stay below 0x10000.
constexpr DWORD kUsbNode = 0x10000;
constexpr DWORD kCmDrpLocationPaths = 0x24;
constexpr DWORD kCrSuccess = 0x00;
constexpr DWORD kCrInvalidPointer = 0x03;
constexpr DWORD kCrNoSuchDevnode = 0x0D;
constexpr DWORD kCrBufferSmall = 0x1A;
constexpr DWORD kCrNoSuchValue = 0x25;

// One present HID interface: the gauge's instance number and the node file path handed out as its
// device path.
struct Entry {
  unsigned instance;
  std::string path;
};

struct DeviceSet {
  std::uint32_t magic = kSetMagic;
  std::vector<Entry> entries;
};

// The null and INVALID_HANDLE_VALUE tests come first, so that the magic field is read only through
// a non-null pointer.
DeviceSet* SetOf(HANDLE handle) {
  auto* set = static_cast<DeviceSet*>(handle);
  if (set == nullptr || handle == INVALID_HANDLE_VALUE || set->magic != kSetMagic) return nullptr;
  return set;
}

// Only a HID-class query without the all-classes flag gets entries. Any other query still gets a
// valid, empty set, on which enumeration reports ERROR_NO_MORE_ITEMS at once.
HANDLE NewSet(const GUID* guid, DWORD flags) {
  auto* set = new (std::nothrow) DeviceSet;
  if (set == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  const bool hid = (flags & kDigcfAllClasses) == 0 && guid != nullptr && IsEqualGUID(*guid, kHidGuid);
  if (hid) {
    const std::string root = FarmRoot();
    ovg::e2e::EnsureFarmFolders(root);
    for (unsigned instance : ovg::e2e::PluggedInstances(root)) {
      // Each plugged instance found in the farm folder at this moment becomes one entry, in the
      // order PluggedInstances returns.
      const std::string node = ovg::e2e::NodePath(root, instance);
      // The node file is what the program opens; it outlives unplugging.
      HANDLE file = CreateFileA(node.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
      // If the node file cannot be created, the entry is added anyway. Opening the path will then
      // fail in the caller.
      if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
      set->entries.push_back({instance, node});
    }
  }
  // Cleared on success, so a caller that reads the last error sees 0 rather than a leftover code.
  SetLastError(ERROR_SUCCESS);
  return set;
}

// Maps a 1-based Reserved value to its entry. With 2 entries, 2 gives entries[1], while 0 and 3
// give null.
const Entry* EntryOf(DeviceSet* set, ULONG_PTR reserved) {
  if (set == nullptr || reserved == 0 || reserved > set->entries.size()) return nullptr;
  return &set->entries[reserved - 1];
}

// A null record counts as success with nothing written. A wrong cbSize returns false and leaves
// the record untouched.
bool FillDevInfo(DevInfoData* data, const Entry& entry, std::size_t index) {
  if (data == nullptr) return true;
  if (data->cbSize != sizeof(DevInfoData)) return false;
  data->ClassGuid = kHidGuid;
  data->DevInst = entry.instance;
  data->Reserved = index + 1;
  return true;
}

// The A and W detail calls differ only in the character type of the path.
template <typename Detail, typename Char>
BOOL InterfaceDetail(HANDLE handle, InterfaceData* iface, Detail* detail, DWORD detailSize, DWORD* requiredSize,
                     DevInfoData* devInfo) {
  // The checks run in order: handle, interface record, entry, then buffer sizes. The first failure
  // sets the error that the caller sees.
  DeviceSet* set = SetOf(handle);
  if (set == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (iface == nullptr || iface->cbSize != sizeof(InterfaceData)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const Entry* entry = EntryOf(set, iface->Reserved);
  if (entry == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A null detail with size 0 is the size query. A given detail must carry cbSize 8, not its
  // buffer size.
  if ((detail == nullptr && detailSize != 0) || (detail != nullptr && detail->cbSize != sizeof(Detail)) ||
      (devInfo != nullptr && devInfo->cbSize != sizeof(DevInfoData))) {
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  // The size covers the cbSize field, the path and its NUL. For a 10-character path this is 4 + 11
  // = 15 bytes for A and 4 + 22 = 26 for W.
  const DWORD needed = static_cast<DWORD>(offsetof(Detail, DevicePath) + (entry->path.size() + 1) * sizeof(Char));
  // The required size and devInfo are written before the buffer check, so the size query also
  // returns the device record.
  if (requiredSize != nullptr) *requiredSize = needed;
  FillDevInfo(devInfo, *entry, iface->Reserved - 1);
  if (detail == nullptr || detailSize < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  for (std::size_t i = 0; i < entry->path.size(); ++i) {
    // Each byte is widened on its own through unsigned char. For W, bytes above 0x7F become U+0080
    // to U+00FF; no code page is applied.
    detail->DevicePath[i] = static_cast<Char>(static_cast<unsigned char>(entry->path[i]));
  }
  detail->DevicePath[entry->path.size()] = 0;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Every device gets the same three values. The device record is only checked against the set.
template <typename Char>
BOOL RegistryProperty(HANDLE handle, DevInfoData* devInfo, DWORD property, DWORD* type, BYTE* buffer, DWORD size,
                      DWORD* required) {
  DeviceSet* set = SetOf(handle);
  if (set == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Unlike the detail call, a null devInfo here is an error.
  if (devInfo == nullptr || devInfo->cbSize != sizeof(DevInfoData) || EntryOf(set, devInfo->Reserved) == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string value;
  DWORD valueType = REG_SZ;
  switch (property) {
    case kSpdrpDeviceDesc: value = std::string("HID device") + '\0'; break;
    case kSpdrpMfg: value = std::string("(Standard system devices)") + '\0'; break;
    case kSpdrpHardwareId:
      value = std::string("HID\\VID_16C0&PID_2AA6") + '\0' + '\0';
      valueType = REG_MULTI_SZ;
      break;
    // An unknown property fails before type or required is written.
    default: SetLastError(ERROR_INVALID_DATA); return FALSE;
  }
  // The size counts the embedded NULs. "HID device" plus NUL is 11 bytes for A and 22 for W, and
  // the hardware ID list ends with two NULs.
  const DWORD needed = static_cast<DWORD>(value.size() * sizeof(Char));
  if (type != nullptr) *type = valueType;
  if (required != nullptr) *required = needed;
  if (buffer == nullptr || size < needed) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* out = reinterpret_cast<Char*>(buffer);
  for (std::size_t i = 0; i < value.size(); ++i) out[i] = static_cast<Char>(value[i]);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Rescans the farm folder on each call, so an unplug shows at once, whatever sets are open.
bool Plugged(DWORD instance) {
  const auto plugged = ovg::e2e::PluggedInstances(FarmRoot());
  return std::find(plugged.begin(), plugged.end(), instance) != plugged.end();
}

// "1-1.3" -> "PCIROOT(0)#PCI(1)#USBROOT(0)#USB(1)#USB(3)", with the NULs
// that end the list. Empty for a gauge without a port (or whose file cannot
// be read now).
std::string LocationPaths(DWORD instance) {
  std::string text;
  if (!ovg::e2e::ReadWholeFile(ovg::e2e::GaugeFilePath(FarmRoot(), instance), text)) return {};
  std::string port;
  try {
    port = ovg::ParseGaugeDescription(text).port;
  } catch (const ovg::GaugeDescriptionError&) {
    return {};
  }
  const auto dash = port.find('-');
  // Without a dash there is no bus part, so there are no location paths.
  if (dash == std::string::npos) return {};
  std::string path = "PCIROOT(0)";
  // Each dot-separated part before the dash becomes one PCI step. For "1-1.3" the dash is at 1,
  // giving the single step PCI(1).
  for (std::size_t start = 0; start < dash;) {
    const auto dot = std::min(port.find('.', start), dash);
    path += "#PCI(" + port.substr(start, dot - start) + ")";
    start = dot + 1;
  }
  path += "#USBROOT(0)";
  // The test is <= so the part after the last dot is taken too. For "1-1.3", start 2 gives USB(1),
  // start 4 gives USB(3), and start 6 ends the loop.
  for (std::size_t start = dash + 1; start <= port.size();) {
    const auto dot = std::min(port.find('.', start), port.size());
    path += "#USB(" + port.substr(start, dot - start) + ")";
    start = dot + 1;
  }
  // Two NULs end the multi-string, as REG_MULTI_SZ requires.
  return path + '\0' + '\0';
}

}  // namespace

extern "C" {

__declspec(dllexport) DWORD WINAPI CM_Get_Parent(DWORD* parent, DWORD node, ULONG) {
  if (parent == nullptr) return kCrInvalidPointer;
  // USB nodes and unplugged instances both give CR_NO_SUCH_DEVNODE, so the tree above a gauge
  // stops at its USB device.
  if (node >= kUsbNode || !Plugged(node)) return kCrNoSuchDevnode;
  *parent = node + kUsbNode;
  return kCrSuccess;
}

__declspec(dllexport) DWORD WINAPI CM_Get_DevNode_Registry_PropertyA(DWORD node, ULONG property, ULONG* type,
                                                                     void* buffer, ULONG* length, ULONG) {
  if (length == nullptr) return kCrInvalidPointer;
  // Both node kinds map back to the instance, so that unplugging removes the USB node too.
  const DWORD instance = node >= kUsbNode ? node - kUsbNode : node;
  if (!Plugged(instance)) return kCrNoSuchDevnode;
  // A plugged HID node has no value of any kind. A USB node has only location paths.
  if (node < kUsbNode || property != kCmDrpLocationPaths) return kCrNoSuchValue;
  const std::string paths = LocationPaths(instance);
  if (paths.empty()) return kCrNoSuchValue;
  // A byte count. For "1-1.3" it is 42 characters plus two NULs, 44 bytes.
  const auto needed = static_cast<ULONG>(paths.size());
  if (type != nullptr) *type = REG_MULTI_SZ;
  // length is in and out: on a short or missing buffer it receives the size needed.
  if (buffer == nullptr || *length < needed) {
    *length = needed;
    return kCrBufferSmall;
  }
  std::memcpy(buffer, paths.data(), needed);
  *length = needed;
  return kCrSuccess;
}

// All four variants ignore the enumerator, window and machine. Only the class GUID and flags shape
// the set.
__declspec(dllexport) HANDLE WINAPI SetupDiGetClassDevsA(const GUID* guid, const char*, HWND, DWORD flags) {
  return NewSet(guid, flags);
}
__declspec(dllexport) HANDLE WINAPI SetupDiGetClassDevsW(const GUID* guid, const wchar_t*, HWND, DWORD flags) {
  return NewSet(guid, flags);
}
__declspec(dllexport) HANDLE WINAPI SetupDiGetClassDevsExA(const GUID* guid, const char*, HWND, DWORD flags, HANDLE,
                                                           const char*, void*) {
  return NewSet(guid, flags);
}
__declspec(dllexport) HANDLE WINAPI SetupDiGetClassDevsExW(const GUID* guid, const wchar_t*, HWND, DWORD flags,
                                                           HANDLE, const wchar_t*, void*) {
  return NewSet(guid, flags);
}

// Success leaves the last error as it was.
__declspec(dllexport) BOOL WINAPI SetupDiDestroyDeviceInfoList(HANDLE handle) {
  DeviceSet* set = SetOf(handle);
  if (set == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Zeroed so that SetOf stops matching this handle.
  set->magic = 0;
  delete set;
  return TRUE;
}

// devInfo's cbSize is not checked here; only its Reserved value is used, as a filter.
__declspec(dllexport) BOOL WINAPI SetupDiEnumDeviceInterfaces(HANDLE handle, DevInfoData* devInfo, const GUID* guid,
                                                              DWORD index, InterfaceData* iface) {
  DeviceSet* set = SetOf(handle);
  if (set == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (iface == nullptr || iface->cbSize != sizeof(InterfaceData) || guid == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // With a device given, only that device's interfaces count.
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < set->entries.size(); ++i) {
    if (devInfo != nullptr && devInfo->Reserved != i + 1) continue;
    // Only a HID GUID yields candidates. Any other GUID ends enumeration at index 0.
    if (IsEqualGUID(*guid, kHidGuid)) candidates.push_back(i);
  }
  if (index >= candidates.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  iface->InterfaceClassGuid = kHidGuid;
  iface->Flags = kSpintActive;
  // The 1-based entry index, which the detail call resolves through EntryOf. With devInfo Reserved
  // 2, index 0 gives 2 and index 1 is ERROR_NO_MORE_ITEMS.
  iface->Reserved = candidates[index] + 1;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Lists every entry of the set. Callers raise the index until ERROR_NO_MORE_ITEMS.
__declspec(dllexport) BOOL WINAPI SetupDiEnumDeviceInfo(HANDLE handle, DWORD index, DevInfoData* devInfo) {
  DeviceSet* set = SetOf(handle);
  if (set == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (devInfo == nullptr || devInfo->cbSize != sizeof(DevInfoData)) {
    // A wrong cbSize is reported as ERROR_INVALID_USER_BUFFER here, but as ERROR_INVALID_PARAMETER
    // by SetupDiEnumDeviceInterfaces.
    SetLastError(ERROR_INVALID_USER_BUFFER);
    return FALSE;
  }
  if (index >= set->entries.size()) {
    SetLastError(ERROR_NO_MORE_ITEMS);
    return FALSE;
  }
  FillDevInfo(devInfo, set->entries[index], index);
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

__declspec(dllexport) BOOL WINAPI SetupDiGetDeviceInterfaceDetailA(HANDLE handle, InterfaceData* iface,
                                                                   DetailDataA* detail, DWORD size, DWORD* required,
                                                                   DevInfoData* devInfo) {
  // The template checks the caller's cbSize against sizeof(DetailDataA).
  return InterfaceDetail<DetailDataA, char>(handle, iface, detail, size, required, devInfo);
}
__declspec(dllexport) BOOL WINAPI SetupDiGetDeviceInterfaceDetailW(HANDLE handle, InterfaceData* iface,
                                                                   DetailDataW* detail, DWORD size, DWORD* required,
                                                                   DevInfoData* devInfo) {
  // The same steps with wchar_t, so the required size counts 2 bytes per character.
  return InterfaceDetail<DetailDataW, wchar_t>(handle, iface, detail, size, required, devInfo);
}

__declspec(dllexport) BOOL WINAPI SetupDiGetDeviceRegistryPropertyA(HANDLE handle, DevInfoData* devInfo,
                                                                    DWORD property, DWORD* type, BYTE* buffer,
                                                                    DWORD size, DWORD* required) {
  // The values are written as single-byte characters.
  return RegistryProperty<char>(handle, devInfo, property, type, buffer, size, required);
}
__declspec(dllexport) BOOL WINAPI SetupDiGetDeviceRegistryPropertyW(HANDLE handle, DevInfoData* devInfo,
                                                                    DWORD property, DWORD* type, BYTE* buffer,
                                                                    DWORD size, DWORD* required) {
  // The same values with each character widened to wchar_t, doubling every size.
  return RegistryProperty<wchar_t>(handle, devInfo, property, type, buffer, size, required);
}

}  // extern "C"
