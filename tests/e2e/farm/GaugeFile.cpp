/*
 * Turns a gauge description into a GaugeFile and loads its fault lines into a SimulatedGauge.
 * ParseGaugeFile reads the text one line at a time, drops a trailing CR, splits the line into
 * words and acts on the first word. Any bad line throws std::runtime_error that names the line
 * number and text, so nothing partly parsed comes back. Keys that hold one value take the last
 * line that sets them, while fault and stall lines add up in file order. ArmFaults replays only
 * the fault lines; the stalls and the restart plan stay in the GaugeFile.
 */
#include "GaugeFile.h"

#include <sstream>
#include <stdexcept>

namespace ovg::e2e {
namespace {

[[noreturn]] void Bad(int lineNumber, const std::string& line, const std::string& why) {
  throw std::runtime_error("gauge file line " + std::to_string(lineNumber) + " \"" + line + "\": " + why);
}

// Accepts decimal and 0x-prefixed hexadecimal.
std::optional<std::uint32_t> Number(const std::string& token) {
  try {
    std::size_t used = 0;
    // Base 0 reads "31" and "0x1F" both as 31, and reads a leading 0 as octal, so "010" is 8. used
    // must cover the whole token, so "12abc" is rejected. No digits or overflow makes stoul throw,
    // and the catch below returns empty.
    const unsigned long value = std::stoul(token, &used, 0);
    if (used != token.size() || value > 0xFFFFFFFFul) return std::nullopt;
    return static_cast<std::uint32_t>(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// "1.2" gives (1, 2). "1.2.3" fails because "2.3" is not a whole number, and each part must be at
// most 255.
std::optional<std::pair<int, int>> VersionPair(const std::string& token) {
  const auto dot = token.find('.');
  if (dot == std::string::npos) return std::nullopt;
  const auto major = Number(token.substr(0, dot));
  const auto minor = Number(token.substr(dot + 1));
  if (!major || !minor || *major > 255 || *minor > 255) return std::nullopt;
  return std::pair<int, int>(static_cast<int>(*major), static_cast<int>(*minor));
}

// Compares with ReportKindName itself, so the parser and the printer use one spelling for each
// kind.
std::optional<ReportKind> KindByName(const std::string& name) {
  for (ReportKind kind : {ReportKind::Command, ReportKind::DataWrite, ReportKind::DataRead, ReportKind::StatusRead}) {
    if (name == ReportKindName(kind)) return kind;
  }
  return std::nullopt;
}

}  // namespace

const char* ReportKindName(ReportKind kind) {
  switch (kind) {
    case ReportKind::Command: return "Command";
    case ReportKind::DataWrite: return "DataWrite";
    case ReportKind::DataRead: return "DataRead";
    case ReportKind::StatusRead: return "StatusRead";
  }
  // Reached only for a value outside the four enumerators.
  return "?";
}

GaugeFile ParseGaugeFile(const std::string& text) {
  GaugeFile file;
  std::istringstream lines(text);
  std::string line;
  int lineNumber = 0;
  while (std::getline(lines, line)) {
    // Blank and comment lines are counted too, so the number in an error matches the line in the
    // text.
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::vector<std::string> w;
    for (std::string word; words >> word;) w.push_back(word);
    // The >> operator never yields an empty word, so w[0][0] is valid. A line is a comment only
    // when its first word starts with '#'.
    if (w.empty() || w[0][0] == '#') continue;
    const std::string& key = w[0];

    auto number16 = [&](std::size_t i) {
      if (i >= w.size()) Bad(lineNumber, line, "value missing");
      const auto v = Number(w[i]);
      if (!v || *v > 0xFFFF) Bad(lineNumber, line, "not a 16-bit number: " + w[i]);
      return static_cast<std::uint16_t>(*v);
    };
    auto version = [&]() {
      if (w.size() != 2) Bad(lineNumber, line, "expects one version major.minor");
      const auto v = VersionPair(w[1]);
      if (!v) Bad(lineNumber, line, "not a version: " + w[1]);
      return *v;
    };

    if (key == "serial") {
      // The rest of the line, so a serial number may hold spaces.
      const auto at = line.find("serial") + 6;
      const auto begin = line.find_first_not_of(" \t", at);
      file.serial = begin == std::string::npos ? std::string() : line.substr(begin);
    } else if (key == "no-serial") {
      file.serial.reset();
    } else if (key == "preset") {
      if (w.size() != 2) Bad(lineNumber, line, "expects one preset");
      if (w[1] != "needs-both" && w[1] != "up-to-date" && w[1] != "no-bios" && w[1] != "blank") {
        Bad(lineNumber, line, "unknown preset");
      }
      file.preset = w[1];
    } else if (key == "vid") {
      // number16 reads only word 1, so extra words after vid, pid or version are ignored.
      file.vendorId = number16(1);
    } else if (key == "pid") {
      file.productId = number16(1);
    } else if (key == "version") {
      file.versionNumber = number16(1);
    } else if (key == "boot") {
      file.bootLoader = version();
    } else if (key == "requires") {
      file.requiredTool = version();
    } else if (key == "latency") {
      // Exactly one word must follow the key; otherwise ms stays empty and Bad throws.
      const auto ms = w.size() == 2 ? Number(w[1]) : std::nullopt;
      if (!ms || *ms > 1000) Bad(lineNumber, line, "expects milliseconds up to 1000");
      file.latencyMs = *ms;
    } else if (key == "fail" || key == "vanish") {
      // Example: "fail DataRead 3" stores action Fail, kind DataRead and nth 3.
      if (w.size() != 3) Bad(lineNumber, line, "expects a report kind and a count");
      FaultLine fault;
      fault.action = key == "fail" ? FaultLine::Action::Fail : FaultLine::Action::Vanish;
      const auto kind = KindByName(w[1]);
      if (!kind) Bad(lineNumber, line, "unknown report kind " + w[1]);
      fault.kind = *kind;
      const auto nth = Number(w[2]);
      if (!nth || *nth < 1) Bad(lineNumber, line, "count must be 1 or more");
      fault.nth = static_cast<int>(*nth);
      file.faults.push_back(fault);
    } else if (key == "stall" || key == "withhold") {
      if (w.size() != 4) Bad(lineNumber, line, "expects a report kind, a count and milliseconds");
      StallLine stall;
      stall.withhold = key == "withhold";
      const auto kind = KindByName(w[1]);
      if (!kind) Bad(lineNumber, line, "unknown report kind " + w[1]);
      stall.kind = *kind;
      const auto nth = Number(w[2]);
      if (!nth || *nth < 1) Bad(lineNumber, line, "count must be 1 or more");
      stall.nth = static_cast<int>(*nth);
      const auto ms = Number(w[3]);
      if (!ms || *ms > 60000) Bad(lineNumber, line, "expects milliseconds up to 60000");
      stall.ms = static_cast<unsigned>(*ms);
      file.stalls.push_back(stall);
    } else if (key == "restart") {
      // "restart off" drops a plan set by an earlier line, and continue moves on to the next line.
      if (w.size() == 2 && w[1] == "off") {
        file.restart.reset();
        continue;
      }
      // "restart 500" sets returnAfter to 500 ms and keeps RestartPlan's default fault. "restart
      // 500 never" also sets NeverReturns. Four or more words fail here.
      const auto ms = w.size() >= 2 && w.size() <= 3 ? Number(w[1]) : std::nullopt;
      if (!ms || *ms > 60000) Bad(lineNumber, line, "expects milliseconds up to 60000 and a fault, or off");
      RestartPlan plan;
      plan.returnAfter = std::chrono::milliseconds(*ms);
      if (w.size() == 3) {
        if (w[2] == "never") {
          plan.fault = RestartFault::NeverReturns;
        } else if (w[2] == "old-versions") {
          plan.fault = RestartFault::KeepsOldVersions;
        } else if (w[2] == "no-serial") {
          plan.fault = RestartFault::LosesSerial;
        } else {
          Bad(lineNumber, line, "unknown restart fault " + w[2]);
        }
      }
      file.restart = plan;
    } else if (key == "refuse" || key == "fail-command" || key == "vanish-command") {
      FaultLine fault;
      // name=value options may appear anywhere and do not count as positions. Example: "refuse
      // 0x20 * 7 result=3" sets code 0x20, leaves value16 unset, and sets value32 to 7 and result
      // to 3.
      fault.action = key == "refuse"         ? FaultLine::Action::Refuse
                     : key == "fail-command" ? FaultLine::Action::FailCommand
                                             : FaultLine::Action::VanishCommand;
      std::size_t positional = 0;
      for (std::size_t i = 1; i < w.size(); ++i) {
        const auto eq = w[i].find('=');
        if (eq != std::string::npos) {
          const std::string name = w[i].substr(0, eq);
          const auto value = Number(w[i].substr(eq + 1));
          if (!value) Bad(lineNumber, line, "not a number: " + w[i]);
          if (name == "result" && *value <= 0xFFFF) {
            fault.result = static_cast<std::uint16_t>(*value);
          } else if (name == "nth" && *value >= 1) {
            fault.nth = static_cast<int>(*value);
          } else {
            Bad(lineNumber, line, "bad option " + w[i]);
          }
          continue;
        }
        // A "*" takes its position but leaves that field of match unset, so later values still
        // land in the right place.
        const bool any = w[i] == "*";
        const auto value = any ? std::optional<std::uint32_t>() : Number(w[i]);
        if (!any && !value) Bad(lineNumber, line, "not a number: " + w[i]);
        switch (positional++) {
          case 0:
            if (value && *value > 0xFF) Bad(lineNumber, line, "command code above 255");
            if (value) fault.match.code = static_cast<std::uint8_t>(*value);
            break;
          case 1:
            if (value && *value > 0xFFFF) Bad(lineNumber, line, "16-bit value too large");
            if (value) fault.match.value16 = static_cast<std::uint16_t>(*value);
            break;
          case 2:
            if (value) fault.match.value32 = *value;
            break;
          default:
            Bad(lineNumber, line, "too many values");
        }
      }
      // A lone "*" counts as a position, so "refuse *" passes this check with no field of match
      // set.
      if (positional == 0) Bad(lineNumber, line, "expects at least a command code");
      file.faults.push_back(fault);
    } else {
      Bad(lineNumber, line, "unknown key " + key);
    }
  }
  return file;
}

void ArmFaults(SimulatedGauge& gauge, const std::vector<FaultLine>& faults) {
  // Clearing first makes each armed set replace the last one rather than add to it, in line with
  // faults being armed afresh each time the file is written.
  gauge.ClearFaults();
  for (const FaultLine& f : faults) {
    switch (f.action) {
      case FaultLine::Action::Fail: gauge.FailReport(f.kind, f.nth); break;
      case FaultLine::Action::Vanish: gauge.VanishAt(f.kind, f.nth); break;
      case FaultLine::Action::Refuse: gauge.RefuseCommand(f.match, f.result, f.nth); break;
      case FaultLine::Action::FailCommand: gauge.FailCommand(f.match, f.nth); break;
      case FaultLine::Action::VanishCommand: gauge.VanishAtCommand(f.match, f.nth); break;
    }
  }
}

}  // namespace ovg::e2e
