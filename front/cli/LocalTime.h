#pragma once
// The calendar fields of a moment in the machine's local time zone.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>

#include "app/HostPlatform.h"  // LocalDateTime

namespace ovg::cli {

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

// Now, as the gauge's clock is set from it.
inline LocalDateTime LocalNow() {
  const auto now = std::chrono::system_clock::now();
  const std::tm local = LocalTime(std::chrono::system_clock::to_time_t(now));
  LocalDateTime t;
  t.Year = local.tm_year + 1900;
  t.Month = local.tm_mon + 1;
  t.Day = local.tm_mday;
  t.Hour = local.tm_hour;
  t.Minute = local.tm_min;
  t.Second = local.tm_sec;
  t.Millisecond = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  return t;
}

}  // namespace ovg::cli
