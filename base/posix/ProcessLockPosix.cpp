// The lock between programs on POSIX systems: flock on a descriptor of its
// own. The lock belongs to that open file description, so it conflicts with
// every other one, in this process too, and the kernel drops it when the
// descriptor closes, at the latest when the process ends.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "base/ProcessLock.h"

namespace ovg::ipc {

ProcessLock ProcessLock::Take(const LockTarget& target, LockMode mode, int waitMs) {
  // Reading is enough for a lock (a folder opens so too); O_NONBLOCK keeps
  // the open of a device node from waiting.
  int fd = ::open(target.path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) fd = ::open(target.path.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0 && target.create) {
    // Another user's program opens it for reading only, which is all flock
    // needs: readable by all, whatever the umask.
    fd = ::open(target.path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd >= 0) ::fchmod(fd, 0644);
  }
  if (fd < 0) return {};
  const int operation = (mode == LockMode::Exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs > 0 ? waitMs : 0);
  while (::flock(fd, operation) != 0) {
    if (errno == EINTR) continue;
    const bool busy = errno == EWOULDBLOCK;
    if (!busy || std::chrono::steady_clock::now() >= deadline) {
      ::close(fd);
      return ProcessLock(busy ? Outcome::Busy : Outcome::Unavailable, -1);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return ProcessLock(Outcome::Held, fd);
}

void ProcessLock::Release() {
  // Don't retry close on EINTR: the descriptor is gone either way.
  if (handle_ != -1) ::close(static_cast<int>(handle_));
  handle_ = -1;
  if (outcome_ == Outcome::Held) outcome_ = Outcome::Unavailable;
}

}  // namespace ovg::ipc
