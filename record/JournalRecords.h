#pragma once
// The journal's keeper: each concluded result as a structured entry
// (JournalEntry.h), wherever the journal runs (Journal.h says how a user
// keeps the records out of it).
#include <cstdio>
#include <string>

#include "app/GaugeResult.h"

namespace ovg::record {

class JournalRecords final : public ResultRecorder {
 public:
  // program: the version the entries name; a refused entry is told on err.
  JournalRecords(std::string program, std::FILE* err) : program_(std::move(program)), err_(err) {}
  void Record(const GaugeResult& result) override;

 private:
  std::string program_;
  std::FILE* err_;
};

}  // namespace ovg::record
