/*
 * Windows has no journal: streams never qualify, and sends return ENOSYS.
 */
#include "front/cli/Journal.h"

#include <cerrno>

namespace ovg::cli {

bool IsJournalStream(int) { return false; }

int SendJournalEntry(const std::vector<std::string>&) { return ENOSYS; }

}  // namespace ovg::cli
