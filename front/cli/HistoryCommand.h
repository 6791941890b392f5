#pragma once
// ovgauge history: the command line's options handed to the records' reader
// (record/history), and what it found as the exit status.
#include "front/cli/CommandExecution.h"
#include "front/cli/CommandLine.h"

namespace ovg::cli {

// history's exit status follows grep's: kExitOk when records were found,
// kExitNothingFound when every source was read and no record matched,
// kExitUsage (2) for trouble: a usage error, or a source that could not be
// read, or is none (the records found are shown all the same).
constexpr int kExitNothingFound = 1;
// --verify-key: a journal file was altered, damaged or not sealed (its
// records are not shown; those of the files that verified are).
constexpr int kExitNotVerified = 3;

int RunHistory(const Options& options, const Console& console);

}  // namespace ovg::cli
