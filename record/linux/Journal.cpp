#include "record/Journal.h"

#include <sys/stat.h>
#include <sys/uio.h>
// The entry carries our fields alone, not the source file and line it was
// sent from (which sd-journal.h's macros add otherwise).
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-journal.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>

namespace ovg::record {

bool IsJournalStream(int fd) {
  const char* stream = std::getenv("JOURNAL_STREAM");
  if (stream == nullptr) return false;
  std::uintmax_t device = 0, inode = 0;
  if (std::sscanf(stream, "%" SCNuMAX ":%" SCNuMAX, &device, &inode) != 2) return false;
  struct stat status {};
  if (fstat(fd, &status) != 0) return false;
  return status.st_dev == device && status.st_ino == inode;
}

int SendJournalEntry(const std::vector<std::string>& fields) {
  std::vector<iovec> entry;
  entry.reserve(fields.size());
  for (const auto& field : fields) entry.push_back({const_cast<char*>(field.data()), field.size()});
  // A value with a line end in it is sent whole.
  const int status = sd_journal_sendv(entry.data(), static_cast<int>(entry.size()));
  return status < 0 ? -status : 0;
}

}  // namespace ovg::record
