// File services on POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "storage/FileAccess.h"
#include "storage/StorageErrors.h"
#include "storage/TempFile.h"

namespace ovg::files {

namespace {

std::string ErrorText(int error) { return std::strerror(error); }

// The owner's write bit is what a user sees as "read-only"; access() adds
// the refusals that come from elsewhere (a read-only mount, ACLs). As root
// access() always allows writing, so the bit is tested first.
bool NotWritable(const struct stat& st, const std::string& path) {
  return (st.st_mode & S_IWUSR) == 0 || access(path.c_str(), W_OK) != 0;
}

}  // namespace

void ForceDirectories(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(dir), error);
  if (error || !std::filesystem::is_directory(std::filesystem::path(dir), error)) {
    throw EFileUtilsError("Unable to create directory");
  }
}

std::int32_t FileAge(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  std::tm local{};
  const std::time_t mtime = st.st_mtime;
  if (localtime_r(&mtime, &local) == nullptr) return -1;
  const int year = local.tm_year + 1900;
  if (year < 1980 || year > 2107) return -1;
  const auto date = static_cast<std::uint32_t>(((year - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  // DOS times count seconds in twos; a leap second counts as 58.
  const int seconds = local.tm_sec > 59 ? 59 : local.tm_sec;
  const auto time = static_cast<std::uint32_t>((local.tm_hour << 11) | (local.tm_min << 5) | (seconds / 2));
  return static_cast<std::int32_t>((date << 16) | time);
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0;
}

bool IsReadOnlyFile(const std::string& path) {
  struct stat st {};
  if (path.empty() || stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  return NotWritable(st, path);
}

std::string ReadWholeFile(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw EFOpenError(OpenErrorText(path, ErrorText(errno)));
  std::string content;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      close(fd);
      throw EFOpenError(OpenErrorText(path, ErrorText(error)));
    }
    content.append(buffer, static_cast<std::size_t>(n));
  }
  close(fd);
  return content;
}

// The file's folder: the settings file itself is replaced by every write,
// so a lock on it would not be met by the next writer.
ipc::LockTarget SettingsLockTarget(const std::string& path) {
  const std::string dir = ExtractFileDir(path);
  return {dir.empty() ? std::string(".") : dir, "settings", ipc::LockScope::Session};
}

bool IsPathDelimiter(char c) { return c == '/'; }

char PathDelimiter() { return '/'; }

std::size_t RootLength(const std::string& path) { return IsAbsolutePath(path) ? 1 : 0; }

bool IsAbsolutePath(const std::string& path) { return !path.empty() && path[0] == '/'; }

std::string ExeDirectory() {
  std::error_code error;
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "./";
  return exe.parent_path().string() + "/";
}

std::string TempDirectory() {
  std::error_code error;
  const auto dir = std::filesystem::temp_directory_path(error);
  return error ? std::string("/tmp/") : dir.string() + "/";
}

std::string SystemDirectory() { return "/etc/"; }

std::string UserDataDirectory() {
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config != nullptr && config[0] == '/') {
    return std::string(config) + "/";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::string(home) + "/.config/";
  }
  return TempDirectory();
}

namespace detail {

namespace {

constexpr char kTempSuffix[] = ".XXXXXX";

// Removes the temporary files of writes to target that were cut short: a
// process killed between creating its temporary file and renaming it
// leaves the file behind, and each such kill would add one. A writer holds
// a lock on its temporary file until it ends, however it ends, so a file
// whose lock can be taken belongs to no running writer.
void RemoveAbandonedTempFiles(const std::string& target) {
  std::string dir = ExtractFileDir(target);
  if (dir.empty()) dir = ".";
  const std::string prefix = ExtractFileName(target) + ".";
  const std::size_t length = prefix.size() + sizeof kTempSuffix - 2;
  DIR* listing = opendir(dir.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = readdir(listing)) {
    const std::string name = entry->d_name;
    if (name.size() != length || name.compare(0, prefix.size(), prefix) != 0) continue;
    const std::string path = dir + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0) unlink(path.c_str());
    close(fd);
  }
  closedir(listing);
}

}  // namespace

TempFile::TempFile(const std::string& target) : target_(target) {
  RemoveAbandonedTempFiles(target);
  std::vector<char> name(target.begin(), target.end());
  name.insert(name.end(), kTempSuffix, kTempSuffix + sizeof kTempSuffix);
  const int fd = mkstemp(name.data());
  if (fd < 0) throw EFCreateError(CreateErrorText(target, ErrorText(errno)));
  // Held until the file is closed, by Commit or by the end of the process.
  flock(fd, LOCK_EX);
  handle_ = fd;
  path_ = name.data();

  // mkstemp makes the file private (0600); the replaced file keeps the
  // permissions the settings file had, or the usual ones for a new file.
  struct stat st {};
  mode_t mode;
  if (stat(target.c_str(), &st) == 0) {
    mode = st.st_mode & 07777;
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
}

TempFile::~TempFile() {
  Close();
  if (!committed_ && !path_.empty()) unlink(path_.c_str());
}

void TempFile::Close() noexcept {
  if (handle_ >= 0) {
    close(static_cast<int>(handle_));
    handle_ = -1;
  }
}

void TempFile::Write(const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(static_cast<int>(handle_), data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw EFCreateError(CreateErrorText(target_, ErrorText(errno)));
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void TempFile::Commit() {
  if (fsync(static_cast<int>(handle_)) != 0) throw EFCreateError(CreateErrorText(target_, ErrorText(errno)));
  const int fd = static_cast<int>(handle_);
  handle_ = -1;
  if (close(fd) != 0) throw EFCreateError(CreateErrorText(target_, ErrorText(errno)));
  if (rename(path_.c_str(), target_.c_str()) != 0) {
    throw EFCreateError(CreateErrorText(target_, ErrorText(errno)));
  }
  committed_ = true;
  // Make the new directory entry itself durable; the content already is.
  std::string dir = ExtractFileDir(target_);
  if (dir.empty()) dir = ".";
  const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd >= 0) {
    fsync(dirFd);
    close(dirFd);
  }
}

}  // namespace detail

}  // namespace ovg::files
