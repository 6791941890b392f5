#include "cli/JobHost.h"

#include <chrono>
#include <thread>

#include "app/GaugeUpdater.h"
#include "base/Exception.h"
#include "cli/LocalTime.h"
#include "cli/GaugeJob.h"

namespace ovg::cli {

void JobHost::SetStatusText(const std::string& text) {
  status_ = text;
  if (text == text::kOk) {
    // The step before it is done.
    biosWritten_ = biosWritten_ || step_ == text::kWritingBios;
    databaseWritten_ = databaseWritten_ || step_ == text::kWritingDatabase;
    clockSet_ = clockSet_ || step_ == text::kSettingClock;
    return;
  }
  if (text.empty()) return;
  step_ = text;
  // Only the steps of a run get a line; its messages (up to date, errors)
  // end up in the gauge's result line.
  if (text == text::kWritingBios || text == text::kWritingDatabase || text == text::kSettingClock) {
    board_.SetStep(row_, text);
  }
}

void JobHost::SetProgressPosition(std::int64_t position) {
  if (position <= 0 || maximum_ <= 0) return;
  if (position > maximum_) position = maximum_;
  board_.SetPercent(row_, static_cast<int>(position * 100 / maximum_));
}

LocalDateTime JobHost::Now() { return LocalNow(); }

void JobHost::PumpMessages() {
  if (abort_) throw Exception(kRunStopped);
}

void JobHost::Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace ovg::cli
