#pragma once
// history: the service records read back from the journal and from --log
// files, filtered, each record once, oldest first, as a table, JSON lines,
// CSV or a summary of counts.
#include <cstddef>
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
  // Counts per outcome, bench and day instead of the records.
  bool summary = false;
  // Only the last N records (after the filter).
  std::optional<std::size_t> last;
  // --log files, read in the order given.
  std::vector<std::string> logFiles;
  // The journal: a directory or journal files. Neither and no --log file:
  // this machine's journal.
  std::optional<std::string> journalDirectory;
  std::vector<std::string> journalFiles;
  // --verify-key: the verification key, or a file holding it. The journal
  // files' seals are checked first, and only the records of the files that
  // verify are shown.
  std::optional<std::string> verifyKey;
  // Each file that verified is named too.
  bool verbose = false;
};

enum class HistoryStatus {
  Found,          // records matched (and every source was read)
  NothingFound,   // every source was read; no record matched
  SourceUnread,   // a source (a --log file, a journal file, the journal) could not be read
  NotHere,        // the source needs what this system lacks (a journal), or the request cannot be met
  NotVerified,    // --verify-key: a journal file did not verify (its records are left out)
};

// Prints the records on out, the problems on err.
HistoryStatus RunHistory(const HistoryRequest& request, std::FILE* out, std::FILE* err);

}  // namespace ovg::record::history
