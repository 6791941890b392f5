// File services on Windows.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "base/win32/HeldByOthers.h"
#include "base/win32/SystemErrorText.h"
#include "storage/FileAccess.h"
#include "storage/StorageErrors.h"
#include "storage/TempFile.h"

namespace ovg::files {

namespace {

using win32::RetryWhileHeldByOthers;

std::string ErrorText(DWORD error) { return win32::SystemErrorText(error); }

class HandleCloser {
 public:
  explicit HandleCloser(HANDLE handle) : handle_(handle) {}
  ~HandleCloser() { CloseHandle(handle_); }
  HandleCloser(const HandleCloser&) = delete;
  HandleCloser& operator=(const HandleCloser&) = delete;

 private:
  HANDLE handle_;
};

}  // namespace

// Parents first, with the system's own calls: the standard library's
// file-system support would bring its locale and stream machinery into the
// program, several times the size of everything else.
void ForceDirectories(const std::string& dir) {
  std::string path = dir;
  while (!path.empty() && IsPathDelimiter(path.back())) path.pop_back();
  if (path.empty()) throw EFileUtilsError("Unable to create directory");
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return;
    throw EFileUtilsError("Unable to create directory");
  }
  const std::string parent = ExtractFileDir(path);
  if (!parent.empty() && parent.size() < path.size()) ForceDirectories(parent);
  if (!CreateDirectoryA(path.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
    throw EFileUtilsError("Unable to create directory");
  }
}

std::int32_t FileAge(const std::string& path) {
  if (path.empty()) return -1;
  WIN32_FIND_DATAA data{};
  const HANDLE find = FindFirstFileA(path.c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return -1;
  FindClose(find);
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return -1;
  FILETIME local{};
  WORD date = 0;
  WORD time = 0;
  if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &date, &time)) {
    return -1;
  }
  return static_cast<std::int32_t>((static_cast<std::uint32_t>(date) << 16) | time);
}

bool PathExists(const std::string& path) {
  return !path.empty() && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool IsReadOnlyFile(const std::string& path) {
  if (path.empty()) return false;
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

std::string ReadWholeFile(const std::string& path) {
  // Others may read the file meanwhile, but not change it under us.
  HANDLE file = INVALID_HANDLE_VALUE;
  const bool opened = RetryWhileHeldByOthers(
      [&] {
        file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        return file != INVALID_HANDLE_VALUE;
      },
      false);
  if (!opened) throw EFOpenError(OpenErrorText(path, ErrorText(GetLastError())));
  HandleCloser closer(file);
  std::string content;
  char buffer[4096];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file, buffer, sizeof buffer, &n, nullptr)) {
      throw EFOpenError(OpenErrorText(path, ErrorText(GetLastError())));
    }
    if (n == 0) break;
    content.append(buffer, n);
  }
  return content;
}

// The file's full path names a mutex of the user's session.
bool IsPathDelimiter(char c) { return c == '\\' || c == '/'; }

char PathDelimiter() { return '\\'; }

// A drive ("C:", "C:\") or a leading delimiter ("\x", "\\server\share\x").
std::size_t RootLength(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && IsPathDelimiter(path[2]) ? 3 : 2;
  return !path.empty() && IsPathDelimiter(path[0]) ? 1 : 0;
}

bool IsAbsolutePath(const std::string& path) {
  if (path.size() >= 2 && IsPathDelimiter(path[0]) && IsPathDelimiter(path[1])) return true;
  return path.size() >= 3 && path[1] == ':' && IsPathDelimiter(path[2]);
}

ipc::LockTarget SettingsLockTarget(const std::string& path) { return {path, "settings", ipc::LockScope::Session}; }

std::string ExeDirectory() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD n = GetModuleFileNameA(nullptr, buffer, MAX_PATH);
  return WithTrailingDelimiter(ExtractFileDir(std::string(buffer, n)));
}

std::string TempDirectory() {
  char buffer[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathA(MAX_PATH, buffer);
  return WithTrailingDelimiter(std::string(buffer, n));
}

std::string SystemDirectory() {
  char buffer[MAX_PATH + 1] = {};
  const UINT n = GetWindowsDirectoryA(buffer, MAX_PATH);
  return WithTrailingDelimiter(std::string(buffer, n));
}

std::string UserDataDirectory() {
  const char* appData = std::getenv("APPDATA");
  return appData != nullptr && appData[0] != '\0' ? WithTrailingDelimiter(appData) : TempDirectory();
}

namespace detail {

namespace {

// Temporary files are named after their target: "<target>.~<process>-<n>".
std::string TempPattern(const std::string& target) { return target + ".~*"; }

// Removes the temporary files of writes to target that were cut short: a
// process ended between creating its temporary file and renaming it leaves
// the file behind, and each such end would add one. A writer keeps its file
// open without sharing until it ends, however it ends, so only a file that
// no running writer holds can be deleted.
void RemoveAbandonedTempFiles(const std::string& target) {
  const std::string dir = ExtractFileDir(target);
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA(TempPattern(target).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) continue;
    const std::string path = dir.empty() ? std::string(found.cFileName) : WithTrailingDelimiter(dir) + found.cFileName;
    DeleteFileA(path.c_str());
  } while (FindNextFileA(search, &found));
  FindClose(search);
}

}  // namespace

TempFile::TempFile(const std::string& target) : target_(target) {
  RemoveAbandonedTempFiles(target);
  static LONG counter = 0;
  for (int attempt = 0;; ++attempt) {
    char suffix[40];
    std::snprintf(suffix, sizeof suffix, ".~%lx-%lx", GetCurrentProcessId(),
                  static_cast<unsigned long>(InterlockedIncrement(&counter)));
    const std::string name = target + suffix;
    // Created and opened in one step, without sharing, so that no other
    // writer's clean-up can delete it while it is in use.
    const HANDLE file = CreateFileA(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      path_ = name;
      handle_ = reinterpret_cast<std::intptr_t>(file);
      return;
    }
    const DWORD error = GetLastError();
    if (error != ERROR_FILE_EXISTS || attempt >= 100) throw EFCreateError(CreateErrorText(target, ErrorText(error)));
  }
}

TempFile::~TempFile() {
  Close();
  if (!committed_ && !path_.empty()) DeleteFileA(path_.c_str());
}

void TempFile::Close() noexcept {
  if (handle_ != -1) {
    CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
  }
}

void TempFile::Write(const char* data, std::size_t size) {
  const auto file = reinterpret_cast<HANDLE>(handle_);
  while (size > 0) {
    const DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(file, data, chunk, &written, nullptr)) {
      throw EFCreateError(CreateErrorText(target_, ErrorText(GetLastError())));
    }
    data += written;
    size -= written;
  }
}

void TempFile::Commit() {
  const auto file = reinterpret_cast<HANDLE>(handle_);
  if (!FlushFileBuffers(file)) throw EFCreateError(CreateErrorText(target_, ErrorText(GetLastError())));
  Close();
  // A reader of the old file (another instance, a scanner) keeps it from
  // being replaced while it has it open: wait for it as for a sharer.
  const bool replaced = RetryWhileHeldByOthers(
      [&] {
        return MoveFileExA(path_.c_str(), target_.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      },
      true);
  if (!replaced) {
    throw EFCreateError(CreateErrorText(target_, ErrorText(GetLastError())));
  }
  committed_ = true;
}

}  // namespace detail

}  // namespace ovg::files
