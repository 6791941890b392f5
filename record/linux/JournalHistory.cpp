// ovgauge's records read back from a systemd journal through sd-journal:
// the same matches journalctl takes (OVGAUGE_SERIAL=..., _HOSTNAME=...), so a
// gauge's history is found through the journal's index, not by reading every
// entry.
#include "record/history/JournalHistory.h"

#include <systemd/sd-journal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "record/RecordLines.h"
#include "record/history/HistoryTime.h"
#include "record/history/JournalSeals.h"

namespace ovg::record::history {
namespace {

using namespace record;

struct JournalCloser {
  void operator()(sd_journal* j) const { sd_journal_close(j); }
};
using Journal = std::unique_ptr<sd_journal, JournalCloser>;

// The journal's fields, each with the column of the --log record that holds
// the same value.
struct FieldColumn {
  std::string_view field;
  std::size_t column;
};
constexpr FieldColumn kFieldColumns[] = {
    {kFieldTime, Column("date")},
    {kFieldCommand, Column("command")},
    {kFieldSerial, Column("serial")},
    {kFieldBootloader, Column("bootloader")},
    {kFieldBiosBefore, Column("bios_before")},
    {kFieldDatabaseBefore, Column("database_before")},
    {kFieldBiosAfter, Column("bios_after")},
    {kFieldDatabaseAfter, Column("database_after")},
    {kFieldClockSet, Column("clock_set")},
    {kFieldContrastSet, Column("contrast_set")},
    {kFieldMessage, Column("result")},
    {kFieldWritten, Column("written")},
    {kFieldPort, Column("port")},
    {kFieldResult, Column("outcome")},
    {kFieldBiosSha256, Column("bios_sha256")},
    {kFieldDatabaseSha256, Column("database_sha256")},
    {"_HOSTNAME", Column("bench")},
    {kFieldVersion, Column("program")},
    {kFieldRecordId, Column("record_id")},
    {kFieldBiosSigner, Column("bios_signer")},
    {kFieldDatabaseSigner, Column("database_signer")},
    {kFieldCompletes, Column("completes")},
};

// What an error of sd-journal means for the file read, in plain words.
std::string SystemError(int negativeErrno) {
  switch (-negativeErrno) {
    case ENODATA:
    case EBADMSG:
    case EPROTONOSUPPORT:
    case EPROTO:
      return "it is no journal file, or a damaged one";
    case EACCES:
    case EPERM:
      return "this user may not read it (members of the group systemd-journal or adm read the system's journal)";
    case ENOENT:
      return "there is no such file";
    case EOPNOTSUPP:
      return "it was written by a newer systemd than this one reads";
    default:
      return std::strerror(-negativeErrno);
  }
}

int AddMatch(sd_journal* j, std::string_view field, const std::string& value) {
  const std::string match = std::string(field) + "=" + value;
  return sd_journal_add_match(j, match.data(), match.size());
}

// Whether the directory (or one below it, as a machine's own journal has)
// holds a journal file, as sd_journal_open_directory looks for them.
bool HoldsJournalFiles(const std::string& directory) { return !JournalFilesIn(directory).empty(); }

// The journal files in the directory (and one below it) that this user may
// not read: sd-journal leaves them out without a word.
std::vector<std::string> UnreadableFiles(const std::string& directory) {
  std::vector<std::string> files = JournalFilesIn(directory);
  std::erase_if(files, [](const std::string& file) { return access(file.c_str(), R_OK) == 0; });
  return files;
}

// Of several files sd-journal could not open together, the first that it
// cannot open alone.
std::string Unreadable(const std::vector<std::string>& files) {
  for (const auto& file : files) {
    sd_journal* j = nullptr;
    const char* paths[] = {file.c_str(), nullptr};
    if (sd_journal_open_files(&j, paths, 0) < 0) return file;
    sd_journal_close(j);
  }
  return files.front();
}

// Opens the source; an empty journal on error, which reading says.
Journal Open(const JournalSource& source, JournalReading& reading) {
  namespace fs = std::filesystem;
  sd_journal* j = nullptr;
  int r = 0;
  std::error_code ec;
  if (!source.directory.empty()) {
    if (!fs::is_directory(source.directory, ec)) {
      reading.error =
          source.directory + ": " + (fs::exists(source.directory, ec) ? "not a directory" : "no such directory");
      return nullptr;
    }
    r = sd_journal_open_directory(&j, source.directory.c_str(), 0);
  } else if (!source.files.empty()) {
    std::vector<const char*> paths;
    for (const auto& file : source.files) {
      if (!fs::is_regular_file(file, ec)) {
        reading.error = file + ": " + (fs::exists(file, ec) ? "not a journal file" : "no such file");
        return nullptr;
      }
      paths.push_back(file.c_str());
    }
    paths.push_back(nullptr);
    r = sd_journal_open_files(&j, paths.data(), 0);
  } else {
    r = sd_journal_open(&j, SD_JOURNAL_LOCAL_ONLY);
  }
  if (r < 0) {
    const std::string what = !source.directory.empty() ? source.directory + " as a journal"
                             : !source.files.empty()   ? Unreadable(source.files) + " as a journal file"
                                                       : std::string("this machine's journal");
    reading.error = "cannot open " + what + ": " + SystemError(r);
    return nullptr;
  }
  Journal journal(j);
  if (!source.directory.empty()) {
    if (!HoldsJournalFiles(source.directory)) reading.noFiles = "no journal files in " + source.directory;
    reading.unreadable = UnreadableFiles(source.directory);
  } else if (source.files.empty() && sd_journal_has_persistent_files(j) <= 0 && sd_journal_has_runtime_files(j) <= 0) {
    reading.noFiles = HoldsJournalFiles("/var/log/journal") || HoldsJournalFiles("/run/log/journal")
                          ? "no journal files this user may read (members of the group systemd-journal or adm "
                            "read the system's journal)"
                          : "this machine keeps no journal files (is systemd-journald running?)";
  }
  if (source.directory.empty() && source.files.empty()) {
    for (const char* folder : {"/var/log/journal", "/run/log/journal"}) {
      for (auto& file : UnreadableFiles(folder)) reading.unreadable.push_back(std::move(file));
    }
  }
  return journal;
}

// Every value of OVGAUGE_RECORD_FORMAT in the journal, as matches: together
// they select ovgauge's records and nothing else.
int MatchRecords(sd_journal* j) {
  std::vector<std::string> formats;
  if (const int r = sd_journal_query_unique(j, std::string(kFieldFormat).c_str()); r < 0) return r;
  const void* data = nullptr;
  std::size_t length = 0;
  SD_JOURNAL_FOREACH_UNIQUE(j, data, length) formats.emplace_back(static_cast<const char*>(data), length);
  for (const auto& format : formats) {
    if (const int r = sd_journal_add_match(j, format.data(), format.size()); r < 0) return r;
  }
  return static_cast<int>(formats.size());
}

// The filter's gauges and bench as matches, where the journal can take them:
// serial numbers alone or ports alone (a match on both fields would need
// both at once).
int MatchFilter(sd_journal* j, const HistoryFilter& filter) {
  const auto only = [&](GaugeSelector::By by) {
    return std::all_of(filter.gauges.begin(), filter.gauges.end(), [&](const GaugeSelector& g) { return g.by == by; });
  };
  const bool serials = only(GaugeSelector::By::Serial), ports = only(GaugeSelector::By::Port);
  for (const auto& gauge : filter.gauges) {
    if (!serials && !ports) break;
    if (const int r = AddMatch(j, serials ? kFieldSerial : kFieldPort, gauge.text); r < 0) return r;
  }
  if (filter.bench) {
    if (const int r = AddMatch(j, "_HOSTNAME", *filter.bench); r < 0) return r;
  }
  // Several values of one field: any of them.
  for (const auto& result : filter.results) {
    if (const int r = AddMatch(j, kFieldResult, result); r < 0) return r;
  }
  for (const auto& command : filter.commands) {
    if (const int r = AddMatch(j, kFieldCommand, command); r < 0) return r;
  }
  return 0;
}

// The record format of the current entry; 0 when it is not a number.
int EntryFormat(std::string_view value) {
  int format = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), format);
  return error == std::errc() && end == value.data() + value.size() ? format : 0;
}

}  // namespace

