// The --log file on Windows: LockFileEx for the lock between programs, one
// WriteFile and FlushFileBuffers for each record.
#include "record/LogFile.h"

#include <windows.h>

#include <string>

#include "base/win32/SystemErrorText.h"

namespace ovg::record {
namespace {

HANDLE Handle(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

// The lock covers one byte far beyond any record, not the records: a
// byte-range lock on Windows also keeps other programs from reading the
// range, and a reader of the log must not be refused while a record is added.
constexpr DWORD kLockOffsetHigh = 0x7FFFFFFF;
constexpr DWORD kLockOffsetLow = 0xFFFFFFFE;

OVERLAPPED At(std::int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFF);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  return at;
}

bool SameFile(HANDLE a, HANDLE b) {
  BY_HANDLE_FILE_INFORMATION ia{}, ib{};
  return GetFileInformationByHandle(a, &ia) && GetFileInformationByHandle(b, &ib) &&
         ia.dwVolumeSerialNumber == ib.dwVolumeSerialNumber && ia.nFileIndexHigh == ib.nFileIndexHigh &&
         ia.nFileIndexLow == ib.nFileIndexLow;
}

}  // namespace

LogFile::LogFile(const std::string& path) : path_(path) {
  // Shared for deleting too: another ovgauge may set the file aside (rename
  // it) while this one holds it open.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error_ = win32::SystemErrorText(GetLastError());
    return;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
}

LogFile::~LogFile() {
  if (Opened()) CloseHandle(Handle(handle_));
}

bool LogFile::Opened() const { return handle_ != -1; }

bool LogFile::Lock() {
  OVERLAPPED at{};
  at.Offset = kLockOffsetLow;
  at.OffsetHigh = kLockOffsetHigh;
  if (!LockFileEx(Handle(handle_), LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at)) {
    error_ = win32::SystemErrorText(GetLastError());
    return false;
  }
  return true;
}

bool LogFile::StillAtPath() const {
  const HANDLE named = CreateFileA(path_.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) return false;
  const bool same = SameFile(Handle(handle_), named);
  CloseHandle(named);
  return same;
}

std::int64_t LogFile::Size() {
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(Handle(handle_), &size)) {
    error_ = win32::SystemErrorText(GetLastError());
    return -1;
  }
  return size.QuadPart;
}

std::string LogFile::Read(std::int64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  OVERLAPPED at = At(offset);
  DWORD n = 0;
  if (!ReadFile(Handle(handle_), bytes.data(), static_cast<DWORD>(count), &n, &at) && GetLastError() != ERROR_HANDLE_EOF) {
    error_ = win32::SystemErrorText(GetLastError());
    return {};
  }
  bytes.resize(n);
  return bytes;
}

bool LogFile::Append(std::string_view text, std::int64_t size) {
  // Under the lock the end stays where Size found it.
  OVERLAPPED at = At(size);
  DWORD n = 0;
  const BOOL wrote = WriteFile(Handle(handle_), text.data(), static_cast<DWORD>(text.size()), &n, &at);
  if (!wrote || n != text.size()) {
    // A write cut short without a failure is a full disk.
    error_ = win32::SystemErrorText(wrote ? ERROR_DISK_FULL : GetLastError());
    if (n > 0) {
      LARGE_INTEGER end{};
      end.QuadPart = size;
      if (!SetFilePointerEx(Handle(handle_), end, nullptr, FILE_BEGIN) || !SetEndOfFile(Handle(handle_))) {
        error_ += "; " + win32::SystemErrorText(GetLastError());
      }
    }
    return false;
  }
  if (!FlushFileBuffers(Handle(handle_))) {
    error_ = win32::SystemErrorText(GetLastError());
    return false;
  }
  return true;
}

// NTFS keeps a new file's name with its journal; there is no folder to sync.
bool LogFile::SyncFolder() { return true; }

std::string BenchName() {
  char name[256] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameExA(ComputerNameDnsHostname, name, &size)) return {};
  return std::string(name, size);
}

}  // namespace ovg::record
