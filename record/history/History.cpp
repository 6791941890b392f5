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
#include "record/history/JournalSeals.h"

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

// The journal files of the request, their seals checked: each one that
// does not verify named on err, then how many did.
struct SealsChecked {
  std::optional<HistoryStatus> stop;  // nothing can be checked: the status, said on err
  std::vector<std::string> verified;  // the files whose records are shown
  bool unreadable = false;            // a file could not be read
  bool notVerified = false;           // a file was altered, damaged or not sealed
};

SealsChecked CheckRequestSeals(const HistoryRequest& request, std::FILE* err) {
  SealsChecked checked;
  const SealChecker checker = FindSealChecker();
  KeyReading key;
  if (checker.error.empty()) key = ReadVerificationKey(*request.verifyKey);
  if (const std::string& error = !checker.error.empty() ? checker.error : key.error; !error.empty()) {
    std::fprintf(err, "ovgauge: %s\n", error.c_str());
    checked.stop = HistoryStatus::NotHere;
    return checked;
  }
  std::error_code ec;
  std::vector<std::string> files;
  if (request.journalDirectory) {
    // A folder that is not one is said by the journal's reader.
    if (!std::filesystem::is_directory(*request.journalDirectory, ec)) return checked;
    files = JournalFilesIn(*request.journalDirectory);
  } else if (!request.journalFiles.empty()) {
    files = request.journalFiles;
  } else {
    files = LocalJournalFiles();
  }
  std::size_t failed = 0;
  for (const auto& file : files) {
    const SealVerdict verdict = CheckSeals(checker, file, key.key);
    if (verdict.seals == Seals::Verified) {
      checked.verified.push_back(file);
      if (request.verbose) std::fprintf(err, "ovgauge: %s\n", VerdictLine(verdict).c_str());
      continue;
    }
    ++failed;
    (verdict.seals == Seals::Unreadable ? checked.unreadable : checked.notVerified) = true;
    std::fprintf(err, "ovgauge: %s\n", VerdictLine(verdict).c_str());
  }
  if (!files.empty()) {
    std::fprintf(err, "ovgauge: %zu journal %s verified, %zu not\n", checked.verified.size(),
                 checked.verified.size() == 1 ? "file" : "files", failed);
  }
  return checked;
}

}  // namespace

HistoryStatus RunHistory(const HistoryRequest& request, std::FILE* out, std::FILE* err) {
  // --verify-key: the seals first; then only the files that verified are
  // read (with none to check, the source as given, which says so).
  SealsChecked seals;
  HistoryRequest source = request;
  if (request.verifyKey) {
    seals = CheckRequestSeals(request, err);
    if (seals.stop) return *seals.stop;
    if (!seals.verified.empty() || seals.unreadable || seals.notVerified) {
      source.journalDirectory.reset();
      source.journalFiles = seals.verified;
    }
  }
  const bool someFiles = source.journalDirectory || !source.journalFiles.empty();
  // When every file given failed its check, no journal is read (not this
  // machine's own in their place).
  const bool journal = someFiles || (request.logFiles.empty() && !seals.unreadable && !seals.notVerified);
  std::optional<HistoryPrinter> printer;
  HistorySummary summary(request.format, out);
  if (!request.summary) printer.emplace(request.format, out);
  RecordSink& shown = printer ? static_cast<RecordSink&>(*printer) : summary;
  // One journal hands its records over oldest first; files, or a journal and
  // files, are put in order.
  RecordStream stream(request, journal && request.logFiles.empty(), shown);
  HistoryStatus status = HistoryStatus::Found;
  if (journal) status = ReadJournalRecords(source, stream, err);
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
  // (When no file verified, the count above said why nothing is shown.)
  if (matched == 0 && (journal || !request.logFiles.empty())) std::fprintf(err, "ovgauge: no records found\n");
  if (seals.unreadable) return HistoryStatus::SourceUnread;
  if (seals.notVerified) return HistoryStatus::NotVerified;
  return matched == 0 ? HistoryStatus::NothingFound : HistoryStatus::Found;
}

}  // namespace ovg::record::history