JournalReading ReadJournal(const JournalSource& source, const HistoryFilter& filter, RecordSink& sink) {
  JournalReading reading;
  const Journal journal = Open(source, reading);
  if (!journal) return reading;
  sd_journal* j = journal.get();
  int r = MatchRecords(j);
  if (r <= 0) {
    if (r < 0) reading.error = "cannot read the journal: " + SystemError(r);
    return reading;
  }
  if ((r = MatchFilter(j, filter)) < 0) {
    reading.error = "cannot search the journal: " + SystemError(r);
    return reading;
  }
  // As journalctl: from the first entry at --since on, up to the first one
  // after --until.
  r = filter.since ? sd_journal_seek_realtime_usec(j, static_cast<std::uint64_t>(*filter.since) * 1000000)
                   : sd_journal_seek_head(j);
  const std::uint64_t untilUsec =
      filter.until ? static_cast<std::uint64_t>(*filter.until) * 1000000 + 999999 : UINT64_MAX;
  HistoryRecord record;
  while (r >= 0 && (r = sd_journal_next(j)) > 0) {
    std::uint64_t usec = 0;
    if (sd_journal_get_realtime_usec(j, &usec) < 0) continue;
    if (usec > untilUsec) break;
    for (auto& field : record.fields) field.clear();
    int format = 0;
    const void* data = nullptr;
    std::size_t length = 0;
    SD_JOURNAL_FOREACH_DATA(j, data, length) {
      const std::string_view item(static_cast<const char*>(data), length);
      const auto equals = item.find('=');
      if (equals == std::string_view::npos) continue;
      const std::string_view name = item.substr(0, equals), value = item.substr(equals + 1);
      if (name == kFieldFormat) {
        format = EntryFormat(value);
        continue;
      }
      for (const auto& [field, column] : kFieldColumns) {
        if (field == name) {
          record[column].assign(value);
          break;
        }
      }
    }
    if (format > kRecordFormat) {
      ++reading.newerFormat;
      reading.newestFormat = std::max(reading.newestFormat, format);
      continue;
    }
    if (format < 1) continue;
    // An unknown version is absent from the entries ovgauge writes now; an
    // older one wrote "?" or "---".
    for (const std::size_t column : {Column("bootloader"), Column("bios_before"), Column("database_before"),
                                     Column("bios_after"), Column("database_after")}) {
      record[column] = RecordedVersion(record[column]);
    }
    record.moment = static_cast<std::int64_t>(usec / 1000000);
    if (record[Column("date")].empty()) record[Column("date")] = LocalIsoTime(*record.moment);
    ++reading.records;
    sink.Take(record);
  }
  if (r < 0) reading.error = "cannot read the journal: " + SystemError(r);
  return reading;
}

}  // namespace ovg::record::history
