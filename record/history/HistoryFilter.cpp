#include "record/history/HistoryFilter.h"

#include <algorithm>

namespace ovg::record::history {

bool HistoryFilter::Matches(const HistoryRecord& record) const {
  if (!gauges.empty()) {
    // The selectors of update and set, so that --serial and --port mean the
    // same gauge here as there.
    RosterEntry entry;
    entry.key = entry.name = record[Column("serial")];
    entry.port = record[Column("port")];
    if (std::none_of(gauges.begin(), gauges.end(), [&](const GaugeSelector& g) { return g.Matches(entry); })) {
      return false;
    }
  }
  if (bench && record[Column("bench")] != *bench) return false;
  if (HasTimes()) {
    if (!record.moment) return false;
    if (since && *record.moment < *since) return false;
    if (until && *record.moment > *until) return false;
  }
  return true;
}

}  // namespace ovg::record::history
