#pragma once
// The --log file: one CSV record per concluded result, appended the moment
// the result is concluded.
#include <cstdio>
#include <string>

#include "app/GaugeResult.h"

namespace ovg::cli {

class ServiceLog final : public ResultRecorder {
 public:
  // Problems are told on err.
  ServiceLog(std::string file, std::FILE* err) : file_(std::move(file)), err_(err) {}
  void Record(const GaugeResult& result) override;

 private:
  std::string file_;
  std::FILE* err_;
};

}  // namespace ovg::cli
