// ovg_log_appender FILE COUNT NAME: appends COUNT records through the
// --log writer, serial numbers NAME-1 to NAME-COUNT, as one more program
// appending to a log that others append to at the same time.
#include <cstdio>
#include <string>

#include "front/cli/ImageFiles.h"
#include "record/ServiceLog.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: ovg_log_appender FILE COUNT NAME\n");
    return 2;
  }
  ovg::record::ServiceLog log(argv[1], ovg::cli::ProgramVersion(), stderr);
  const int count = std::stoi(argv[2]);
  for (int i = 1; i <= count; ++i) {
    ovg::GaugeResult result;
    result.command = ovg::GaugeAction::Update;
    result.listedName = std::string(argv[3]) + "-" + std::to_string(i);
    result.wroteBios = true;
    result.biosSha256 = std::string(64, 'a');
    result.Conclude(ovg::ResultKind::Updated, "OK");
    log.Record(result);
  }
  return 0;
}
