#pragma once
// Small text formats of the command line: JSON strings, CSV fields and
// hexadecimal dumps of reports.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ovg::cli {

// A JSON string literal, quotes included; control characters and bytes that
// are not printable ASCII are escaped, so any serial number stays valid JSON.
std::string JsonString(const std::string& text);

// A CSV field: quoted when it holds a comma, quote, CR or LF, with quotes
// doubled.
std::string CsvField(const std::string& text);
std::string CsvLine(const std::vector<std::string>& fields);

// "02 04 01 00 00 42 00 00": bytes in upper-case hexadecimal; longer buffers
// are cut after maxBytes with " ... (N bytes)".
std::string HexBytes(const std::uint8_t* bytes, std::size_t length, std::size_t maxBytes = 32);

}  // namespace ovg::cli
