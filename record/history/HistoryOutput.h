#pragma once
// How history shows the records: an aligned table (columns by display
// width), one JSON object per line, or CSV under the current --log header
// with CR LF line ends (which history --log reads back); or their counts.
#include <cstddef>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "record/history/HistoryFilter.h"

namespace ovg::record::history {

enum class HistoryFormat { Table, Json, Csv };

// Prints each record as it comes, so that a history of any length takes
// little memory. The table sizes its columns by its first rows.
class HistoryPrinter final : public RecordSink {
 public:
  HistoryPrinter(HistoryFormat format, std::FILE* out);
  void Take(const HistoryRecord& record) override;
  // Prints what is held back (the table's first rows).
  void Finish();
  std::size_t Shown() const { return shown_; }

 private:
  void PrintRow(const std::vector<std::string>& cells);

  HistoryFormat format_;
  std::FILE* out_;
  std::size_t shown_ = 0;
  std::vector<std::vector<std::string>> heldRows_;
  std::vector<std::size_t> widths_;  // empty until the first rows are measured
};

// --summary: how many records ended each way, per bench and per day (the
// bench's own date), as aligned tables, one JSON object or CSV rows
// "group,value,records".
class HistorySummary final : public RecordSink {
 public:
  HistorySummary(HistoryFormat format, std::FILE* out);
  void Take(const HistoryRecord& record) override;
  void Print();
  std::size_t Counted() const { return counted_; }

 private:
  HistoryFormat format_;
  std::FILE* out_;
  std::size_t counted_ = 0;
  std::map<std::string, std::size_t> byOutcome_, byBench_, byDay_;
};

// The JSON object of one record, without the line end.
std::string RecordJson(const HistoryRecord& record);

}  // namespace ovg::record::history
