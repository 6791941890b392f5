/*
 * Forwards a gauge run's status and progress to its row of the report, and turns a request to
 * abort into an exception in PumpMessages.
 */
#include "front/cli/WorkerHost.h"

#include <chrono>
#include <thread>

#include "base/Exception.h"
#include "front/cli/GaugeWorker.h"
#include "front/cli/LocalTime.h"

namespace ovg::cli {

void WorkerHost::Clear() { status_.clear(); }

void WorkerHost::SetStatusText(const std::string& text) {
  status_ = text;
  if (!text.empty()) report_.Status(row_, text);
}

void WorkerHost::SetProgressPosition(std::int64_t position) {
  // The run sets the bar back to 0 at the end of each step.
  if (position <= 0) return report_.EndProgress(row_);
  // Without a maximum no percentage can be derived, which also avoids a division by zero.
  if (maximum_ <= 0) return;
  if (position > maximum_) position = maximum_;
  // Position is clamped to the maximum: for example, maximum 200 and position 50 give 25%.
  report_.ShowProgress(row_, {position, maximum_, static_cast<int>(position * 100 / maximum_)});
}

LocalDateTime WorkerHost::Now() { return LocalNow(); }

void WorkerHost::PumpMessages() {
  if (!abort_) return;
  // The listener is told before the throw unwinds the run.
  if (onStop_) onStop_();
  throw Exception(kRunStopped);
}

void WorkerHost::Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace ovg::cli
