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

}  // namespace ovg
