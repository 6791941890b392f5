#pragma once
// The calendar fields of a moment in the machine's local time zone, and a
// record's moment as the records write it.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

namespace ovg::record {

inline std::tm LocalTime(std::time_t moment) {
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &moment);
#else
  localtime_r(&moment, &local);
#endif
  return local;
}

inline std::tm UtcTime(std::time_t moment) {
  std::tm utc{};
#ifdef _WIN32
  gmtime_s(&utc, &moment);
#else
  gmtime_r(&moment, &utc);
#endif
  return utc;
}

// A record's moment: local time with its offset from UTC, ISO 8601
// ("2026-12-14T07:16:48+01:00"), so that benches in other zones, or one
// bench across a change of summer time, still compare. The offset is
// worked out from the calendar fields, as Windows' strftime has no %z.
inline std::string RecordTime(std::chrono::system_clock::time_point moment) {
  using namespace std::chrono;
  const std::time_t t = system_clock::to_time_t(moment);
  const std::tm local = LocalTime(t);
  const auto asIfUtc = [](const std::tm& f) {
    return sys_days{year{f.tm_year + 1900} / (f.tm_mon + 1) / f.tm_mday} + hours{f.tm_hour} + minutes{f.tm_min};
  };
  const auto offset = duration_cast<minutes>(asIfUtc(local) - asIfUtc(UtcTime(t))).count();
  const auto east = offset < 0 ? -offset : offset;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, offset < 0 ? '-' : '+',
                static_cast<int>(east / 60), static_cast<int>(east % 60));
  return text;
}

}  // namespace ovg::record
