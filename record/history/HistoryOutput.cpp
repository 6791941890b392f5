#include "record/history/HistoryOutput.h"

#include <algorithm>

#include "record/JsonWriter.h"
#include "record/TextFields.h"

namespace ovg::record::history {
namespace {

// The table's columns are as wide as the widest cell of its first rows (or
// its heads); a longer cell later only pushes its line on.
constexpr std::size_t kRowsMeasured = 1000;

const std::vector<std::string>& TableHeads() {
  static const std::vector<std::string> heads{"TIME",   "BENCH",           "SERIAL",  "PORT",   "COMMAND",
                                              "RESULT", "BEFORE -> AFTER", "WRITTEN", "MESSAGE"};
  return heads;
}

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

// What a record holds is shown, not obeyed: a control character in a file
// does not reach the terminal.
std::string Printable(std::string text) {
  std::replace_if(
      text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
  return text;
}

std::vector<std::string> TableCells(const HistoryRecord& r) {
  const std::string change = r[Column("bios_before")] + "/" + r[Column("database_before")] + " -> " +
                             r[Column("bios_after")] + "/" + r[Column("database_after")];
  // The message says why a run did not succeed; "OK" would repeat RESULT.
  const std::string& message = r[Column("result")];
  std::vector<std::string> cells{r[Column("date")],
                                 OrDash(r[Column("bench")]),
                                 r[Column("serial")],
                                 OrDash(r[Column("port")]),
                                 r[Column("command")],
                                 r[Column("outcome")],
                                 change,
                                 OrDash(r[Column("written")]),
                                 message == "OK" ? "" : message};
  for (auto& cell : cells) cell = Printable(std::move(cell));
  return cells;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto blank = text.find(' ', start);
    const auto end = blank == std::string::npos ? text.size() : blank;
    if (end > start) words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

}  // namespace

std::string RecordJson(const HistoryRecord& r) {
  JsonObject json;
  json.Add("time", r[Column("date")]);
  json.AddTextOrNull("bench", r[Column("bench")]);
  json.Add("serial", r[Column("serial")]);
  json.AddTextOrNull("port", r[Column("port")]);
  json.Add("command", r[Column("command")]).Add("result", r[Column("outcome")]).Add("message", r[Column("result")]);
  json.Add("before", JsonObject()
                         .Add("bootloader", r[Column("bootloader")])
                         .Add("bios", r[Column("bios_before")])
                         .Add("database", r[Column("database_before")]));
  json.Add("after", JsonObject().Add("bios", r[Column("bios_after")]).Add("database", r[Column("database_after")]));
  json.Add("written", Words(r[Column("written")]));
  json.AddTextOrNull("bios_sha256", r[Column("bios_sha256")]);
  json.AddTextOrNull("database_sha256", r[Column("database_sha256")]);
  json.AddTextOrNull("program", r[Column("program")]);
  json.AddTextOrNull("record_id", r[Column("record_id")]);
  json.AddTextOrNull("bios_signer", r[Column("bios_signer")]);
  json.AddTextOrNull("database_signer", r[Column("database_signer")]);
  json.AddTextOrNull("completes", r[Column("completes")]);
  return json.Text();
}

HistoryPrinter::HistoryPrinter(HistoryFormat format, std::FILE* out) : format_(format), out_(out) {
  if (format_ == HistoryFormat::Csv) {
    const std::vector<std::string> header(record::kHeaderCurrent.begin(), record::kHeaderCurrent.end());
    std::fprintf(out_, "%s\n", CsvLine(header).c_str());
  }
}

void HistoryPrinter::Take(const HistoryRecord& r) {
  ++shown_;
  switch (format_) {
    case HistoryFormat::Json:
      std::fprintf(out_, "%s\n", RecordJson(r).c_str());
      return;
    case HistoryFormat::Csv:
      std::fprintf(out_, "%s\n", CsvLine({r.fields.begin(), r.fields.end()}).c_str());
      return;
    case HistoryFormat::Table:
      if (!widths_.empty()) return PrintRow(TableCells(r));
      heldRows_.push_back(TableCells(r));
      if (heldRows_.size() == kRowsMeasured) Finish();
      return;
  }
}

void HistoryPrinter::Finish() {
  if (format_ != HistoryFormat::Table || !widths_.empty()) return;
  for (const auto& head : TableHeads()) widths_.push_back(head.size());
  for (const auto& row : heldRows_) {
    for (std::size_t c = 0; c < row.size(); ++c) widths_[c] = std::max(widths_[c], row[c].size());
  }
  if (!heldRows_.empty()) PrintRow(TableHeads());
  for (const auto& row : heldRows_) PrintRow(row);
  heldRows_.clear();
  heldRows_.shrink_to_fit();
}

void HistoryPrinter::PrintRow(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    line += cells[c];
    if (c + 1 < cells.size()) line.append(cells[c].size() < widths_[c] ? widths_[c] - cells[c].size() + 2 : 2, ' ');
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::fprintf(out_, "%s\n", line.c_str());
}

}  // namespace ovg::record::history
