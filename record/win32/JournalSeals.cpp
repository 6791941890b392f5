// Windows keeps no systemd journal, and has no journalctl to check seals.
#include "record/history/JournalSeals.h"

namespace ovg::record::history {

SealChecker FindSealChecker() {
  SealChecker checker;
  checker.error = "--verify-key is not available on this system: it checks the seals of systemd's journal files "
                  "with journalctl";
  return checker;
}

CheckerRun RunSealChecker(const SealChecker&, const std::string&, const std::string&) { return {}; }

std::vector<std::string> LocalJournalFiles() { return {}; }

}  // namespace ovg::record::history
