#pragma once
// Which records history shows: --serial, --port, --bench, --since, --until,
// --result, --command, --firmware, --signer.
// The readers hand every record they read to a FilteredSink; the journal's
// reader also turns the filter into its own matches so that it reads less,
// but what is shown is decided here only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/GaugeRoster.h"
#include "record/history/HistoryRecord.h"

namespace ovg::record::history {

struct HistoryFilter {
  // A record of any of these gauges (none: every gauge).
  std::vector<GaugeSelector> gauges;
  std::optional<std::string> bench;
  // Seconds since 1970 (UTC); both ends included.
  std::optional<std::int64_t> since;
  std::optional<std::int64_t> until;
  // Any of these outcomes (ResultKindName), commands (ActionName); none: any.
  std::vector<std::string> results;
  std::vector<std::string> commands;
  // A BIOS or database version the gauge was left with ("v1.5" or "1.5").
  std::optional<std::string> firmware;
  // Either image's signer: a key's fingerprint, "carried" or "unsigned".
  std::optional<std::string> signer;

  bool Matches(const HistoryRecord& record) const;
  bool HasTimes() const { return since || until; }
};

// Whatever takes the records read, one at a time, in the order read.
class RecordSink {
 public:
  virtual void Take(const HistoryRecord& record) = 0;

 protected:
  ~RecordSink() = default;
};

class FilteredSink final : public RecordSink {
 public:
  FilteredSink(const HistoryFilter& filter, RecordSink& next) : filter_(filter), next_(next) {}
  void Take(const HistoryRecord& record) override {
    if (filter_.Matches(record)) next_.Take(record);
  }

 private:
  const HistoryFilter& filter_;
  RecordSink& next_;
};

}  // namespace ovg::record::history
