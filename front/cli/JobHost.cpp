/*
 * Carries one gauge run's status text and progress into its report row, gives the run the local
 * time and a sleep, and ends it with kRunStopped once the shared abort is set.
 */
#include "front/cli/JobHost.h"

#include <chrono>
#include <thread>

#include "base/Exception.h"
#include "front/cli/GaugeThread.h"
#include "front/cli/LocalTime.h"

namespace ovg::cli {

void JobHost::Clear() { status_.clear(); }

void JobHost::SetStatusText(const std::string& text) {
  status_ = text;
  if (!text.empty()) report_.Status(row_, text);
}

void JobHost::SetProgressPosition(std::int64_t position) {
  // The run sets the bar back to 0 at the end of each step.
  if (position <= 0) return report_.EndProgress(row_);
  // With no maximum known there is nothing to show, and no division by zero.
  if (maximum_ <= 0) return;
  // For example, position 150 of maximum 120 shows as 120 of 120 (100%), and 30 of 120 shows 25%.
  if (position > maximum_) position = maximum_;
  report_.ShowProgress(row_, {position, maximum_, static_cast<int>(position * 100 / maximum_)});
}

LocalDateTime JobHost::Now() { return LocalNow(); }

void JobHost::PumpMessages() {
  if (!abort_) return;
  stopped_ = true;
  throw Exception(kRunStopped);
}

void JobHost::Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace ovg::cli
