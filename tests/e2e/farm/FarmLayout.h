#pragma once
// Where the device farm keeps its files. The farm is a folder shared by the
// test driver and the stand-in HID and setup libraries inside the program:
//
//   devices\<instance>.gauge   one per plugged device: a gauge description
//                              (sim/GaugeDescription.h); deleting it
//                              unplugs the device
//   nodes\<instance>.hid       the path the program opens for the device;
//                              never deleted, so an open handle stays valid
//   state\<serial>.info/.log/.bios/.flash
//                              what each simulated gauge holds and saw
//   state\<serial>.stall       there while a report of the gauge is held
//                              back by a stall or withhold line
//
// In a gauge file, what the gauge holds (its state, versions) applies once,
// when the stand-in first meets the serial number (OVG-SIM-0001 when the file
// names none); the faults and delays are armed afresh each time the file is
// written. Without a restart line the gauge stays on the bus after an
// update; with one it leaves and comes back as device number + 100.
//
// The folder comes from the environment variable OVGSIM_FARM, C:\ovgsim by
// default.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/win32/HeldByOthers.h"

namespace ovg::e2e {

inline std::string FarmRoot() {
  char buffer[MAX_PATH];
  const DWORD n = GetEnvironmentVariableA("OVGSIM_FARM", buffer, sizeof buffer);
  std::string root = (n > 0 && n < sizeof buffer) ? std::string(buffer, n) : std::string("C:\\ovgsim");
  while (!root.empty() && (root.back() == '\\' || root.back() == '/')) root.pop_back();
  return root;
}

inline std::string GaugeFilePath(const std::string& root, unsigned instance) {
  return root + "\\devices\\" + std::to_string(instance) + ".gauge";
}
inline std::string NodePath(const std::string& root, unsigned instance) {
  return root + "\\nodes\\" + std::to_string(instance) + ".hid";
}
inline std::string StatePath(const std::string& root, const std::string& serial, const char* extension) {
  return root + "\\state\\" + serial + "." + extension;
}

// The instance number of "<digits>.<ext>" (a bare file name); 0 if it is not one.
inline unsigned InstanceOfFileName(const std::string& name, const char* extension) {
  const std::string suffix = std::string(".") + extension;
  if (name.size() <= suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) return 0;
  const std::string digits = name.substr(0, name.size() - suffix.size());
  if (digits.empty() || digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), [](char c) {
        return c >= '0' && c <= '9';
      })) {
    return 0;
  }
  return static_cast<unsigned>(std::strtoul(digits.c_str(), nullptr, 10));
}

// The plugged devices, by instance number in ascending order.
inline std::vector<unsigned> PluggedInstances(const std::string& root) {
  std::vector<unsigned> instances;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((root + "\\devices\\*.gauge").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return instances;
  do {
    if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
    if (unsigned instance = InstanceOfFileName(found.cFileName, "gauge")) instances.push_back(instance);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  std::sort(instances.begin(), instances.end());
  return instances;
}

inline void EnsureFarmFolders(const std::string& root) {
  CreateDirectoryA(root.c_str(), nullptr);
  CreateDirectoryA((root + "\\devices").c_str(), nullptr);
  CreateDirectoryA((root + "\\nodes").c_str(), nullptr);
  CreateDirectoryA((root + "\\state").c_str(), nullptr);
}

// The temporary name under which this process writes the new contents of
// path; it stays there while the replacement waits for a reader.
inline std::string PendingWritePath(const std::string& path) {
  return path + ".tmp" + std::to_string(GetCurrentProcessId());
}

// Writes a whole file through a temporary name, so a reader in another
// process never sees half of it. The other side polls these files (the test
// a gauge's state, the stand-in the gauge files), and a file cannot be
// replaced while it is open: the replacement waits for such a reader, for
// longer than a program's own files do, as a test process beside a loaded
// machine may be put aside for a while with the file open.
inline bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size) {
  constexpr DWORD kReaderMs = 20000;
  const std::string temp = PendingWritePath(path);
  HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok = WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
  CloseHandle(file);
  if (!ok || !win32::RetryWhileHeldByOthers(
                 [&] { return MoveFileExA(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) != 0; }, true,
                 kReaderMs)) {
    DeleteFileA(temp.c_str());
    return false;
  }
  return true;
}

inline bool ReadWholeFile(const std::string& path, std::string& out) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  LARGE_INTEGER size{};
  GetFileSizeEx(file, &size);
  out.assign(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD got = 0;
  const bool ok = out.empty() || (ReadFile(file, out.data(), static_cast<DWORD>(out.size()), &got, nullptr) &&
                                  got == out.size());
  CloseHandle(file);
  return ok;
}

}  // namespace ovg::e2e
