#include "record/history/History.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unordered_map>

#include "record/history/CsvHistory.h"
#include "record/history/JournalHistory.h"

namespace ovg::record::history {
namespace {

// A record delivered twice (an upload sent again, a --log file read beside
// the journal that holds the same records) carries the same record_id and
// the same moment, give or take the journal's own stamp: its copies meet
// within this span of each other once the records are in order, and only
// the ids of that span are kept.
constexpr std::int64_t kCopiesSpanSeconds = 24 * 3600;

// Takes the records that match, each once, oldest first, and hands them on
// (the last N of them, with -n).
class RecordStream final : public RecordSink {
 public:
  // inOrder: the records come oldest first already (one journal); otherwise
  // they are held and put in order at the end.
  RecordStream(const HistoryRequest& request, bool inOrder, RecordSink& next)
      : request_(request), inOrder_(inOrder), next_(next) {}

  void Take(const HistoryRecord& record) override {
    if (!request_.filter.Matches(record)) return;
    if (inOrder_) {
      Pass(record);
    } else {
      held_.push_back(record);
    }
  }

  // Hands on what is held.
  void Finish() {
    std::stable_sort(held_.begin(), held_.end(), [](const HistoryRecord& a, const HistoryRecord& b) {
      return a.moment.value_or(0) < b.moment.value_or(0);
    });
    for (const auto& record : held_) Pass(record);
    held_.clear();
    for (const auto& record : last_) next_.Take(record);
    last_.clear();
  }

 private:
  void Pass(const HistoryRecord& record) {
    if (!FirstCopy(record)) return;
    if (!request_.last) return next_.Take(record);
    last_.push_back(record);
    if (last_.size() > *request_.last) last_.pop_front();
  }

  bool FirstCopy(const HistoryRecord& record) {
    const std::string& id = record[Column("record_id")];
    if (id.empty()) return true;
    const std::int64_t moment = record.moment.value_or(0);
    while (!seenOrder_.empty() && seenOrder_.front().first < moment - kCopiesSpanSeconds) {
      seen_.erase(seenOrder_.front().second);
      seenOrder_.pop_front();
    }
    if (!seen_.emplace(id, moment).second) return false;
    seenOrder_.emplace_back(moment, id);
    return true;
  }

  const HistoryRequest& request_;
  bool inOrder_;
  RecordSink& next_;
  std::vector<HistoryRecord> held_;
  std::deque<HistoryRecord> last_;
  std::unordered_map<std::string, std::int64_t> seen_;
  std::deque<std::pair<std::int64_t, std::string>> seenOrder_;
};

// Reads the --log files in the order given; false when one cannot be read
// or is no log of records.
bool ReadLogs(const std::vector<std::string>& files, RecordSink& sink, std::FILE* err) {
  bool allRead = true;
  for (const auto& file : files) {
    std::error_code ec;
    const bool directory = std::filesystem::is_directory(file, ec);
    std::ifstream in;
    if (!directory) in.open(file, std::ios::binary);
    if (directory || !in.is_open()) {
      const int error = directory ? EISDIR : errno;
      std::fprintf(err, "ovgauge: cannot read %s: %s\n", file.c_str(),
                   error == ENOENT ? "there is no such file" : std::strerror(error));
      allRead = false;
      continue;
    }
    const CsvReading reading = ReadCsvLog(in, file, sink, err);
    if (in.bad()) {
      std::fprintf(err, "ovgauge: %s could not be read to its end\n", file.c_str());
      allRead = false;
    } else if (reading.notRecordLog) {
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
  if (reading.newerFormat > 0) {
    std::fprintf(err,
                 "ovgauge: %zu %s of a newer format (%.*s=%d) skipped: this ovgauge reads format %d; a newer "
                 "ovgauge reads them\n",
                 reading.newerFormat, reading.newerFormat == 1 ? "record" : "records",
                 static_cast<int>(record::kFieldFormat.size()), record::kFieldFormat.data(), reading.newestFormat,
                 record::kRecordFormat);
  }
  if (!reading.noFiles.empty()) std::fprintf(err, "ovgauge: %s\n", reading.noFiles.c_str());
  for (const auto& file : reading.unreadable) {
    std::fprintf(err,
                 "ovgauge: cannot read the journal file %s: this user may not read it (members of the group "
                 "systemd-journal or adm read the system's journal); its records are not shown\n",
                 file.c_str());
  }
  return reading.unreadable.empty() ? HistoryStatus::Found : HistoryStatus::SourceUnread;
}

}  // namespace

HistoryStatus RunHistory(const HistoryRequest& request, std::FILE* out, std::FILE* err) {
  std::optional<HistoryPrinter> printer;
  HistorySummary summary(request.format, out);
  if (!request.summary) printer.emplace(request.format, out);
  RecordSink& shown = printer ? static_cast<RecordSink&>(*printer) : summary;
  const bool journal = request.journalDirectory || !request.journalFiles.empty() || request.logFiles.empty();
  // One journal hands its records over oldest first; files, or a journal and
  // files, are put in order.
  RecordStream stream(request, journal && request.logFiles.empty(), shown);
  HistoryStatus status = HistoryStatus::Found;
  if (journal) status = ReadJournalRecords(request, stream, err);
  if (!request.logFiles.empty() && !ReadLogs(request.logFiles, stream, err) && status == HistoryStatus::Found) {
    status = HistoryStatus::SourceUnread;
  }
  stream.Finish();
  const std::size_t matched = printer ? printer->Shown() : summary.Counted();
  if (printer) {
    printer->Finish();
  } else {
    summary.Print();
  }
  if (std::fflush(out) != 0) {
    std::fprintf(err, "ovgauge: the records could not be written out: %s\n", std::strerror(errno));
    return HistoryStatus::SourceUnread;
  }
  if (status != HistoryStatus::Found) return status;
  if (matched == 0) {
    std::fprintf(err, "ovgauge: no records found\n");
    return HistoryStatus::NothingFound;
  }
  return HistoryStatus::Found;
}

}  // namespace ovg::record::history
