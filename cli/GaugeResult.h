#pragma once
// What one gauge's run did: the record behind the summary table, the JSON
// object of --json and the service record of --log.
#include <string>

#include "app/GaugeIdentity.h"

namespace ovg::cli {

struct Versions {
  std::string boot = gauge::kNoVersion, bios = gauge::kNoVersion, database = gauge::kNoVersion;
};

struct GaugeResult {
  std::string command;  // "update" or "set"
  std::string serial;   // the name the gauge is listed under
  Versions before;
  Versions after;       // "?" where a run stopped half-way left it unknown
  bool wroteBios = false;
  bool wroteDatabase = false;
  bool clockSet = false;
  int contrastSet = -1;  // the contrast set, -1 when it was left alone
  bool ok = false;
  // Another program held the gauge: nothing was sent to it.
  bool busy = false;
  std::string message;  // "OK", or why the run failed
  double seconds = 0;
};

}  // namespace ovg::cli
