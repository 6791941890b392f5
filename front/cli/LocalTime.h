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

// A moment as the records keep it: local time in ISO 8601 with its offset
// from UTC, "2026-12-14T07:16:48+01:00", so that records of benches in other
// zones, or from either side of a change to summer time, compare. The offset
// is the difference of the local and the UTC calendar, which every C library
// gives alike (strftime's %z does not on Windows).
inline std::string RecordTime(std::chrono::system_clock::time_point when) {
  const std::time_t moment = std::chrono::system_clock::to_time_t(when);
  const std::tm local = LocalTime(moment);
  const std::tm utc = UtcTime(moment);
  auto civil = [](const std::tm& t) {
    using namespace std::chrono;
    const sys_days day = year_month_day(year(t.tm_year + 1900), month(static_cast<unsigned>(t.tm_mon + 1)),
                                        std::chrono::day(static_cast<unsigned>(t.tm_mday)));
    return static_cast<long>(day.time_since_epoch().count()) * 86400L + t.tm_hour * 3600L + t.tm_min * 60L + t.tm_sec;
  };
  // Zones lie within a day of UTC.
  const int offsetMinutes = static_cast<int>((civil(local) - civil(utc)) / 60);
  const int size = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", local.tm_year + 1900,
                local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                offsetMinutes < 0 ? '-' : '+', size / 60 % 100, size % 60);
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
