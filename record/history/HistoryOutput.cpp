/*
 * Turns the records handed to a HistoryPrinter or HistorySummary into text on one stream. JSON and
 * CSV rows are written as each record arrives. The table holds its first kRowsMeasured rows and
 * sizes widths_ from them and its heads; it then prints them, and prints every later row at once,
 * so Finish must follow the last record or a short table never appears. HistorySummary only counts
 * during Take and writes everything in Print.
 */
#include "record/history/HistoryOutput.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "record/JsonWriter.h"
#include "record/OutputMode.h"
#include "record/TextFields.h"

namespace ovg::record::history {
namespace {

// The --log files' line end (the output written byte for byte).
constexpr const char* kCsvLineEnd = "\r\n";

// The table's columns are as wide as the widest cell of its first rows (or
// its heads); a longer cell later only pushes its line on.
constexpr std::size_t kRowsMeasured = 1000;

// One head per cell of TableCells, in the same order, since widths_ is indexed by these positions.
const std::vector<std::string>& TableHeads() {
  static const std::vector<std::string> heads{"TIME",   "BENCH",           "SERIAL",  "PORT",   "COMMAND",
                                              "RESULT", "BEFORE -> AFTER", "WRITTEN", "MESSAGE"};
  return heads;
}

std::string OrDash(const std::string& text) { return text.empty() ? "-" : text; }

// What a record holds is shown, not obeyed: a control character in a file
// does not reach the terminal.
std::string Printable(std::string text) {
  // Each byte below 0x20, tabs and line ends included, becomes '?'; multibyte UTF-8 passes
  // unchanged.
  std::replace_if(
      text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }, '?');
  return text;
}

// An unknown version, in the table.
std::string OrQuestion(const std::string& version) { return version.empty() ? "?" : version; }

std::vector<std::string> TableCells(const HistoryRecord& r) {
  // E.g. BIOS 1.4 with no database version before, and 1.5 and 2.0 after, gives '1.4/? ->
  // 1.5/2.0'.
  const std::string change = OrQuestion(r[Column("bios_before")]) + "/" + OrQuestion(r[Column("database_before")]) +
                             " -> " + OrQuestion(r[Column("bios_after")]) + "/" +
                             OrQuestion(r[Column("database_after")]);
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
  // Splits on single blanks and drops empty pieces, so 'bios  database ' gives two words and an
  // empty field gives an empty list.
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
                         .AddTextOrNull("bootloader", r[Column("bootloader")])
                         .AddTextOrNull("bios", r[Column("bios_before")])
                         .AddTextOrNull("database", r[Column("database_before")]));
  json.Add("after", JsonObject()
                        .AddTextOrNull("bios", r[Column("bios_after")])
                        .AddTextOrNull("database", r[Column("database_after")]));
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
    // As the --log file: CR LF line ends, a line end inside a field as
    // recorded.
    WriteBytesAsGiven(out_);
    // Always the current header, whatever header the source had, matching the order of every row's
    // fields.
    const std::vector<std::string> header(record::kHeaderCurrent.begin(), record::kHeaderCurrent.end());
    std::fprintf(out_, "%s%s", CsvLine(header).c_str(), kCsvLineEnd);
  }
}

void HistoryPrinter::Take(const HistoryRecord& r) {
  ++shown_;
  switch (format_) {
    case HistoryFormat::Json:
      std::fprintf(out_, "%s\n", RecordJson(r).c_str());
      return;
    case HistoryFormat::Csv:
      std::fprintf(out_, "%s%s", RecordCsvLine({r.fields.begin(), r.fields.end()}).c_str(), kCsvLineEnd);
      return;
    case HistoryFormat::Table:
      // Once widths_ is set, rows print at once; until then they are held, and the 1000th held row
      // makes Finish measure and flush them.
      if (!widths_.empty()) return PrintRow(TableCells(r));
      heldRows_.push_back(TableCells(r));
      if (heldRows_.size() == kRowsMeasured) Finish();
      return;
  }
}

