#pragma once
// The gauge lock of the system bindings: the tool's lock between programs
// (base/ProcessLock.h) seen as a HidLock.
#include <memory>
#include <utility>

#include "base/ProcessLock.h"
#include "hid/HidPlatform.h"

namespace ovg {

class ProcessHidLock final : public HidLock {
 public:
  explicit ProcessHidLock(ipc::ProcessLock lock) : lock_(std::move(lock)) {}

 private:
  ipc::ProcessLock lock_;
};

inline HidLockAttempt ToHidLockAttempt(ipc::ProcessLock lock) {
  HidLockAttempt attempt;
  switch (lock.Result()) {
    case ipc::ProcessLock::Outcome::Held:
      attempt.outcome = HidLockAttempt::Outcome::Held;
      attempt.lock = std::make_unique<ProcessHidLock>(std::move(lock));
      break;
    case ipc::ProcessLock::Outcome::Busy:
      attempt.outcome = HidLockAttempt::Outcome::Busy;
      break;
    case ipc::ProcessLock::Outcome::Unavailable:
      attempt.outcome = HidLockAttempt::Outcome::Unavailable;
      break;
  }
  return attempt;
}

// The lock between programs that names a gauge by what survives its
// restart. Windows: the name's hash names the mutex, in the namespace of
// every session as the path's does. POSIX: a file of that name in folder.
inline ipc::LockTarget GaugeNameLockTarget(const GaugeLockName& name) {
  return {name.text, name.Use(), ipc::LockScope::Machine};
}
inline ipc::LockTarget GaugeNameLockFile(const GaugeLockName& name, const std::string& folder) {
  ipc::LockTarget target = GaugeNameLockTarget(name);
  target.path = folder + "/" + ipc::LockBaseName(target);
  target.create = true;
  return target;
}

}  // namespace ovg
