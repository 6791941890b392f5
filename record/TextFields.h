#pragma once
// The text formats of a record's fields: JSON strings and CSV fields, as
// the --log file, the JSON lines and history write them.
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

}  // namespace ovg::record
