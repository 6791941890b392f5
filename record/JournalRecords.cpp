#include "record/JournalRecords.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "record/Journal.h"
#include "record/JournalEntry.h"

namespace ovg::record {

bool JournalRecordsWanted() {
  const char* value = std::getenv(std::string(kJournalSwitch).c_str());
  if (value == nullptr) return true;
  std::string text(value);
  for (char& ch : text) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
  return text != "no" && text != "off" && text != "0" && text != "false";
}

void JournalRecords::Record(const GaugeResult& result) {
  // A journal that is not running takes an entry silently; one that refuses
  // it (too large, out of memory) is said for the gauge, and the next
  // gauge's entry is tried all the same.
  if (const int error = SendJournalEntry(JournalFields(result, program_)); error != 0) {
    std::fprintf(err_, "ovgauge: the journal did not take the record of %s: %s\n", result.listedName.c_str(),
                 std::strerror(error));
    std::fflush(err_);
  }
}

}  // namespace ovg::record
