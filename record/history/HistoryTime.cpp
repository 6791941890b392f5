/*
 * Turns recorded or typed date text into seconds since 1970 (UTC). Parse checks the shape and the
 * calendar and yields fields with an optional offset. Moment converts them by plain arithmetic
 * when there is an offset, or through mktime in this machine's zone when there is none. UserMoment
 * tries keywords, then relative times, then Parse; RecordMoment uses Parse alone and demands
 * seconds.
 */
#include "record/history/HistoryTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

#include "record/RecordTime.h"

namespace ovg::record::history {
namespace {

struct Parsed {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  bool hasTime = false, hasSeconds = false;
  std::optional<int> offsetSeconds;  // east of UTC; empty: local time
};

// Reads exactly count digits at text[at].
bool Digits(std::string_view text, std::size_t& at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  at += count;
  return true;
}

bool Expect(std::string_view text, std::size_t& at, char c) {
  if (at >= text.size() || text[at] != c) return false;
  ++at;
  return true;
}

std::optional<Parsed> Parse(std::string_view text) {
  Parsed p;
  std::size_t at = 0;
  // Exactly four, two and two digits, so '2026-3-1' fails.
  if (!Digits(text, at, 4, p.year) || !Expect(text, at, '-') || !Digits(text, at, 2, p.month) ||
      !Expect(text, at, '-') || !Digits(text, at, 2, p.day)) {
    return std::nullopt;
  }
  // Anything after the date needs 'T' or a blank, then hours and minutes; a date alone skips this
  // and means 00:00:00 with no offset, the local midnight.
  if (at < text.size()) {
    if (text[at] != 'T' && text[at] != ' ') return std::nullopt;
    ++at;
    if (!Digits(text, at, 2, p.hour) || !Expect(text, at, ':') || !Digits(text, at, 2, p.minute)) return std::nullopt;
    p.hasTime = true;
    if (at < text.size() && text[at] == ':') {
      ++at;
      if (!Digits(text, at, 2, p.second)) return std::nullopt;
      p.hasSeconds = true;
      // Fraction digits are required but discarded, which truncates the moment to the second.
      if (at < text.size() && (text[at] == '.' || text[at] == ',')) {
        ++at;
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        if (at == start) return std::nullopt;
      }
    }
    if (at < text.size() && (text[at] == 'Z' || text[at] == 'z')) {
      ++at;
      p.offsetSeconds = 0;
    } else if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      const int sign = text[at++] == '-' ? -1 : 1;
      int hours = 0, minutes = 0;
      if (!Digits(text, at, 2, hours)) return std::nullopt;
      if (at < text.size() && text[at] == ':') ++at;
      // The colon is optional: '+01:00' and '+0100' both give 3600, and '-05:30' gives -19800.
      if (!Digits(text, at, 2, minutes) || hours > 23 || minutes > 59) return std::nullopt;
      p.offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    // Nothing may follow the offset, so '07:16:48 UTC' fails.
    if (at != text.size()) return std::nullopt;
  }
  const std::chrono::year_month_day date{std::chrono::year(p.year), std::chrono::month(static_cast<unsigned>(p.month)),
                                         std::chrono::day(static_cast<unsigned>(p.day))};
  // ok() rejects days the month lacks, like 2026-02-30; a second of 60 passes and lands on the
  // next minute's first second.
  if (!date.ok() || p.hour > 23 || p.minute > 59 || p.second > 60) return std::nullopt;
  return p;
}

std::int64_t UtcSeconds(int year, int month, int day, int hour, int minute, int second) {
  const std::chrono::sys_days days{std::chrono::year(year) / month / day};
  // E.g. 1970-01-02 01:00:00 is 1 day times 86400 plus 3600, giving 90000.
  return static_cast<std::int64_t>(days.time_since_epoch().count()) * 86400 + hour * 3600 + minute * 60 + second;
}

// The local calendar time, read in this machine's time zone (its daylight
// saving time as it was on that day).
std::int64_t LocalSeconds(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // -1 lets mktime decide whether daylight saving time applied on that day.
  local.tm_isdst = -1;
  return static_cast<std::int64_t>(std::mktime(&local));
}

std::int64_t Moment(const Parsed& p) {
  // The offset is east of UTC, so 07:16:48+01:00 is 06:16:48 UTC.
  if (p.offsetSeconds) return UtcSeconds(p.year, p.month, p.day, p.hour, p.minute, p.second) - *p.offsetSeconds;
  return LocalSeconds(p.year, p.month, p.day, p.hour, p.minute, p.second);
}

// The local midnight that begins the day of moment, daysBefore days earlier.
std::int64_t LocalMidnight(std::int64_t moment, int daysBefore) {
  const std::tm local = LocalTime(static_cast<std::time_t>(moment));
  // The day may fall to 0 or past the month's end (yesterday on the 1st, tomorrow on the 31st);
  // mktime normalises it into the previous or next month.
  return LocalSeconds(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday - daysBefore, 0, 0, 0);
}

// The seconds of a unit of a relative time, as journalctl reads them; 0
// for a word that is none.
std::int64_t UnitSeconds(std::string_view unit) {
  struct Unit {
    std::string_view names[4];
    std::int64_t seconds;
  };
  static constexpr Unit kUnits[] = {
      {{"s", "sec", "second", "seconds"}, 1},
      {{"m", "min", "minute", "minutes"}, 60},
      {{"h", "hr", "hour", "hours"}, 3600},
      {{"d", "day", "days", ""}, 86400},
      {{"w", "week", "weeks", ""}, 7 * 86400},
      {{"M", "month", "months", ""}, 2629800},    // 30.44 days, as systemd counts a month
      {{"y", "year", "years", ""}, 31557600},     // 365.25 days
  };
  // Matching is exact and case-sensitive, so 'M' is a month and 'm' a minute; the empty padding
  // names never match.
  for (const auto& u : kUnits) {
    for (const auto& name : u.names) {
      if (!name.empty() && name == unit) return u.seconds;
    }
  }
  // E.g. 'hrs' is retried as 'hr'.
  if (unit == "secs" || unit == "mins" || unit == "hrs") return UnitSeconds(unit.substr(0, unit.size() - 1));
  return 0;
}

// "-2h", "+1d 12h", "30min ago": seconds from now, as journalctl takes them
// (a number and a unit, one after another; "ago" or "-" is back in time).
std::optional<std::int64_t> RelativeSeconds(std::string_view text) {
  int sign = 0;
  if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
    sign = text.front() == '-' ? -1 : 1;
    text.remove_prefix(1);
  }
  constexpr std::string_view kAgo = " ago";
  // ' ago' needs text before it and no leading sign; text with neither is not relative, which lets
  // plain dates go on to Parse.
  if (text.size() > kAgo.size() && text.substr(text.size() - kAgo.size()) == kAgo) {
    if (sign != 0) return std::nullopt;
    sign = -1;
    text.remove_suffix(kAgo.size());
  }
  if (sign == 0) return std::nullopt;
  std::int64_t total = 0;
  std::size_t at = 0;
  bool any = false;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at == text.size()) break;
    const std::size_t digits = at;
    std::int64_t number = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      number = number * 10 + (text[at++] - '0');
      // Caps each number so that its product with the year unit stays well inside int64.
      if (number > 1000000000) return std::nullopt;
    }
    if (at == digits) return std::nullopt;
    while (at < text.size() && text[at] == ' ') ++at;
    const std::size_t letters = at;
    while (at < text.size() && ((text[at] >= 'a' && text[at] <= 'z') || (text[at] >= 'A' && text[at] <= 'Z'))) ++at;
    // A number without a unit, like '-5', rejects the whole text.
    const std::int64_t unit = UnitSeconds(text.substr(letters, at - letters));
    if (unit == 0) return std::nullopt;
    total += number * unit;
    any = true;
  }
  if (!any) return std::nullopt;
  // E.g. '-1h 30min' gives -5400, and '3 days ago' gives -259200.
  return sign * total;
}

}  // namespace

std::optional<std::int64_t> RecordMoment(std::string_view date) {
  const auto parsed = Parse(date);
  // Dates without seconds, which UserMoment accepts, give no moment here.
  if (!parsed || !parsed->hasSeconds) return std::nullopt;
  return Moment(*parsed);
}

std::optional<std::int64_t> UserMoment(std::string_view text, std::int64_t now) {
  if (text == "now") return now;
  if (text == "today") return LocalMidnight(now, 0);
  if (text == "yesterday") return LocalMidnight(now, 1);
  if (text == "tomorrow") return LocalMidnight(now, -1);
  if (const auto relative = RelativeSeconds(text)) return now + *relative;
  const auto parsed = Parse(text);
  if (!parsed) return std::nullopt;
  return Moment(*parsed);
}

std::string LocalIsoTime(std::int64_t moment) {
  // As the keepers write a record's moment.
  return RecordTime(std::chrono::system_clock::from_time_t(static_cast<std::time_t>(moment)));
}

}  // namespace ovg::record::history
