#include "record/Journal.h"

namespace ovg::record {

bool IsJournalStream(int) { return false; }

// No journal runs here: the entry goes nowhere, as on a Linux machine
// without journald, and nothing is said.
int SendJournalEntry(const std::vector<std::string>&) { return 0; }

}  // namespace ovg::record
