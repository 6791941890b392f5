/*
 * Copies the history options into one request for the records' reader, lets it print to the
 * console's streams, and turns the status it returns into this command's exit status.
 */
#include "front/cli/HistoryCommand.h"

#include "record/history/History.h"

namespace ovg::cli {

int RunHistory(const Options& options, const Console& console) {
  using namespace record::history;
  HistoryRequest request;
  HistoryFilter& filter = request.filter;
  filter.gauges = options.gauges;
  filter.bench = options.bench;
  filter.since = options.since;
  filter.until = options.until;
  filter.results = options.results;
  filter.commands = options.commands;
  filter.firmware = options.firmware;
  filter.signer = options.signer;
  // --json wins over --csv; with neither, the records are shown as a table.
  request.format = options.json ? HistoryFormat::Json : options.csv ? HistoryFormat::Csv : HistoryFormat::Table;
  request.summary = options.summary;
  // Only a given count is passed on; otherwise request.last keeps its own default.
  if (options.lastRecords) request.last = static_cast<std::size_t>(*options.lastRecords);
  request.logFiles = options.logFiles;
  request.journalDirectory = options.journalDirectory;
  request.journalFiles = options.journalFiles;
  request.verifyKey = options.verifyKey;
  request.verbose = options.verbose;
  switch (record::history::RunHistory(request, console.out, console.err)) {
    case HistoryStatus::Found:
      return kExitOk;
    case HistoryStatus::NothingFound:
      return kExitNothingFound;
    case HistoryStatus::NotVerified:
      return kExitNotVerified;
    case HistoryStatus::SourceUnread:
    case HistoryStatus::NotHere:
      return kExitUsage;
  }
  // Reached only for a status value outside the named cases.
  return kExitUsage;
}

}  // namespace ovg::cli
