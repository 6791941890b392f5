#pragma once
// The lock that keeps programs of the tool apart, one for every use: a
// gauge while a program exchanges reports with it, the settings file while a
// window writes it at its close. POSIX systems take flock on the file or
// folder the lock is named after; Windows takes a named mutex whose name
// carries a hash of that path. Either way the system releases it when the
// holding process ends, however it ends, so a killed program leaves no
// stale lock.
#include <cstdint>
#include <string>

namespace ovg::ipc {

// Windows has no shared form of the mutex: there every holder holds it
// alone, and a caller that wants to share waits a little instead.
enum class LockMode { Exclusive, Shared };

// Windows: the object namespace of the name. Session: the programs of the
// user's own session; Machine: every session (the service bench and the
// user at the desk).
enum class LockScope { Session, Machine };

struct LockTarget {
  // POSIX: the file or folder the lock is taken on. Windows: the path whose
  // hash names the lock; case and the kind of slash do not matter.
  std::string path;
  // Part of the Windows name, so that locks of different uses never meet.
  std::string use;
  LockScope scope = LockScope::Session;
  // POSIX: the file is made (readable by all) where it does not exist yet,
  // for a lock named after something that is no file of its own.
  bool create = false;
};

// The Windows object name of a lock: "Global\OVGauge_Up.gauge." or
// "Local\OVGauge_Up.settings." and sixteen hexadecimal digits of the path's
// hash. Programs of earlier versions use the same names, so old and new
// exclude each other.
std::string LockObjectName(const LockTarget& target);
// The same name without its namespace: "OVGauge_Up.gauge.serial." and the
// sixteen digits, the name of the file a POSIX system locks in its folder.
std::string LockBaseName(const LockTarget& target);

class ProcessLock {
 public:
  // Held: the caller may go on. Busy: another holder kept it for the whole
  // wait. Unavailable: the lock could not be tried at all (the path cannot
  // be opened, the system refused the object).
  enum class Outcome { Held, Busy, Unavailable };

  // Takes the lock, waiting up to waitMs for another holder to let go.
  static ProcessLock Take(const LockTarget& target, LockMode mode, int waitMs);

  ProcessLock() = default;
  ~ProcessLock();
  ProcessLock(ProcessLock&& other) noexcept;
  ProcessLock& operator=(ProcessLock&& other) noexcept;
  ProcessLock(const ProcessLock&) = delete;
  ProcessLock& operator=(const ProcessLock&) = delete;

  Outcome Result() const { return outcome_; }
  bool Held() const { return outcome_ == Outcome::Held; }
  // Lets go before the end of the object's life.
  void Release();

 private:
  ProcessLock(Outcome outcome, std::intptr_t handle) : outcome_(outcome), handle_(handle) {}

  Outcome outcome_ = Outcome::Unavailable;
  std::intptr_t handle_ = -1;
};

}  // namespace ovg::ipc
