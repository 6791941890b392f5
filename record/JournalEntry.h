#pragma once
// One gauge's record as a structured journal entry: the fields of
// ServiceRecord.h, the entry's MESSAGE_ID and PRIORITY, and the result line
// as its MESSAGE, so that "journalctl -u ovgauge-watch" shows one line per
// gauge and "journalctl OVGAUGE_SERIAL=..." finds it by field.
#include <string>
#include <vector>

#include "app/GaugeResult.h"

namespace ovg::record {

// syslog's levels, as the journal's PRIORITY field takes them.
enum class JournalPriority { Error = 3, Warning = 4, Notice = 5, Info = 6 };

// A result that needs someone at the bench ranks above one that does not: a
// failed write left a gauge to be updated again (error); a refused gauge was
// left as it was, but the bench could not update it (warning); a busy or
// interrupted run ends as the bench asked or is taken up again (notice).
JournalPriority PriorityOf(ResultKind kind);

// "NAME=value" for each field the entry carries, MESSAGE first. A field
// whose value is empty (no port known, an image not written, no failed part)
// is left out rather than sent empty: journalctl matches only values.
// program: the ovgauge version that wrote the record.
std::vector<std::string> JournalFields(const GaugeResult& result, const std::string& program);

}  // namespace ovg::record
