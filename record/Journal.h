#pragma once
// The systemd journal: each record is sent to it wherever it runs, whether
// systemd started the program or a user typed it. On Windows there is none:
// no stream is the journal's and nothing is sent.
#include <string>
#include <string_view>
#include <vector>

namespace ovg::record {

// Whether the stream fd (1 or 2) is the one systemd connected to the
// journal. $JOURNAL_STREAM names that connection by device and inode, and a
// program started from a service inherits the variable while its output may
// go to a pipe or a file instead: only the same device and inode count.
bool IsJournalStream(int fd);

// The environment variable that keeps the records out of the journal:
// "no" (or "off", "0", "false"); any other value, or none, keeps them there.
inline constexpr std::string_view kJournalSwitch = "OVGAUGE_JOURNAL";

// Whether the records go to the journal: unless kJournalSwitch says no.
bool JournalRecordsWanted();

// Sends one structured entry of "NAME=value" fields; 0, or the system's
// error number.
int SendJournalEntry(const std::vector<std::string>& fields);

}  // namespace ovg::record
