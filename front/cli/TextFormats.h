#pragma once
// Hexadecimal dumps of reports, for --trace. (A record's JSON strings and CSV
// fields: record/TextFields.h.)
#include <cstddef>
#include <cstdint>
#include <string>

namespace ovg::cli {

// "02 04 01 00 00 42 00 00": bytes in upper-case hexadecimal; longer buffers
// are cut after maxBytes with " ... (N bytes)".
std::string HexBytes(const std::uint8_t* bytes, std::size_t length, std::size_t maxBytes = 32);

}  // namespace ovg::cli
