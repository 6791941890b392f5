#pragma once
// ovgauge's records in a systemd journal: the entries that carry
// OVGAUGE_RECORD_FORMAT. Read by the platform's binding (linux/
// JournalHistory.cpp through sd-journal); a system without a journal says so.
#include <cstddef>
#include <string>
#include <vector>

#include "record/history/HistoryFilter.h"

namespace ovg::record::history {

// Where the journal is: a directory (a collector's /var/log/journal/remote),
// journal files, or neither: this machine's own journal.
struct JournalSource {
  std::string directory;
  std::vector<std::string> files;
};

struct JournalReading {
  std::string error;            // non-empty: the journal could not be read, and why
  bool usage = false;           // the error is the command line's (no journal here)
  std::string noFiles;          // non-empty: the source holds no journal file, and why
  // Journal files of the source this user may not read (their records are
  // missing from what was read), each with why.
  std::vector<std::string> unreadable;
  std::size_t records = 0;      // ovgauge's records read (before the filter)
  std::size_t newerFormat = 0;  // records of a newer format, skipped
  int newestFormat = 0;         // the newest of those formats
};

// Hands the records that may match the filter to sink, oldest first (the
// filter narrows the journal's own search; the sink still applies it).
JournalReading ReadJournal(const JournalSource& source, const HistoryFilter& filter, RecordSink& sink);

}  // namespace ovg::record::history
