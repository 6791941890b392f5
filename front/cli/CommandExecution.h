#pragma once
// The commands of ovgauge, run in a HID environment (the machine's or a
// simulated one).
#include <cstdio>

#include "front/cli/CommandLine.h"
#include "hid/HidEnvironment.h"

namespace ovg::cli {

constexpr int kExitOk = 0;
constexpr int kExitGaugeFailed = 1;
constexpr int kExitUsage = 2;

struct Console {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool terminal = false;     // out is a terminal: progress rewrites one line
  bool errTerminal = false;  // err is a terminal (progress goes there with --json)
  // Each result goes to the journal as a structured entry (unless the user
  // turned it off: record/Journal.h).
  bool journalRecords = false;
  // systemd connected out or err to the journal, and the results go there as
  // entries: the entry stands for the result's JSON line and its result line.
  bool outToJournal = false;
  bool errToJournal = false;
};

int RunCommand(const Options& options, HidEnvironment& environment, const Console& console);

}  // namespace ovg::cli
