#pragma once
// The --log file read back as a script would: its header, and each record's
// fields named by it. A line that is not whole (no CR LF, or another number
// of fields than the header) is kept aside as broken.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "record/ServiceRecord.h"
#include "support/Files.h"

namespace ovg::test {

// The fields of one CSV line: quoted fields may hold commas and doubled
// quotes.
inline std::vector<std::string> CsvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

using LogRecord = std::map<std::string, std::string>;

struct LogContents {
  std::vector<std::string> header;
  std::vector<LogRecord> records;
  std::vector<std::string> broken;
};

inline LogContents ReadLog(const std::filesystem::path& file) {
  const std::string text = ReadBytes(file);
  LogContents log;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find("\r\n", start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    start = end == std::string::npos ? text.size() : end + 2;
    if (end == std::string::npos || line.find('\n') != std::string::npos) {
      log.broken.push_back(line);
      continue;
    }
    auto fields = CsvFields(line);
    if (log.header.empty()) {
      log.header = fields;
    } else if (fields.size() != log.header.size()) {
      log.broken.push_back(line);
    } else {
      LogRecord record;
      for (std::size_t i = 0; i < fields.size(); ++i) record[log.header[i]] = fields[i];
      log.records.push_back(record);
    }
  }
  return log;
}

inline std::vector<std::string> CurrentHeader() {
  return {record::kHeaderCurrent.begin(), record::kHeaderCurrent.end()};
}

// A record's "date" ("2026-12-14T07:16:48+01:00") as a moment, with its
// offset from UTC in minutes; nothing when it is not written so.
struct RecordMoment {
  std::chrono::system_clock::time_point utc;
  int offsetMinutes = 0;
};
inline std::optional<RecordMoment> ParseRecordTime(const std::string& text) {
  static const std::regex iso(R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)([+-])(\d\d):(\d\d))");
  std::smatch m;
  if (!std::regex_match(text, m, iso)) return std::nullopt;
  using namespace std::chrono;
  auto number = [&](int i) { return std::stoi(m[i].str()); };
  const sys_days day{year{number(1)} / number(2) / number(3)};
  const int offset = (m[7].str() == "-" ? -1 : 1) * (number(8) * 60 + number(9));
  const auto local = day + hours{number(4)} + minutes{number(5)} + seconds{number(6)};
  return RecordMoment{time_point_cast<system_clock::duration>(local - minutes{offset}), offset};
}

}  // namespace ovg::test
