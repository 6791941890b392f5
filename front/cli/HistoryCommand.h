#pragma once
// ovgauge history: the command line's options handed to the records' reader
// (record/history), and what it found as the exit status.
#include "front/cli/CommandExecution.h"
#include "front/cli/CommandLine.h"

namespace ovg::cli {

// history: a source (a --log file, the journal) could not be read.
constexpr int kExitSourceUnread = 1;

// kExitOk when every source was read (with or without records), 1 when one
// could not be, kExitUsage when the source needs what this system lacks.
int RunHistory(const Options& options, const Console& console);

}  // namespace ovg::cli
