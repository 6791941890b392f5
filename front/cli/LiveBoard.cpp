/*
 * Keeps one live line per running gauge, keyed by the number AddRow hands out, under one mutex
 * shared by all gauge threads. On a terminal the live lines sit at the bottom: each printed line
 * first erases them and then redraws them below itself. Off a terminal nothing is redrawn, and a
 * row prints only when its step changes or its percent passes the tenths mark. Finish removes the
 * row and prints its closing line.
 */
#include "front/cli/LiveBoard.h"

#include "app/GaugeUpdater.h"
#include "front/cli/ResultOutput.h"

namespace ovg::cli {

int LiveBoard::AddRow(const std::string& serial) {
  std::lock_guard lock(mutex_);
  // Numbers only rise, so a finished row's number is not handed out again.
  rows_[nextRow_].serial = serial;
  return nextRow_++;
}

std::size_t LiveBoard::Rows() const {
  std::lock_guard lock(mutex_);
  return rows_.size();
}

std::string LiveBoard::RowText(const Row& row) const {
  std::string text = row.serial;
  text += ": ";
  // For example, serial X with an empty step and percent -1 reads "X: identifying"; at 40 it gains
  // " 40%".
  text += row.step.empty() ? "identifying" : row.step;
  if (row.percent >= 0) {
    char percent[16];
    std::snprintf(percent, sizeof percent, " %d%%", row.percent);
    text += percent;
  }
  return text;
}

void LiveBoard::Status(int row, const std::string& text) {
  // Only these three step texts become a row's step; any other status text leaves the board as it
  // is.
  if (text == text::kWritingBios || text == text::kWritingDatabase || text == text::kSettingClock) SetStep(row, text);
}

void LiveBoard::SetStep(int row, const std::string& step) {
  std::lock_guard lock(mutex_);
  Row& r = rows_.at(row);
  // The same step with no percent yet would repeat the line, so nothing changes.
  if (r.step == step && r.percent < 0) return;
  r.step = step;
  r.percent = -1;
  // The step's own line stands for its first tenth.
  r.tenths.Reset(0);
  if (!terminal_) PrintLocked(RowText(r));
}

void LiveBoard::SetPercent(int row, int percent) {
  std::lock_guard lock(mutex_);
  Row& r = rows_.at(row);
  r.percent = percent;
  if (!terminal_ && r.tenths.Passes(percent)) PrintLocked(RowText(r));
}

void LiveBoard::Finish(int row, const std::string& line) {
  std::lock_guard lock(mutex_);
  rows_.erase(row);
  PrintLocked(line);
}

void LiveBoard::Finish(int row, const GaugeResult& result) {
  if (resultLines_) {
    Finish(row, ResultLine(result));
  } else {
    Drop(row);
  }
  if (!result.ok() && failures_ != nullptr) {
    std::lock_guard lock(mutex_);
    // Above the live rows, when both streams are the same terminal.
    EraseLocked();
    // out_ is flushed first so the failure lines follow what was already printed.
    std::fflush(out_);
    // The message of a gauge another program held names the gauge itself.
    const std::string line = result.busy() ? result.message : gauge::Label(result.listedName, result.port) + ": " + result.message;
    std::fprintf(failures_, "ovgauge: %s\n", line.c_str());
    if (!result.advice.empty()) std::fprintf(failures_, "  %s\n", result.advice.c_str());
    std::fflush(failures_);
    if (terminal_) DrawLocked();
    std::fflush(out_);
    return;
  }
  if (!result.advice.empty()) Note("  " + result.advice);
}

void LiveBoard::Drop(int row) {
  std::lock_guard lock(mutex_);
  rows_.erase(row);
}

void LiveBoard::Note(const std::string& line) {
  std::lock_guard lock(mutex_);
  PrintLocked(line);
}

void LiveBoard::Redraw() {
  if (!terminal_) return;
  std::lock_guard lock(mutex_);
  EraseLocked();
  DrawLocked();
  std::fflush(out_);
}

void LiveBoard::Clear() {
  if (!terminal_) return;
  std::lock_guard lock(mutex_);
  EraseLocked();
  std::fflush(out_);
}

void LiveBoard::PrintLocked(const std::string& line) {
  // On a terminal the line goes above the live rows, which follow it again.
  EraseLocked();
  std::fprintf(out_, "%s\n", line.c_str());
  if (terminal_) DrawLocked();
  std::fflush(out_);
}

void LiveBoard::EraseLocked() {
  // Up to the first live line, clearing each on the way.
  for (; drawn_ > 0; --drawn_) std::fputs("\x1b[1A\r\x1b[2K", out_);
}

void LiveBoard::DrawLocked() {
  for (const auto& [number, row] : rows_) {
    std::fprintf(out_, "%s\n", RowText(row).c_str());
    ++drawn_;
  }
}

}  // namespace ovg::cli
