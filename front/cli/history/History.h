#pragma once
// ovgauge history: the service records read back from the journal or from
// --log files, filtered, as a table, JSON lines or CSV.
#include "front/cli/CommandLine.h"
#include "front/cli/CommandExecution.h"

namespace ovg::cli {

// history: a source (a --log file, the journal) could not be read.
constexpr int kExitSourceUnread = 1;

// kExitOk when every source was read (with or without records), 1 when one
// could not be, kExitUsage when the source needs what this system lacks.
int RunHistory(const Options& options, const Console& console);

}  // namespace ovg::cli
