/*
 * Prints the gauge work's status texts as lines and its progress either as one line rewritten with
 * a carriage return on a terminal, or as a plain line per tenth otherwise; the labels and the last
 * status are kept for the caller to read.
 */
#include "cli/ConsoleHost.h"

#include <chrono>
#include <ctime>
#include <thread>

#include "cli/LocalTime.h"

namespace ovg::cli {

ConsoleHost::ConsoleHost(const Options& options, std::FILE* out, bool terminal)
    : options_(options), out_(out), terminal_(terminal) {}

void ConsoleHost::ClearLabels() {
  boot_ = bios_ = database_ = gauge::kNoVersion;
}

void ConsoleHost::EndProgressLine() {
  if (progressLineOpen_) {
    std::fputc('\n', out_);
    progressLineOpen_ = false;
  }
}

void ConsoleHost::SetStatusText(const std::string& text) {
  status_ = text;
  // status_ is kept even when quiet; an empty text prints nothing and leaves phase_ unchanged.
  if (quiet_ || text.empty()) return;
  // An open progress line is ended first, so the status starts on a line of its own.
  EndProgressLine();
  phase_ = text;
  std::fprintf(out_, "%s\n", text.c_str());
  std::fflush(out_);
}

void ConsoleHost::SetProgressMax(std::int64_t maximum) {
  maximum_ = maximum;
  // -1 matches no tenth, so the first position after a new maximum always prints.
  lastTenth_ = -1;
}

void ConsoleHost::SetProgressPosition(std::int64_t position) {
  if (quiet_) return;
  if (position <= 0) {
    // The run resets the bar at the end of each step.
    EndProgressLine();
    lastTenth_ = -1;
    return;
  }
  // A maximum of zero or less would divide by zero below.
  if (maximum_ <= 0) return;
  if (position > maximum_) position = maximum_;
  // Example: 512 of 2048 bytes gives 25 percent.
  const int percent = static_cast<int>(position * 100 / maximum_);
  if (terminal_) {
    std::fprintf(out_, "\r  %s: %lld of %lld bytes, %3d%%", phase_.c_str(), static_cast<long long>(position),
                 static_cast<long long>(maximum_), percent);
    progressLineOpen_ = true;
  } else {
    const int tenth = percent / 10;
    // Example: 25 percent is tenth 2; 28 percent prints nothing, 30 percent prints.
    if (tenth == lastTenth_) return;
    lastTenth_ = tenth;
    std::fprintf(out_, "  %s: %lld of %lld bytes, %d%%\n", phase_.c_str(), static_cast<long long>(position),
                 static_cast<long long>(maximum_), percent);
  }
  std::fflush(out_);
}

LocalDateTime ConsoleHost::Now() { return LocalNow(); }

void ConsoleHost::Sleep(unsigned milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}  // namespace ovg::cli
