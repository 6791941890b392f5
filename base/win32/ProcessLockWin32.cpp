// The lock between programs on Windows: a named mutex, held by the thread
// that took it (every program takes and releases it on one thread). When the
// holding process ends the system abandons it, and the next taker gets it.
#include <windows.h>

#include "base/ProcessLock.h"

namespace ovg::ipc {

ProcessLock ProcessLock::Take(const LockTarget& target, LockMode, int waitMs) {
  const std::string name = LockObjectName(target);
  HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
  if (mutex == nullptr && GetLastError() == ERROR_ACCESS_DENIED) {
    // Made by a program of another user (the service). Without the right to
    // release it, a lock once taken would stay held: that counts as busy.
    mutex = OpenMutexA(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, name.c_str());
    if (mutex == nullptr) return ProcessLock(Outcome::Busy, -1);
  }
  if (mutex == nullptr) return {};
  const DWORD result = WaitForSingleObject(mutex, static_cast<DWORD>(waitMs > 0 ? waitMs : 0));
  // WAIT_ABANDONED: the last holder ended without releasing it; it is ours now.
  if (result != WAIT_OBJECT_0 && result != WAIT_ABANDONED) {
    CloseHandle(mutex);
    return ProcessLock(result == WAIT_TIMEOUT ? Outcome::Busy : Outcome::Unavailable, -1);
  }
  return ProcessLock(Outcome::Held, reinterpret_cast<std::intptr_t>(mutex));
}

void ProcessLock::Release() {
  if (handle_ != -1) {
    const auto mutex = reinterpret_cast<HANDLE>(handle_);
    ReleaseMutex(mutex);
    CloseHandle(mutex);
  }
  handle_ = -1;
  if (outcome_ == Outcome::Held) outcome_ = Outcome::Unavailable;
}

}  // namespace ovg::ipc
