#pragma once
// history: the service records read back from the journal or from --log
// files, filtered, as a table, JSON lines or CSV.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "record/history/HistoryFilter.h"
#include "record/history/HistoryOutput.h"

namespace ovg::record::history {

// What to read and what to show.
struct HistoryRequest {
  HistoryFilter filter;
  HistoryFormat format = HistoryFormat::Table;
  // --log files, read in the order given; none: the journal.
  std::vector<std::string> logFiles;
  // The journal: a directory, journal files, or neither (this machine's).
  std::optional<std::string> journalDirectory;
  std::vector<std::string> journalFiles;
};

enum class HistoryStatus {
  Read,          // every source was read (with or without records)
  SourceUnread,  // a source (a --log file, the journal) could not be read
  NotHere,       // the source needs what this system lacks (a journal)
};

// Prints the records on out, the problems on err.
HistoryStatus RunHistory(const HistoryRequest& request, std::FILE* out, std::FILE* err);

}  // namespace ovg::record::history
