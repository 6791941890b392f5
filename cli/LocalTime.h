#pragma once
// The calendar fields of a moment in the machine's local time zone.
#include <ctime>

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

}  // namespace ovg::cli
