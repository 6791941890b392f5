#pragma once
// The --log file: each concluded result appended as one CSV record the
// moment it is concluded, and on disk before the result is shown. Several
// programs may append to the same file; each record is one whole line under
// the header that describes it.
#include <cstdio>
#include <string>

#include "app/GaugeResult.h"

namespace ovg::record {

class ServiceLog final : public ResultRecorder {
 public:
  // program: the version the records name; problems are told on err.
  ServiceLog(std::string file, std::string program, std::FILE* err);
  // A record that cannot be written is told on err, once for its gauge; the
  // run goes on, and the next record is tried again.
  void Record(const GaugeResult& result) override;

 private:
  // Writes the line under the header written now; false with the system's
  // reason.
  bool Append(const std::string& line, std::string& reason);
  // Moves a file that begins with another header (or none of ours) to a
  // dated name beside it, so that its records stay whole under their own
  // header; false with the reason.
  bool SetAside(const std::string& firstLine, std::string& reason);

  std::string file_;
  std::FILE* err_;
  std::string bench_;
  std::string program_;
  // The last record could not be written: the next one that is says so.
  bool failing_ = false;
};

}  // namespace ovg::record
