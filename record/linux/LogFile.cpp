// The --log file on Linux: flock for the lock between programs, one write
// and fdatasync for each record.
#include "record/LogFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>

namespace ovg::record {
namespace {

int Fd(std::intptr_t handle) { return static_cast<int>(handle); }

}  // namespace

LogFile::LogFile(const std::string& path) : path_(path) {
  // A file size limit (ulimit -f, a unit's LimitFSIZE) must fail the write
  // with EFBIG, not end the program in the middle of a gauge's update.
  static const bool sizeSignalIgnored = std::signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
  (void)sizeSignalIgnored;
  handle_ = open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (handle_ < 0) error_ = std::strerror(errno);
}

LogFile::~LogFile() {
  // Don't retry close on EINTR: the descriptor is gone either way.
  if (handle_ >= 0) close(Fd(handle_));
}

bool LogFile::Opened() const { return handle_ >= 0; }

bool LogFile::Lock() {
  while (flock(Fd(handle_), LOCK_EX) != 0) {
    if (errno != EINTR) {
      error_ = std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool LogFile::StillAtPath() const {
  struct stat held {}, named {};
  return fstat(Fd(handle_), &held) == 0 && stat(path_.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

std::int64_t LogFile::Size() {
  struct stat st {};
  if (fstat(Fd(handle_), &st) != 0) {
    error_ = std::strerror(errno);
    return -1;
  }
  return st.st_size;
}

std::string LogFile::Read(std::int64_t offset, std::size_t count) {
  std::string bytes(count, '\0');
  ssize_t n;
  do {
    n = pread(Fd(handle_), bytes.data(), count, offset);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    error_ = std::strerror(errno);
    return {};
  }
  bytes.resize(static_cast<std::size_t>(n));
  return bytes;
}

bool LogFile::Append(std::string_view text, std::int64_t size) {
  // One write takes the whole record; the loop only finishes one that a
  // signal cut short. Under the lock no other ovgauge writes between.
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t n = write(Fd(handle_), text.data() + written, text.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    error_ = std::strerror(n < 0 ? errno : ENOSPC);
    if (written > 0 && ftruncate(Fd(handle_), size) != 0) error_ += std::string("; ") + std::strerror(errno);
    return false;
  }
  if (fdatasync(Fd(handle_)) != 0) {
    error_ = std::strerror(errno);
    return false;
  }
  return true;
}

bool LogFile::SyncFolder() {
  std::string folder = std::filesystem::path(path_).parent_path().string();
  if (folder.empty()) folder = ".";
  const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || fsync(fd) != 0) {
    error_ = std::strerror(errno);
    if (fd >= 0) close(fd);
    return false;
  }
  close(fd);
  return true;
}

std::string BenchName() {
  char name[256] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

}  // namespace ovg::record
