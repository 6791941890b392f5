#pragma once
// What one gauge's run did: the record behind its result line, the summary
// table, the JSON object of --json and the service record of --log.
#include <string>

#include "app/GaugeIdentity.h"
#include "app/GaugeUpdater.h"

namespace ovg::cli {

struct Versions {
  std::string boot = gauge::kNoVersion, bios = gauge::kNoVersion, database = gauge::kNoVersion;
};

// What info found: the images an update compares with, where they come from
// and which of them it would write.
struct GaugeInfo {
  std::string carriedBios, carriedDatabase;
  bool biosFromFile = false, databaseFromFile = false;
  bool writesBios = false, writesDatabase = false;
  // It shows NO BIOS or NO DATA: an update was stopped halfway.
  bool updateAgain = false;
};

struct GaugeResult {
  std::string command;  // "info", "update" or "set"
  std::string serial;   // the name the gauge is listed under
  std::string port;     // the USB port it is plugged into; empty when unknown
  Versions before;
  Versions after;       // "?" where a run stopped half-way left it unknown
  // From the updater's record of the run: the images written completely,
  // and the part it was in when it failed.
  bool wroteBios = false;
  bool wroteDatabase = false;
  UpdatePart failedIn = UpdatePart::None;
  bool clockSet = false;
  int contrastSet = -1;  // the contrast set, -1 when it was left alone
  // After an update: the gauge was identified again (after holds what it
  // showed then).
  bool checkedAfter = false;
  bool ok = false;
  // Another program held the gauge: nothing was sent to it.
  bool busy = false;
  std::string message;  // "OK", or why the run failed
  std::string advice;   // what may help, for a message that needs it
  GaugeInfo info;       // info only
  double seconds = 0;
};

// "bios", "database", "clock and contrast", "closing"; empty for None.
const char* PartName(UpdatePart part);

}  // namespace ovg::cli