void HistoryPrinter::Finish() {
  // Measures at most once: widths_ is filled here, so a later call, or any call for JSON or CSV,
  // does nothing.
  if (format_ != HistoryFormat::Table || !widths_.empty()) return;
  for (const auto& head : TableHeads()) widths_.push_back(head.size());
  for (const auto& row : heldRows_) {
    for (std::size_t c = 0; c < row.size(); ++c) widths_[c] = std::max(widths_[c], DisplayWidth(row[c]));
  }
  // With no held rows there are no heads either, so an empty history prints nothing.
  if (!heldRows_.empty()) PrintRow(TableHeads());
  for (const auto& row : heldRows_) PrintRow(row);
  heldRows_.clear();
  heldRows_.shrink_to_fit();
}

void HistoryPrinter::PrintRow(const std::vector<std::string>& cells) {
  std::string line;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    line += cells[c];
    const std::size_t width = DisplayWidth(cells[c]);
    // Every cell but the last is padded to its column width plus two blanks, and a wider later
    // cell gets just two; e.g. width 9 and the cell 'update' give 5 blanks.
    if (c + 1 < cells.size()) line.append(width < widths_[c] ? widths_[c] - width + 2 : 2, ' ');
  }
  while (!line.empty() && line.back() == ' ') line.pop_back();
  std::fprintf(out_, "%s\n", line.c_str());
}

HistorySummary::HistorySummary(HistoryFormat format, std::FILE* out) : format_(format), out_(out) {}

// The day is the date's first ten characters in the bench's own offset, e.g.
// '2026-12-14T07:16:48+01:00' counts under '2026-12-14'.
void HistorySummary::Take(const HistoryRecord& r) {
  ++counted_;
  ++byOutcome_[r[Column("outcome")]];
  ++byBench_[r[Column("bench")]];
  // The day the bench's own clock gave the record.
  ++byDay_[r[Column("date")].substr(0, 10)];
}

void HistorySummary::Print() {
  // With no records nothing is printed in any format, not even a zero.
  if (counted_ == 0) return;
  struct Group {
    const char* column;  // the CSV rows' group
    const char* member;  // the JSON object's
    const char* head;    // the table's
    const std::map<std::string, std::size_t>& counts;
  };
  // Each map iterates in key order, so values print sorted; an empty bench key sorts first.
  const Group groups[] = {{"result", "results", "RESULT", byOutcome_},
                          {"bench", "benches", "BENCH", byBench_},
                          {"day", "days", "DAY", byDay_}};
  switch (format_) {
    case HistoryFormat::Json: {
      JsonObject json;
      json.Add("records", static_cast<std::int64_t>(counted_));
      for (const auto& g : groups) {
        JsonObject counts;
        for (const auto& [key, count] : g.counts) counts.Add(key, static_cast<std::int64_t>(count));
        json.Add(g.member, counts);
      }
      std::fprintf(out_, "%s\n", json.Text().c_str());
      return;
    }
    case HistoryFormat::Csv:
      WriteBytesAsGiven(out_);
      // The heads come first, then the total as an 'all' row such as 'all,,12', then one row per
      // key.
      std::fprintf(out_, "group,value,records%sall,,%zu%s", kCsvLineEnd, counted_, kCsvLineEnd);
      for (const auto& g : groups) {
        for (const auto& [key, count] : g.counts) {
          std::fprintf(out_, "%s%s", RecordCsvLine({g.column, key, std::to_string(count)}).c_str(), kCsvLineEnd);
        }
      }
      return;
    case HistoryFormat::Table:
      break;
  }
  std::fprintf(out_, "RECORDS  %zu\n", counted_);
  for (const auto& g : groups) {
    // Each column is as wide as its head or its widest shown key; counts follow two blanks,
    // right-aligned in seven characters.
    std::size_t width = std::string_view(g.head).size();
    for (const auto& entry : g.counts) width = std::max(width, DisplayWidth(Printable(OrDash(entry.first))));
    std::fprintf(out_, "\n%s%s  RECORDS\n", g.head, std::string(width - std::string_view(g.head).size(), ' ').c_str());
    for (const auto& [key, count] : g.counts) {
      const std::string cell = Printable(OrDash(key));
      std::fprintf(out_, "%s%s  %7zu\n", cell.c_str(), std::string(width - DisplayWidth(cell), ' ').c_str(), count);
    }
  }
}

}  // namespace ovg::record::history
