#pragma once
// The report of several gauges at once. On a terminal each running gauge
// has one line (serial, step, percentage) that is redrawn in place, and
// finished gauges leave a result line above them; otherwise each step and
// every tenth of progress is a plain line of its own. A finished gauge's row
// leaves the board, so a watch that runs for weeks keeps only the running
// ones. Gauge threads report to it, the main thread redraws it; a mutex
// keeps them apart.
#include <cstdio>
#include <map>
#include <mutex>
#include <string>

#include "front/cli/CommandReport.h"

namespace ovg::cli {

class LiveBoard final : public CommandReport {
 public:
  // resultLines false: a finished gauge's result line is shown elsewhere
  // (the journal's entry), its row only leaves the board. failures: where a
  // gauge that did not end well is told as well, with its advice, as with
  // one gauge (standard error); none: on the board alone.
  LiveBoard(std::FILE* out, bool terminal, bool resultLines = true, std::FILE* failures = nullptr)
      : out_(out), failures_(failures), terminal_(terminal), resultLines_(resultLines) {}

  // A new running gauge; the row's number for the calls below.
  int AddRow(const std::string& serial);
  // The step a gauge is in ("Writing Bios"); resets its percentage.
  void SetStep(int row, const std::string& step);
  void SetPercent(int row, int percent);
  // The gauge is done: its row leaves the board as this line.
  void Finish(int row, const std::string& line);
  // Rows on the board now.
  std::size_t Rows() const;

  // --- CommandReport ----------------------------------------------------------
  int Begin(const std::string& name) override { return AddRow(name); }
  // Only the steps of a run get a line; its messages (up to date, errors)
  // end up in the gauge's result line.
  void Status(int row, const std::string& text) override;
  void ShowProgress(int row, const Progress& progress) override { SetPercent(row, progress.percent); }
  void EndProgress(int) override {}
  void UpdateBegins(int, const GaugeResult&) override {}
  void Finish(int row, const GaugeResult& result) override;
  void Drop(int row) override;
  // A line of its own, printed above the live rows.
  void Note(const std::string& line) override;
  // Terminal: draws the live rows again. Otherwise nothing (plain lines are
  // printed as they come).
  void Redraw() override;
  // Terminal: removes the live rows before the summary.
  void Clear() override;

 private:
  struct Row {
    std::string serial;
    std::string step;
    int percent = -1;
    TenthGate tenths;
  };
  std::string RowText(const Row& row) const;
  void PrintLocked(const std::string& line);
  void EraseLocked();
  void DrawLocked();

  mutable std::mutex mutex_;
  std::FILE* out_;
  std::FILE* failures_;
  bool terminal_;
  bool resultLines_;
  std::map<int, Row> rows_;  // running gauges, in the order they began
  int nextRow_ = 0;
  int drawn_ = 0;  // live lines on the screen below the cursor's line start
};

}  // namespace ovg::cli
