#include "front/cli/HistoryCommand.h"

#include "record/history/History.h"

namespace ovg::cli {

int RunHistory(const Options& options, const Console& console) {
  using namespace record::history;
  HistoryRequest request;
  request.filter = HistoryFilter{options.gauges, options.bench, options.since, options.until};
  request.format = options.json ? HistoryFormat::Json : options.csv ? HistoryFormat::Csv : HistoryFormat::Table;
  request.logFiles = options.logFiles;
  request.journalDirectory = options.journalDirectory;
  request.journalFiles = options.journalFiles;
  switch (record::history::RunHistory(request, console.out, console.err)) {
    case HistoryStatus::Read:
      return kExitOk;
    case HistoryStatus::SourceUnread:
      return kExitSourceUnread;
    case HistoryStatus::NotHere:
      return kExitUsage;
  }
  return kExitSourceUnread;
}

}  // namespace ovg::cli
