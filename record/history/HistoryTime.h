#pragma once
// Moments as history reads and shows them: the dates of the records (ISO 8601
// with the UTC offset, or the local time older --log files wrote) and the
// times a user types after --since and --until.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovg::record::history {

// Seconds since 1970 (UTC) of a record's date: "2026-12-14T07:16:48+01:00"
// (also "Z", "+0100", a blank for the "T", fractions of a second), or a
// local time without offset ("2026-03-01 14:02:11"), read in this machine's
// time zone as the bench that wrote it did. Empty when it is neither.
std::optional<std::int64_t> RecordMoment(std::string_view date);

// What a user may type: a record's date as above, a date alone (its
// midnight), a time without seconds ("2026-12-14 07:16"), "now", "today",
// "yesterday", "tomorrow", or a time relative to now as journalctl takes it
// ("-2h", "+1d", "-1h 30min", "3 days ago"; s, min, h, d, w, M, y and their
// long names). Empty when it is none of them.
std::optional<std::int64_t> UserMoment(std::string_view text, std::int64_t now);

// "2026-12-14T07:16:48+01:00": the moment in this machine's time zone.
std::string LocalIsoTime(std::int64_t moment);

}  // namespace ovg::record::history
