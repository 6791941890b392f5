/*
 * Runs the history command. Records are read from the --log CSV files when any are given, and
 * otherwise from the journal. They pass through FilteredSink, which applies the gauge, bench and
 * time filter before the printer shows them as a table, CSV or JSON. An unreadable source or a
 * failed flush of out gives kExitSourceUnread, and a journal selection the reader calls a usage
 * error gives kExitUsage.
 */
#include "front/cli/history/History.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "front/cli/history/CsvHistory.h"
#include "front/cli/history/HistoryOutput.h"
#include "front/cli/history/JournalHistory.h"

namespace ovg::cli {
namespace {

using namespace history;

// Reads the --log files in the order given; false when one cannot be read.
bool ReadLogs(const std::vector<std::string>& files, RecordSink& sink, std::FILE* err) {
  bool allRead = true;
  for (const auto& file : files) {
    std::error_code ec;
    // A directory is reported with EISDIR before any attempt to open it. The error code is
    // ignored: a failed check counts as "not a directory", and the open then reports the problem.
    const bool directory = std::filesystem::is_directory(file, ec);
    std::ifstream in;
    if (!directory) in.open(file, std::ios::binary);
    if (directory || !in.is_open()) {
      std::fprintf(err, "ovgauge: cannot read %s: %s\n", file.c_str(), std::strerror(directory ? EISDIR : errno));
      allRead = false;
      continue;
    }
    ReadCsvLog(in, file, sink, err);
    // A read error partway through leaves the records already passed to the sink in place; the
    // file still counts as unread, and the next files are read.
    if (in.bad()) {
      std::fprintf(err, "ovgauge: %s could not be read to its end\n", file.c_str());
      allRead = false;
    }
  }
  return allRead;
}

int ReadJournalRecords(const Options& options, const HistoryFilter& filter, RecordSink& sink, std::FILE* err) {
  const JournalSource source{options.journalDirectory.value_or(""), options.journalFiles};
  const JournalReading reading = ReadJournal(source, filter, sink);
  if (!reading.error.empty()) {
    std::fprintf(err, "ovgauge: %s\n", reading.error.c_str());
    // A selection the journal reader calls a usage error exits as a command-line error; any other
    // error means the source was unread.
    return reading.usage ? kExitUsage : kExitSourceUnread;
  }
  // The noFiles message is printed, but the exit status stays ok.
  if (!reading.noFiles.empty()) std::fprintf(err, "ovgauge: %s\n", reading.noFiles.c_str());
  // The word "record" or "records" is chosen by the count, and the line names both the newest
  // format seen and the format this program reads.
  if (reading.newerFormat > 0) {
    std::fprintf(err,
                 "ovgauge: %zu %s of a newer format (%.*s=%d) skipped: this ovgauge reads format %d; a newer "
                 "ovgauge reads them\n",
                 reading.newerFormat, reading.newerFormat == 1 ? "record" : "records",
                 static_cast<int>(record::kFieldFormat.size()), record::kFieldFormat.data(), reading.newestFormat,
                 record::kRecordFormat);
  }
  return kExitOk;
}

}  // namespace

int RunHistory(const Options& options, const Console& console) {
  const HistoryFilter filter{options.gauges, options.bench, options.since, options.until};
  HistoryPrinter printer(options.json  ? HistoryFormat::Json
                         : options.csv ? HistoryFormat::Csv
                                       : HistoryFormat::Table,
                         console.out);
  FilteredSink sink(filter, printer);
  int status = kExitOk;
  if (!options.logFiles.empty()) {
    if (!ReadLogs(options.logFiles, sink, console.err)) status = kExitSourceUnread;
  } else {
    status = ReadJournalRecords(options, filter, sink, console.err);
  }
  // Finish runs even when a source failed, so whatever was read is still printed.
  printer.Finish();
  // "no records found" is printed only when every source was read; a failed source has already
  // printed its own message.
  if (printer.Shown() == 0 && status == kExitOk) std::fprintf(console.err, "ovgauge: no records found\n");
  // A failed flush means the output may be lost, so it turns into the unread exit status.
  if (std::fflush(console.out) != 0) return kExitSourceUnread;
  return status;
}

}  // namespace ovg::cli
