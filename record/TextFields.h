#pragma once
// The text formats of a record's fields: JSON strings, CSV fields and the
// width of a table's cells, as the --log file, the JSON lines and history
// write them.
#include <cstddef>
#include <string>
#include <vector>

namespace ovg::record {

// A JSON string literal, quotes included; control characters and bytes that
// are not printable ASCII are escaped, so any serial number stays valid JSON.
std::string JsonString(const std::string& text);

// A CSV field: quoted when it holds a comma, quote, CR or LF, with quotes
// doubled.
std::string CsvField(const std::string& text);
std::string CsvLine(const std::vector<std::string>& fields);

// A record's field as a spreadsheet shows it: a text that begins with
// = + - @, a tab or a CR would be taken for a formula, and is written with a
// ' before it (as is one that begins with ' itself, so that reading back is
// exact); FromSpreadsheetText gives back the value as recorded.
std::string SpreadsheetText(const std::string& text);
std::string FromSpreadsheetText(std::string text);
// A record's CSV line: each field as SpreadsheetText, then as CsvField.
std::string RecordCsvLine(const std::vector<std::string>& fields);

// The columns UTF-8 text takes on a terminal: a character one, a wide one
// (CJK, emoji) two, a combining mark none; a byte that is no UTF-8 one.
std::size_t DisplayWidth(const std::string& text);

}  // namespace ovg::record
