#include "record/history/History.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "record/history/CsvHistory.h"
#include "record/history/JournalHistory.h"

namespace ovg::record::history {
namespace {

// Reads the --log files in the order given; false when one cannot be read.
bool ReadLogs(const std::vector<std::string>& files, RecordSink& sink, std::FILE* err) {
  bool allRead = true;
  for (const auto& file : files) {
    std::error_code ec;
    const bool directory = std::filesystem::is_directory(file, ec);
    std::ifstream in;
    if (!directory) in.open(file, std::ios::binary);
    if (directory || !in.is_open()) {
      std::fprintf(err, "ovgauge: cannot read %s: %s\n", file.c_str(), std::strerror(directory ? EISDIR : errno));
      allRead = false;
      continue;
    }
    ReadCsvLog(in, file, sink, err);
    if (in.bad()) {
      std::fprintf(err, "ovgauge: %s could not be read to its end\n", file.c_str());
      allRead = false;
    }
  }
  return allRead;
}

HistoryStatus ReadJournalRecords(const HistoryRequest& request, RecordSink& sink, std::FILE* err) {
  const JournalSource source{request.journalDirectory.value_or(""), request.journalFiles};
  const JournalReading reading = ReadJournal(source, request.filter, sink);
  if (!reading.error.empty()) {
    std::fprintf(err, "ovgauge: %s\n", reading.error.c_str());
    return reading.usage ? HistoryStatus::NotHere : HistoryStatus::SourceUnread;
  }
  if (!reading.noFiles.empty()) std::fprintf(err, "ovgauge: %s\n", reading.noFiles.c_str());
  if (reading.newerFormat > 0) {
    std::fprintf(err,
                 "ovgauge: %zu %s of a newer format (%.*s=%d) skipped: this ovgauge reads format %d; a newer "
                 "ovgauge reads them\n",
                 reading.newerFormat, reading.newerFormat == 1 ? "record" : "records",
                 static_cast<int>(record::kFieldFormat.size()), record::kFieldFormat.data(), reading.newestFormat,
                 record::kRecordFormat);
  }
  return HistoryStatus::Read;
}

}  // namespace

HistoryStatus RunHistory(const HistoryRequest& request, std::FILE* out, std::FILE* err) {
  HistoryPrinter printer(request.format, out);
  FilteredSink sink(request.filter, printer);
  HistoryStatus status = HistoryStatus::Read;
  if (!request.logFiles.empty()) {
    if (!ReadLogs(request.logFiles, sink, err)) status = HistoryStatus::SourceUnread;
  } else {
    status = ReadJournalRecords(request, sink, err);
  }
  printer.Finish();
  if (printer.Shown() == 0 && status == HistoryStatus::Read) std::fprintf(err, "ovgauge: no records found\n");
  if (std::fflush(out) != 0) return HistoryStatus::SourceUnread;
  return status;
}

}  // namespace ovg::record::history
