// Windows keeps no systemd journal: history reads --log files there.
#include "record/history/JournalHistory.h"

namespace ovg::record::history {

JournalReading ReadJournal(const JournalSource& source, const HistoryFilter&, RecordSink&) {
  JournalReading reading;
  reading.usage = true;
  const std::string what = !source.directory.empty() ? "--directory" : !source.files.empty() ? "--file" : "history";
  reading.error =
      what + " reads a systemd journal, which Windows does not keep; give the records' CSV file with --log FILE";
  return reading;
}

}  // namespace ovg::record::history
