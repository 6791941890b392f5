#pragma once
// The progress of several gauges at once. On a terminal each running gauge
// has one line (serial, step, percentage) that is redrawn in place, and
// finished gauges leave a result line above them; otherwise each step and
// every tenth of progress is a plain line of its own. Gauge threads report
// to it, the main thread redraws it; a mutex keeps them apart.
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace ovg::cli {

class LiveBoard {
 public:
  LiveBoard(std::FILE* out, bool terminal) : out_(out), terminal_(terminal) {}

  // A new running gauge; the row's number for the calls below.
  int AddRow(const std::string& serial);
  // The step a gauge is in ("Writing Bios"); resets its percentage.
  void SetStep(int row, const std::string& step);
  void SetPercent(int row, int percent);
  // The gauge is done: its line leaves the live rows as this text (no line
  // when it is empty).
  void Finish(int row, const std::string& line);
  // A line of its own, printed above the live rows.
  void Note(const std::string& line);
  // Terminal: draws the live rows again. Otherwise nothing (plain lines are
  // printed as they come).
  void Redraw();
  // Terminal: removes the live rows before the summary.
  void Clear();

 private:
  struct Row {
    std::string serial;
    std::string step;
    int percent = -1;
    int lastTenth = -1;
    bool done = false;
  };
  std::string RowText(const Row& row) const;
  void PrintLocked(const std::string& line);
  void EraseLocked();
  void DrawLocked();

  std::mutex mutex_;
  std::FILE* out_;
  bool terminal_;
  std::vector<Row> rows_;
  int drawn_ = 0;  // live lines on the screen below the cursor's line start
};

}  // namespace ovg::cli
