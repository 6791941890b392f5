#pragma once
// Now in the machine's local time zone, as the gauge's clock is set from it.
#include <chrono>

#include "app/HostPlatform.h"  // LocalDateTime
#include "record/RecordTime.h"

namespace ovg::cli {

// Now, as the gauge's clock is set from it.
inline LocalDateTime LocalNow() {
  const auto now = std::chrono::system_clock::now();
  const std::tm local = record::LocalTime(std::chrono::system_clock::to_time_t(now));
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
