#pragma once
// The few file-system services the settings storage needs. The portable
// storage calls only these; storage/posix and storage/win32 implement them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "base/ProcessLock.h"

namespace ovg::files {

// The file's last write as a DOS date-time in local time (2-second
// resolution), or -1 when no regular file is there or its time cannot be
// expressed as a DOS date-time.
std::int32_t FileAge(const std::string& path);

// True when something (file or folder) exists at the path.
bool PathExists(const std::string& path);

// True when the path names a file the user may not write: the read-only
// attribute on Windows; on POSIX systems a file without the owner's write
// permission bit, or one that access(W_OK) refuses.
bool IsReadOnlyFile(const std::string& path);

// Creates the folder and any missing parents. Throws EFileUtilsError.
void ForceDirectories(const std::string& dir);

// The whole content of a file, opened for reading while others may read
// but not write it. Throws EFOpenError with the system's message.
std::string ReadWholeFile(const std::string& path);

// Called before each chunk of a replacing write with the offset of the chunk;
// a hook that throws makes the write fail at that point. Tests use it to
// fail a write halfway through on a real file.
using WriteHook = std::function<void(std::size_t offset)>;

// Replaces the file's content in one step: the content goes to a new file in
// the same folder, is forced to disk, and then takes the old file's place.
// On any failure the old file stays as it was, the temporary file is
// removed, and EFCreateError is thrown.
void ReplaceFileContents(const std::string& path, std::string_view content, const WriteHook& hook = {});

// The settings file's lock across processes (a ProcessLock named after the
// file), held from construction to destruction. The program holds it for the
// whole of its close sequence, so that two instances closing at once write
// their settings one after the other and the file ends as one of them wrote
// it whole. It waits up to timeoutMs for another holder and then goes on
// without it (Held() false) rather than lose the settings. The system ends it
// with its process.
class SettingsCloseLock {
 public:
  SettingsCloseLock(const std::string& path, int timeoutMs);
  bool Held() const { return lock_.Held(); }

 private:
  ipc::ProcessLock lock_;
};

// What the settings lock of a file is named after on this system.
ipc::LockTarget SettingsLockTarget(const std::string& path);

// How long a close waits for another instance's close.
inline constexpr int kCloseLockTimeoutMs = 5000;

// Folders for the file locations other than a custom one, each ending with a
// path delimiter.
std::string ExeDirectory();
std::string TempDirectory();
std::string SystemDirectory();
std::string UserDataDirectory();

// The characters that separate folders in a file name on this system.
bool IsPathDelimiter(char c);
char PathDelimiter();
// How long the file name's root is, the part a folder name keeps whole: "/"
// on POSIX systems; "C:\", "C:" or a leading delimiter on Windows; 0 for a
// relative name.
std::size_t RootLength(const std::string& path);
bool IsAbsolutePath(const std::string& path);

// The folder part of a file name, without its final delimiter unless that
// belongs to the root ("/x" gives "/", "C:\x" gives "C:\"; "" if none).
std::string ExtractFileDir(const std::string& path);
// The name part of a file name, after the last delimiter or the root.
std::string ExtractFileName(const std::string& path);
// The folder with a path delimiter at its end ("" stays "").
std::string WithTrailingDelimiter(std::string dir);

}  // namespace ovg::files
