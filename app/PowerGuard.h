#pragma once
// Keeping the machine awake while a gauge is written: a suspend or a shutdown
// in the middle of a write leaves the gauge to be updated again. The updater
// asks for a hold before its first report and drops it after the closing
// command; each system's binding (power/) decides what a hold is.
#include <memory>
#include <string>

namespace ovg {

// Held from its making to its destruction; destroyed on the thread that made
// it.
class PowerHold {
 public:
  virtual ~PowerHold() = default;
};

class PowerGuard {
 public:
  virtual ~PowerGuard() = default;
  // Keeps the machine from suspending and shutting down until the hold is
  // destroyed; why says what is being written, naming the gauge. Null where
  // the system cannot be asked: the write goes on all the same. Never
  // throws; may be called from several gauges' threads at once.
  virtual std::unique_ptr<PowerHold> Hold(const std::string& why) = 0;
};

// Why a gauge's update holds the machine awake.
inline std::string UpdateHoldReason(const std::string& gaugeName) {
  return "Writing the firmware of the gauge " + gaugeName;
}

}  // namespace ovg
