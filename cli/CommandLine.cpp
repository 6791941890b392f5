#include "cli/CommandLine.h"

#include <algorithm>
#include <charconv>

namespace ovg::cli {
namespace {

bool ParseInt(const std::string& text, long long min, long long max, long long& value) {
  if (text.empty()) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto [rest, error] = std::from_chars(begin, end, value);
  return error == std::errc() && rest == end && value >= min && value <= max;
}

// Splits "--name=value" into name and value.
bool SplitValue(const std::string& argument, std::string& name, std::optional<std::string>& value) {
  if (argument.rfind("--", 0) != 0) return false;
  const auto equals = argument.find('=');
  name = argument.substr(0, equals);
  if (equals != std::string::npos) value = argument.substr(equals + 1);
  return true;
}

std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const auto comma = text.find(',', start);
    const auto end = comma == std::string::npos ? text.size() : comma;
    parts.push_back(text.substr(start, end - start));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return parts;
}

}  // namespace

const std::vector<std::string>& SimulatedGaugeKinds() {
  static const std::vector<std::string> kinds{"needs-update", "up-to-date", "no-bios", "refuses-block",
                                              "vanishes"};
  return kinds;
}

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
  ParseResult result;
  Options& o = result.options;
  bool contrastGiven = false;
  bool noContrast = false;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string name;
    std::optional<std::string> value;
    // Options that take a value accept "--name value" and "--name=value".
    auto takeValue = [&](const char* what) -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0) return arguments[++i];
      result.error = std::string("option ") + name + " needs " + what;
      return std::nullopt;
    };

    if (!SplitValue(argument, name, value)) {
      if (o.command != Command::None) {
        result.error = "unexpected argument '" + argument + "'";
        return result;
      }
      if (argument == "list") {
        o.command = Command::List;
      } else if (argument == "info") {
        o.command = Command::Info;
      } else if (argument == "update") {
        o.command = Command::Update;
      } else if (argument == "set") {
        o.command = Command::Set;
      } else {
        result.error = "unknown command '" + argument + "'";
        return result;
      }
      continue;
    }

    if (name == "--help" || name == "-h") {
      o.help = true;
    } else if (name == "--version") {
      o.version = true;
    } else if (name == "--trace") {
      o.trace = true;
    } else if (name == "--json") {
      o.json = true;
    } else if (name == "--all") {
      o.all = true;
    } else if (name == "--no-clock") {
      o.setClock = false;
    } else if (name == "--no-contrast") {
      noContrast = true;
    } else if (name == "--serial") {
      auto v = takeValue("a serial number");
      if (!v) return result;
      o.serial = *v;
    } else if (name == "--log") {
      auto v = takeValue("a file name");
      if (!v) return result;
      o.logFile = *v;
    } else if (name == "--contrast") {
      auto v = takeValue("a number");
      if (!v) return result;
      long long contrast = 0;
      if (!ParseInt(*v, kContrastMin, kContrastMax, contrast)) {
        result.error = "contrast must be a whole number from 0 to 47, not '" + *v + "'";
        return result;
      }
      o.contrast = static_cast<std::int32_t>(contrast);
      contrastGiven = true;
    } else if (name == "--wait") {
      // The number of seconds is optional: "--wait" alone waits without limit.
      std::optional<std::string> seconds = value;
      if (!seconds && i + 1 < arguments.size()) {
        long long probe = 0;
        if (ParseInt(arguments[i + 1], 0, 86400, probe)) seconds = arguments[++i];
      }
      long long wait = kDefaultWaitSeconds;
      if (seconds && !ParseInt(*seconds, 0, 86400, wait)) {
        result.error = "--wait takes a number of seconds, not '" + *seconds + "'";
        return result;
      }
      o.waitSeconds = static_cast<int>(wait);
    } else if (name == "--simulate") {
      o.simulate = value ? SplitList(*value) : std::vector<std::string>{"needs-update"};
      for (const auto& kind : o.simulate) {
        const auto& kinds = SimulatedGaugeKinds();
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) {
          result.error = "unknown simulated gauge '" + kind + "'";
          return result;
        }
      }
    } else if (name == "--simulate-delay") {
      auto v = takeValue("milliseconds");
      if (!v) return result;
      long long delay = 0;
      if (!ParseInt(*v, 0, 600000, delay)) {
        result.error = "--simulate-delay takes milliseconds, not '" + *v + "'";
        return result;
      }
      o.simulateDelayMs = static_cast<int>(delay);
    } else {
      result.error = "unknown option '" + name + "'";
      return result;
    }
  }

  if (contrastGiven && noContrast) {
    result.error = "--contrast and --no-contrast contradict each other";
    return result;
  }
  o.setContrast = !noContrast;
  if (o.help || o.version) return result;
  if (o.command == Command::None) {
    result.error = "no command given";
    return result;
  }
  const bool gaugeOptions = o.serial.has_value();
  if (o.command == Command::List && gaugeOptions) {
    result.error = "list takes no --serial";
    return result;
  }
  if (o.command != Command::Update && (o.all || o.waitSeconds)) {
    result.error = "--all and --wait belong to update";
    return result;
  }
  if ((o.command == Command::List || o.command == Command::Info) &&
      (contrastGiven || noContrast || !o.setClock)) {
    result.error = "clock and contrast options belong to update and set";
    return result;
  }
  return result;
}

std::string UsageText() {
  return "usage: ovgauge [global options] COMMAND [options]\n"
         "\n"
         "Commands:\n"
         "  list                 the connected gauges, one serial number per line\n"
         "  info                 the gauge's boot-loader, BIOS and database versions beside the carried ones\n"
         "  update               write the images the gauge needs, then set its clock and contrast\n"
         "  set                  set the gauge's clock and contrast only\n"
         "\n"
         "Options of info, update and set:\n"
         "  --serial S           the gauge with serial number S (needed when several are connected)\n"
         "Options of update and set:\n"
         "  --no-clock           leave the gauge's clock alone\n"
         "  --no-contrast        leave the display contrast alone\n"
         "  --contrast N         display contrast, 0 to 47 (default 20)\n"
         "Options of update:\n"
         "  --all                write both images, whatever the gauge holds\n"
         "  --wait [SECONDS]     wait for a gauge to be plugged in (no limit without SECONDS)\n"
         "\n"
         "Global options:\n"
         "  --simulate[=KINDS]   use simulated gauges instead of real ones; KINDS is a comma-separated\n"
         "                       list of needs-update (default), up-to-date, no-bios, refuses-block,\n"
         "                       vanishes\n"
         "  --simulate-delay MS  plug the simulated gauges in after MS milliseconds\n"
         "  --trace              print every report exchanged with the gauge in hexadecimal\n"
         "  --json               print the results of list and info as JSON\n"
         "  --log FILE           append a service record of this run to FILE (CSV)\n"
         "  --version            print the version and the carried images' versions\n"
         "  --help               print this text\n"
         "\n"
         "Exit status: 0 success, 1 the gauge refused or failed, 2 usage error.\n";
}

}  // namespace ovg::cli
