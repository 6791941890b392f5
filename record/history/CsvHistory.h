#pragma once
// Reads --log files back: every header ever written (a file may hold several,
// one above each run of records it describes), CR LF or LF line ends, quoted
// fields. A line that is not a whole record under its header is named on the
// error stream ("w.csv:7: ...") and skipped; the rest is read. A file with
// no header of ovgauge's records at all (a journal file, a spreadsheet's
// own CSV) is said to be none, once.
#include <cstddef>
#include <cstdio>
#include <istream>
#include <string>

#include "record/history/HistoryFilter.h"

namespace ovg::record::history {

struct CsvReading {
  std::size_t records = 0;               // whole records read (before any filter)
  std::size_t badLines = 0;              // lines skipped as corrupt or truncated
  std::size_t unknownHeaderRecords = 0;  // records under a header this ovgauge does not know
  bool notRecordLog = false;             // no header of ovgauge's records in it: said once, nothing read
};

// name is what the messages call the file.
CsvReading ReadCsvLog(std::istream& in, const std::string& name, RecordSink& sink, std::FILE* err);

}  // namespace ovg::record::history
