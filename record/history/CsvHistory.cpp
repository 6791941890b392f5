#include "record/history/CsvHistory.h"

#include <algorithm>
#include <deque>
#include <span>
#include <utility>
#include <vector>

#include "record/RecordLines.h"
#include "record/TextFields.h"
#include "record/history/HistoryTime.h"

namespace ovg::record::history {
namespace {

// A quoted field may hold line ends; one that is still open this many lines
// later is a stray quote, not a record.
constexpr std::size_t kMostLinesPerRecord = 16;
// Bad lines named per file; the others are counted.
constexpr std::size_t kMostBadLinesNamed = 20;

enum class Split { Whole, OpenQuote, Bad };

Split SplitFields(const std::string& text, std::vector<std::string>& fields, std::string& why) {
  fields.clear();
  std::string field;
  bool inQuotes = false, afterQuote = false, startedQuoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inQuotes) {
      if (c != '"') {
        field += c;
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        field += '"';
        ++i;
      } else {
        inQuotes = false;
        afterQuote = true;
      }
    } else if (c == ',') {
      fields.push_back(std::move(field));
      field.clear();
      afterQuote = startedQuoted = false;
    } else if (c == '"' && field.empty() && !startedQuoted) {
      inQuotes = startedQuoted = true;
    } else if (afterQuote) {
      why = "text after the closing quote of field " + std::to_string(fields.size() + 1);
      return Split::Bad;
    } else if (c == '"') {
      why = "a quote inside field " + std::to_string(fields.size() + 1) + ", which does not begin with one";
      return Split::Bad;
    } else {
      field += c;
    }
  }
  if (inQuotes) return Split::OpenQuote;
  fields.push_back(std::move(field));
  return Split::Whole;
}

bool SameNames(const std::vector<std::string>& fields, std::span<const std::string_view> names) {
  return fields.size() == names.size() && std::equal(names.begin(), names.end(), fields.begin());
}

// The headers this ovgauge reads. A header that begins with the current one
// and goes on is read too: columns are only ever added at the end, so the
// ones known keep their meaning.
bool KnownHeader(const std::vector<std::string>& fields) {
  using namespace record;
  return SameNames(fields, kHeaderResults) || SameNames(fields, kHeaderWritten) || SameNames(fields, kHeaderPort) ||
         SameNames(fields, kHeaderBench) ||
         (fields.size() >= kHeaderCurrent.size() &&
          std::equal(kHeaderCurrent.begin(), kHeaderCurrent.end(), fields.begin()));
}

// Older headers have no "outcome": the kind is told from what they hold.
// A failure is "failed": those files did not tell a refusal or a gauge held
// by another program apart.
std::string OlderOutcome(const HistoryRecord& r, std::size_t headerSize) {
  if (r[Column("result")] != "OK") return ResultKindName(ResultKind::Failed);
  const std::string& command = r[Column("command")];
  if (command == ActionName(GaugeAction::Identify)) return ResultKindName(ResultKind::Identified);
  if (command == ActionName(GaugeAction::Set)) return ResultKindName(ResultKind::Set);
  const bool wrote = headerSize > Column("written") ? !r[Column("written")].empty()
                                                    : r[Column("bios_before")] != r[Column("bios_after")] ||
                                                          r[Column("database_before")] != r[Column("database_after")];
  return ResultKindName(wrote ? ResultKind::Updated : ResultKind::UpToDate);
}

class CsvLogReader {
 public:
  CsvLogReader(std::istream& in, const std::string& name, RecordSink& sink, std::FILE* err)
      : in_(in), name_(name), sink_(sink), err_(err) {}

  CsvReading Run() {
    Line line;
    while (NextLine(line)) {
      std::vector<Line> taken{line};
      std::string text = line.text;
      std::string why;
      Split split;
      while ((split = SplitFields(text, fields_, why)) == Split::OpenQuote) {
        Line more;
        if (taken.size() == kMostLinesPerRecord || !NextLine(more)) break;
        taken.push_back(more);
        text += "\n" + more.text;
      }
      if (split == Split::OpenQuote) {
        // Not a record: the lines after its first are read again on their own.
        for (auto it = taken.rbegin(); it + 1 != taken.rend(); ++it) replay_.push_front(*it);
        Bad(line.number, "a quoted field is not closed");
      } else if (split == Split::Bad) {
        Bad(line.number, why);
      } else {
        Record(line.number, text);
      }
    }
    if (headerLine_ == 0 && firstUnknownHeader_ == 0 && (!beforeHeader_.empty() || reading_.badLines > 0)) {
      // Not one line of it is ours: the file is something else.
      std::fprintf(err_,
                   "ovgauge: %s is no log of ovgauge's records: it has no header line of them (a --log file begins "
                   "with \"%.*s,%.*s,...\")\n",
                   name_.c_str(), static_cast<int>(record::kHeaderCurrent[0].size()), record::kHeaderCurrent[0].data(),
                   static_cast<int>(record::kHeaderCurrent[1].size()), record::kHeaderCurrent[1].data());
      reading_.notRecordLog = true;
      return reading_;
    }
    if (reading_.badLines > kMostBadLinesNamed) {
      std::fprintf(err_, "ovgauge: %s: %zu more bad lines skipped\n", name_.c_str(),
                   reading_.badLines - kMostBadLinesNamed);
    }
    if (reading_.unknownHeaderRecords > 0) {
      std::fprintf(err_,
                   "ovgauge: %s: %zu %s under a header this ovgauge does not know (line %zu) skipped; a newer "
                   "ovgauge reads them\n",
                   name_.c_str(), reading_.unknownHeaderRecords,
                   reading_.unknownHeaderRecords == 1 ? "record" : "records", firstUnknownHeader_);
    }
    return reading_;
  }

