#include "record/history/HistoryFilter.h"

#include <algorithm>
#include <string_view>

namespace ovg::record::history {
namespace {

std::string Lower(std::string_view text) {
  std::string key(text);
  for (char& ch : key) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return key;
}

// "v1.5" and "1.5" name the same version; letters in any case.
std::string VersionKey(std::string_view text) {
  if (!text.empty() && (text.front() == 'v' || text.front() == 'V')) text.remove_prefix(1);
  return Lower(text);
}

bool AnyOf(const std::vector<std::string>& wanted, const std::string& value) {
  return wanted.empty() || std::find(wanted.begin(), wanted.end(), value) != wanted.end();
}

}  // namespace

bool HistoryFilter::Matches(const HistoryRecord& record) const {
  if (!gauges.empty()) {
    // The selectors of update and set, so that --serial and --port mean the
    // same gauge here as there.
    RosterEntry entry;
    entry.key = entry.name = record[Column("serial")];
    entry.port = record[Column("port")];
    if (std::none_of(gauges.begin(), gauges.end(), [&](const GaugeSelector& g) { return g.Matches(entry); })) {
      return false;
    }
  }
  if (bench && record[Column("bench")] != *bench) return false;
  if (!AnyOf(results, record[Column("outcome")]) || !AnyOf(commands, record[Column("command")])) return false;
  if (firmware) {
    const std::string key = VersionKey(*firmware);
    if (VersionKey(record[Column("bios_after")]) != key && VersionKey(record[Column("database_after")]) != key) {
      return false;
    }
  }
  // Fingerprints are hexadecimal: compared in any case, as the words.
  if (signer && Lower(record[Column("bios_signer")]) != Lower(*signer) &&
      Lower(record[Column("database_signer")]) != Lower(*signer)) {
    return false;
  }
  if (HasTimes()) {
    if (!record.moment) return false;
    if (since && *record.moment < *since) return false;
    if (until && *record.moment > *until) return false;
  }
  return true;
}

}  // namespace ovg::record::history
