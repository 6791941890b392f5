#pragma once
// The report of a command on one gauge, line by line as a technician reads
// it: the status texts, the progress of each write (one line rewritten in
// place on a terminal, a line per tenth elsewhere), the versions before and
// after, and the message of a failure on standard error.
#include <cstdio>
#include <mutex>
#include <string>

#include "front/cli/CommandReport.h"

namespace ovg::cli {

struct ReportStreams {
  std::FILE* out = stdout;    // results (info's text, JSON)
  std::FILE* err = stderr;    // failures and warnings
  std::FILE* human = stdout;  // the people's text
  bool terminal = false;      // human is a terminal
};

class OneGaugeReport final : public CommandReport {
 public:
  // quiet: no status or progress lines (info and list with --json).
  OneGaugeReport(const ReportStreams& streams, bool json, bool quiet)
      : streams_(streams), json_(json), quiet_(quiet) {}

  int Begin(const std::string&) override { return 0; }
  void Status(int row, const std::string& text) override;
  void ShowProgress(int row, const Progress& progress) override;
  void EndProgress(int row) override;
  void UpdateBegins(int row, const GaugeResult& result) override;
  void Finish(int row, const GaugeResult& result) override;
  void Note(const std::string& line) override;

 private:
  void EndProgressLine();
  void PrintInfo(const GaugeResult& result);
  void PrintFailure(const GaugeResult& result);

  std::mutex mutex_;
  ReportStreams streams_;
  bool json_;
  bool quiet_;
  std::string phase_;  // the last status text, shown beside the progress
  TenthGate tenths_;
  bool progressLineOpen_ = false;
};

}  // namespace ovg::cli
