#pragma once
// Where ovgauge keeps each gauge's concluded result: every keeper the
// command line asked for (the --log file, the journal under systemd), one
// result at a time, in the order the runs concluded. The gauge threads call
// it; it serialises them.
#include <mutex>
#include <vector>

#include "app/GaugeResult.h"

namespace ovg::record {

class RecordKeeper final : public ResultRecorder {
 public:
  // Not owned; each outlives the keeper's last Record.
  void Add(ResultRecorder& keeper) { keepers_.push_back(&keeper); }
  void Record(const GaugeResult& result) override {
    std::lock_guard lock(mutex_);
    for (ResultRecorder* keeper : keepers_) keeper->Record(result);
  }

 private:
  std::mutex mutex_;
  std::vector<ResultRecorder*> keepers_;
};

}  // namespace ovg::record
