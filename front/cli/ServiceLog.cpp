/*
 * Appends each concluded result to the log file as a service record and says so on err when
 * appending fails.
 */
#include "front/cli/ServiceLog.h"

#include "front/cli/ResultOutput.h"

namespace ovg::cli {

void ServiceLog::Record(const GaugeResult& result) {
  if (!AppendServiceRecords(file_, {result})) {
    std::fprintf(err_, "ovgauge: cannot append to the log file %s\n", file_.c_str());
  }
}

}  // namespace ovg::cli
