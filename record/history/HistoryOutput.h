#pragma once
// How history shows the records: an aligned table, one JSON object per line,
// or CSV under the current --log header (which history --log reads back).
#include <cstddef>
#include <cstdio>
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

// The JSON object of one record, without the line end.
std::string RecordJson(const HistoryRecord& record);

}  // namespace ovg::record::history
