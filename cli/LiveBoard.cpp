/*
 * Collects per-gauge rows that gauge threads update through step and percent calls, all under
 * mutex_. On a terminal, each printed line first erases the live rows, counted in drawn_, and then
 * redraws them below it; otherwise every step and every new tenth becomes a plain line.
 */
#include "cli/LiveBoard.h"

namespace ovg::cli {

int LiveBoard::AddRow(const std::string& serial) {
  std::lock_guard lock(mutex_);
  Row row;
  row.serial = serial;
  rows_.push_back(row);
  // Rows are never removed, so a returned index stays valid; finished rows are only skipped when
  // drawing.
  return static_cast<int>(rows_.size()) - 1;
}

std::string LiveBoard::RowText(const Row& row) const {
  std::string text = row.serial;
  text += ": ";
  // A row shows "identifying" until its first step arrives.
  text += row.step.empty() ? "identifying" : row.step;
  if (row.percent >= 0) {
    char percent[16];
    std::snprintf(percent, sizeof percent, " %d%%", row.percent);
    text += percent;
  }
  return text;
}

void LiveBoard::SetStep(int row, const std::string& step) {
  std::lock_guard lock(mutex_);
  Row& r = rows_.at(static_cast<std::size_t>(row));
  // Repeating the current step with no percentage shown prints nothing.
  if (r.step == step && r.percent < 0) return;
  r.step = step;
  r.percent = -1;
  // The step's own line stands for its first tenth.
  r.lastTenth = 0;
  if (!terminal_) PrintLocked(RowText(r));
}

void LiveBoard::SetPercent(int row, int percent) {
  std::lock_guard lock(mutex_);
  Row& r = rows_.at(static_cast<std::size_t>(row));
  r.percent = percent;
  // On a terminal only the stored value changes, seen at the next Redraw. Example off a terminal:
  // 34 prints tenth 3, 38 prints nothing.
  if (terminal_ || percent / 10 == r.lastTenth) return;
  r.lastTenth = percent / 10;
  PrintLocked(RowText(r));
}

void LiveBoard::Finish(int row, const std::string& line) {
  std::lock_guard lock(mutex_);
  // at() throws for a row number that AddRow never returned.
  rows_.at(static_cast<std::size_t>(row)).done = true;
  if (!line.empty()) PrintLocked(line);
}

void LiveBoard::Note(const std::string& line) {
  std::lock_guard lock(mutex_);
  PrintLocked(line);
}

void LiveBoard::Redraw() {
  // Off a terminal no live rows are drawn, so there is nothing to erase or redraw.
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
  for (const Row& row : rows_) {
    if (row.done) continue;
    std::fprintf(out_, "%s\n", RowText(row).c_str());
    // drawn_ counts the lines just drawn, so EraseLocked moves up exactly that many.
    ++drawn_;
  }
}

}  // namespace ovg::cli