 private:
  struct Line {
    std::size_t number = 0;
    std::string text;
  };

  bool NextLine(Line& line) {
    if (!replay_.empty()) {
      line = std::move(replay_.front());
      replay_.pop_front();
      return true;
    }
    if (!std::getline(in_, line.text)) return false;
    line.number = ++lineNumber_;
    if (!line.text.empty() && line.text.back() == '\r') line.text.pop_back();
    // A file saved by a spreadsheet may begin with a byte order mark.
    if (line.number == 1 && line.text.rfind("\xEF\xBB\xBF", 0) == 0) line.text.erase(0, 3);
    return true;
  }

  void Bad(std::size_t number, const std::string& why) {
    if (headerLine_ == 0 && firstUnknownHeader_ == 0) {
      // Before any header: said once a header shows the file is a log.
      if (beforeHeader_.size() < kMostBadLinesNamed) beforeHeader_.emplace_back(number, why);
      ++reading_.badLines;
      return;
    }
    if (++reading_.badLines <= kMostBadLinesNamed) {
      std::fprintf(err_, "ovgauge: %s:%zu: %s; the line is skipped\n", name_.c_str(), number, why.c_str());
    }
  }

  void Record(std::size_t number, const std::string& text) {
    if (text.empty()) return;
    if (fields_.front() == record::kHeaderCurrent.front()) {
      if (headerLine_ == 0 && firstUnknownHeader_ == 0) {
        for (const auto& [line, why] : beforeHeader_) {
          std::fprintf(err_, "ovgauge: %s:%zu: %s; the line is skipped\n", name_.c_str(), line, why.c_str());
        }
        beforeHeader_.clear();
      }
      headerLine_ = number;
      headerSize_ = KnownHeader(fields_) ? fields_.size() : 0;
      if (headerSize_ == 0 && firstUnknownHeader_ == 0) firstUnknownHeader_ = number;
      return;
    }
    if (headerLine_ == 0) return Bad(number, "no header line above it");
    if (headerSize_ == 0) {
      ++reading_.unknownHeaderRecords;
      return;
    }
    if (fields_.size() != headerSize_) {
      return Bad(number, std::to_string(fields_.size()) + " fields where its header (line " +
                             std::to_string(headerLine_) + ") has " + std::to_string(headerSize_));
    }
    HistoryRecord r;
    // Under the current header a field that a spreadsheet would take for a
    // formula was written guarded (SpreadsheetText).
    const bool guarded = headerSize_ >= record::kHeaderCurrent.size();
    for (std::size_t i = 0; i < r.fields.size() && i < fields_.size(); ++i) {
      r[i] = guarded ? FromSpreadsheetText(std::move(fields_[i])) : std::move(fields_[i]);
    }
    // An unknown version is kept empty, whatever an older ovgauge wrote.
    for (const std::size_t column : {Column("bootloader"), Column("bios_before"), Column("database_before"),
                                     Column("bios_after"), Column("database_after")}) {
      r[column] = RecordedVersion(r[column]);
    }
    r.moment = RecordMoment(r[Column("date")]);
    if (!r.moment) return Bad(number, "'" + r[Column("date")] + "' is not a date");
    if (headerSize_ <= Column("outcome")) r[Column("outcome")] = OlderOutcome(r, headerSize_);
    ++reading_.records;
    sink_.Take(r);
  }

  std::istream& in_;
  const std::string& name_;
  RecordSink& sink_;
  std::FILE* err_;
  std::size_t lineNumber_ = 0;
  std::deque<Line> replay_;
  std::vector<std::string> fields_;
  std::size_t headerLine_ = 0;
  std::size_t headerSize_ = 0;  // 0: the header above is not known
  std::size_t firstUnknownHeader_ = 0;
  // Bad lines before the first header, with why.
  std::vector<std::pair<std::size_t, std::string>> beforeHeader_;
  CsvReading reading_;
};

}  // namespace

CsvReading ReadCsvLog(std::istream& in, const std::string& name, RecordSink& sink, std::FILE* err) {
  return CsvLogReader(in, name, sink, err).Run();
}

}  // namespace ovg::record::history
