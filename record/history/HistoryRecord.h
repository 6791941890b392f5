#pragma once
// One record as history reads it back, whatever it came from (a --log file
// under any of its headers, or a journal entry): the fields of the current
// CSV header, in its order, so every output takes them from one place.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "record/ServiceRecord.h"

namespace ovg::record::history {

using Fields = std::array<std::string, record::kHeaderCurrent.size()>;

// The place of a column in the current header; a name it lacks does not
// compile.
consteval std::size_t Column(std::string_view name) {
  for (std::size_t i = 0; i < record::kHeaderCurrent.size(); ++i) {
    if (record::kHeaderCurrent[i] == name) return i;
  }
  throw std::logic_error("not a column of the current header");
}

struct HistoryRecord {
  Fields fields;
  // The record's moment in seconds since 1970 (UTC), for --since and
  // --until; empty when its date could not be read.
  std::optional<std::int64_t> moment;

  std::string& operator[](std::size_t column) { return fields[column]; }
  const std::string& operator[](std::size_t column) const { return fields[column]; }
};

}  // namespace ovg::record::history
