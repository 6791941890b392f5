#include "record/Journal.h"

#include <cerrno>

namespace ovg::record {

bool IsJournalStream(int) { return false; }

int SendJournalEntry(const std::vector<std::string>&) { return ENOSYS; }

}  // namespace ovg::record
