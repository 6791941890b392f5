#pragma once
// The commands of ovgauge, run in a HID environment (the machine's or a
// simulated one).
#include <cstdio>

#include "front/cli/CommandLine.h"
#include "front/cli/HidEnvironment.h"

namespace ovg::cli {

constexpr int kExitOk = 0;
constexpr int kExitGaugeFailed = 1;
constexpr int kExitUsage = 2;

struct Console {
  std::FILE* out = stdout;
  std::FILE* err = stderr;
  bool terminal = false;     // out is a terminal: progress rewrites one line
  bool errTerminal = false;  // err is a terminal (progress goes there with --json)
  // systemd connected out or err to the journal: each result goes there as a
  // structured entry, which stands for its JSON line and its result line.
  bool outToJournal = false;
  bool errToJournal = false;
};

int RunCommand(const Options& options, HidEnvironment& environment, const Console& console);

}  // namespace ovg::cli
