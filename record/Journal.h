#pragma once
// The systemd journal, for a program systemd started with its output
// connected to it. On Windows there is none: no stream is the journal's and
// nothing is sent.
#include <string>
#include <vector>

namespace ovg::record {

// Whether the stream fd (1 or 2) is the one systemd connected to the
// journal. $JOURNAL_STREAM names that connection by device and inode, and a
// program started from a service inherits the variable while its output may
// go to a pipe or a file instead: only the same device and inode count.
bool IsJournalStream(int fd);

// Sends one structured entry of "NAME=value" fields; 0, or the system's
// error number.
int SendJournalEntry(const std::vector<std::string>& fields);

}  // namespace ovg::record
