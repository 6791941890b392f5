// The thread's execution state: ES_SYSTEM_REQUIRED with ES_CONTINUOUS keeps
// the system from sleeping for idleness until the thread sets ES_CONTINUOUS
// alone (or ends). It is per thread, so each gauge's run holds its own; a
// shutdown or a sleep the user asks for is answered by the window
// (WM_QUERYENDSESSION), not here.
#include <windows.h>

#include <atomic>
#include <memory>
#include <string>

#include "power/SystemPowerGuard.h"

namespace ovg {
namespace {

class ExecutionStateHold final : public PowerHold {
 public:
  ~ExecutionStateHold() override { SetThreadExecutionState(ES_CONTINUOUS); }
};

class ExecutionStateGuard final : public PowerGuard {
 public:
  explicit ExecutionStateGuard(PowerUnavailable unavailable) : unavailable_(std::move(unavailable)) {}

  std::unique_ptr<PowerHold> Hold(const std::string&) override {
    if (SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED) != 0) return std::make_unique<ExecutionStateHold>();
    if (unavailable_ && !told_.exchange(true)) {
      unavailable_("SetThreadExecutionState failed (error " + std::to_string(GetLastError()) + ")");
    }
    return nullptr;
  }

 private:
  const PowerUnavailable unavailable_;
  std::atomic<bool> told_{false};
};

}  // namespace

std::unique_ptr<PowerGuard> MakeSystemPowerGuard(const std::string&, PowerUnavailable unavailable) {
  return std::make_unique<ExecutionStateGuard>(std::move(unavailable));
}

}  // namespace ovg
