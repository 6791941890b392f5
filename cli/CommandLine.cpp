/*
 * Turns ovgauge's argument list into an Options record or a usage error, and supplies the usage
 * text and the test for whether a command works on several gauges. ParseCommandLine walks the
 * arguments once. A bare word names the command. Each "--" argument is split into a name and an
 * optional inline value, and options that need a value may take the next argument instead. After
 * the walk, it checks the combinations that depend on the command. Any error returns at once with
 * result.error set, and the options are filled only as far as the walk got.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <iterator>

namespace ovg::cli {
namespace {

// Accepts the text only if std::from_chars used all of it without error and the number lies in
// [min, max]; "", " 12", "+5" and "12x" all fail.
bool ParseInt(const std::string& text, long long min, long long max, long long& value) {
  if (text.empty()) return false;
  const char* begin = text.data();
  const char* end = begin + text.size();
  const auto [rest, error] = std::from_chars(begin, end, value);
  return error == std::errc() && rest == end && value >= min && value <= max;
}

// Splits "--name=value" into name and value.
bool SplitValue(const std::string& argument, std::string& name, std::optional<std::string>& value) {
  // The "--" prefix test: a bare word or a single-dash argument returns false here and is handled
  // as a command word.
  if (argument.rfind("--", 0) != 0) return false;
  const auto equals = argument.find('=');
  // With no '=', equals is npos and the name is the whole argument; "--log=a=b" splits at the
  // first '=' into "--log" and "a=b".
  name = argument.substr(0, equals);
  if (equals != std::string::npos) value = argument.substr(equals + 1);
  return true;
}

// Every comma starts a new piece and empty pieces are kept: "a,,b" gives "a", "", "b" and "a,"
// gives "a", "". An empty piece later fails the known-kind check.
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  // The <= lets the loop run once more after a trailing comma, so that comma yields its empty
  // final piece.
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

// Built once on first use; the --simulate check compares every requested kind against this list.
const std::vector<std::string>& SimulatedGaugeKinds() {
  static const std::vector<std::string> kinds{"needs-update", "up-to-date", "no-bios", "refuses-block",
                                              "vanishes"};
  return kinds;
}

ParseResult ParseCommandLine(const std::vector<std::string>& arguments) {
  ParseResult result;
  Options& o = result.options;
  // Kept apart from o.setContrast so the clash between --contrast and --no-contrast is judged
  // after all arguments, in whatever order they came.
  bool contrastGiven = false;
  bool noContrast = false;

  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    std::string name;
    std::optional<std::string> value;
    // Options that take a value accept "--name value" and "--name=value".
    auto takeValue = [&](const char* what) -> std::optional<std::string> {
      if (value) return value;
      // "--serial --json" is an error ("needs a serial number"); --json is never swallowed as the
      // serial.
      if (i + 1 < arguments.size() && arguments[i + 1].rfind("--", 0) != 0) return arguments[++i];
      result.error = std::string("option ") + name + " needs " + what;
      return std::nullopt;
    };

    if (!SplitValue(argument, name, value)) {
      // Only one command word is allowed; "update extra" fails here as an unexpected argument.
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
      } else if (argument == "watch") {
        o.command = Command::Watch;
      } else {
        result.error = "unknown command '" + argument + "'";
        return result;
      }
      continue;
    }

    // These never take a value, so "--json=1" is refused. --wait and --simulate are absent because
    // their value is optional.
    static const char* const kFlags[] = {"--help", "--version", "--trace", "--json", "--all",
                                         "--no-clock", "--no-contrast", "--every"};
    if (value && std::find(std::begin(kFlags), std::end(kFlags), name) != std::end(kFlags)) {
      result.error = "option " + name + " takes no value";
      return result;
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
      // Duplicate serials are refused, so each named gauge appears once in o.serials.
      if (std::find(o.serials.begin(), o.serials.end(), *v) != o.serials.end()) {
        result.error = "serial number " + *v + " is given twice";
        return result;
      }
      o.serials.push_back(*v);
    } else if (name == "--every") {
      o.every = true;
    } else if (name == "--bios" || name == "--database") {
      auto v = takeValue("a file name");
      if (!v) return result;
      // takeValue lets "--bios=" through with an empty value; this check turns that into an error.
      if (v->empty()) {
        result.error = "option " + name + " needs a file name";
        return result;
      }
      (name == "--bios" ? o.biosFile : o.databaseFile) = *v;
    } else if (name == "--log") {
      auto v = takeValue("a file name");
      if (!v) return result;
      o.logFile = *v;
    } else if (name == "--contrast") {
      auto v = takeValue("a number");
      if (!v) return result;
      long long contrast = 0;
      // Range comes from kContrastMin and kContrastMax, 0 to 47, the same bounds as the message.
      if (!ParseInt(*v, kContrastMin, kContrastMax, contrast)) {
        result.error = "contrast must be a whole number from 0 to 47, not '" + *v + "'";
        return result;
      }
      o.contrast = static_cast<std::int32_t>(contrast);
      contrastGiven = true;
    } else if (name == "--wait") {
      // The number of seconds is optional: "--wait" alone waits without limit.
      std::optional<std::string> seconds = value;
      // The next argument is taken only if it reads as 0 to 86400 seconds. In "--wait update",
      // "update" stays the command and the wait has no limit.
      if (!seconds && i + 1 < arguments.size()) {
        long long probe = 0;
        if (ParseInt(arguments[i + 1], 0, 86400, probe)) seconds = arguments[++i];
      }
      // Even a bare "--wait" leaves waitSeconds engaged (at 0), which is what the later "--wait
      // belongs to update" check tests.
      long long wait = kDefaultWaitSeconds;
      if (seconds && !ParseInt(*seconds, 0, 86400, wait)) {
        result.error = "--wait takes a number of seconds, not '" + *seconds + "'";
        return result;
      }
      o.waitSeconds = static_cast<int>(wait);
    } else if (name == "--simulate") {
      // --simulate only reads an inline value. A bare "--simulate" means one needs-update gauge,
      // and in "--simulate 3" the "3" is read as a command word.
      o.simulate = value ? SplitList(*value) : std::vector<std::string>{"needs-update"};
      // A number instead of kinds: that many gauges that need both images.
      long long count = 0;
      // A leading digit means a count: "--simulate=8" becomes eight "needs-update" entries. "0",
      // "65" and "8,up-to-date" fail ParseInt and are errors.
      if (value && !value->empty() && std::isdigit(static_cast<unsigned char>((*value)[0]))) {
        if (!ParseInt(*value, 1, kMostSimulatedGauges, count)) {
          result.error = "--simulate takes kinds or a number of gauges from 1 to " +
                         std::to_string(kMostSimulatedGauges) + ", not '" + *value + "'";
          return result;
        }
        o.simulate.assign(static_cast<std::size_t>(count), "needs-update");
      }
      // Runs in the count case too, where every entry is the known "needs-update".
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
      // At most 600000 ms, i.e. ten minutes; the same bound holds for --simulate-interval.
      if (!ParseInt(*v, 0, 600000, delay)) {
        result.error = "--simulate-delay takes milliseconds, not '" + *v + "'";
        return result;
      }
      o.simulateDelayMs = static_cast<int>(delay);
    } else if (name == "--simulate-interval") {
      auto v = takeValue("milliseconds");
      if (!v) return result;
      long long interval = 0;
      if (!ParseInt(*v, 0, 600000, interval)) {
        result.error = "--simulate-interval takes milliseconds, not '" + *v + "'";
        return result;
      }
      o.simulateIntervalMs = static_cast<int>(interval);
    } else {
      result.error = "unknown option '" + name + "'";
      return result;
    }
  }

  if (contrastGiven && noContrast) {
    result.error = "--contrast and --no-contrast contradict each other";
    return result;
  }
  // Decided only after the loop, once both contrast flags are known.
  o.setContrast = !noContrast;
  // --help and --version skip the need for a command and all combination checks, but errors found
  // in the walk above still win.
  if (o.help || o.version) return result;
  if (o.command == Command::None) {
    result.error = "no command given";
    return result;
  }
  const bool gaugeOptions = !o.serials.empty();
  if (o.command == Command::List && gaugeOptions) {
    result.error = "list takes no --serial";
    return result;
  }
  if (o.command == Command::Info && o.serials.size() > 1) {
    result.error = "info takes one --serial";
    return result;
  }
  if (o.command == Command::Watch && gaugeOptions) {
    result.error = "watch works on every gauge plugged in and takes no --serial";
    return result;
  }
  // --every only goes with update or set, and never together with --serial.
  if (o.every && o.command != Command::Update && o.command != Command::Set) {
    result.error = "--every belongs to update and set";
    return result;
  }
  if (o.every && gaugeOptions) {
    result.error = "--every and --serial exclude each other";
    return result;
  }
  if (o.command != Command::Update && o.command != Command::Watch && o.all) {
    result.error = "--all belongs to update and watch";
    return result;
  }
  if (o.command != Command::Update && o.waitSeconds) {
    result.error = "--wait belongs to update";
    return result;
  }
  if ((o.biosFile || o.databaseFile) && o.command != Command::Update && o.command != Command::Watch &&
      o.command != Command::Info) {
    result.error = "--bios and --database belong to info, update and watch";
    return result;
  }
  // --no-clock counts too, so "list --no-clock" is refused; update, set and watch accept all three
  // options.
  if ((o.command == Command::List || o.command == Command::Info) &&
      (contrastGiven || noContrast || !o.setClock)) {
    result.error = "clock and contrast options belong to update and set";
    return result;
  }
  return result;
}

// watch is always several gauges; update and set are several with --every or two or more serials.
// "update --serial A" gives false and "set --every" gives true.
bool SeveralGauges(const Options& options) {
  if (options.command == Command::Watch) return true;
  const bool updateOrSet = options.command == Command::Update || options.command == Command::Set;
  return updateOrSet && (options.every || options.serials.size() > 1);
}

// A fixed literal not built from the parser, so a changed option or limit such as the 0 to 47
// contrast range must be edited here as well.
std::string UsageText() {
  return "usage: ovgauge [global options] COMMAND [options]\n"
         "\n"
         "Commands:\n"
         "  list                 the connected gauges, one serial number per line\n"
         "  info                 the gauge's boot-loader, BIOS and database versions beside the images'\n"
         "  update               write the images the gauge needs, then set its clock and contrast\n"
         "  set                  set the gauge's clock and contrast only\n"
         "  watch                stay running and update each gauge as it is plugged in (Ctrl+C ends)\n"
         "\n"
         "Options of info, update and set:\n"
         "  --serial S           the gauge with serial number S (needed when several are connected);\n"
         "                       update and set take it more than once for several gauges\n"
         "Options of update and set:\n"
         "  --every              every connected gauge, each on its own thread\n"
         "Options of update, set and watch:\n"
         "  --no-clock           leave the gauge's clock alone\n"
         "  --no-contrast        leave the display contrast alone\n"
         "  --contrast N         display contrast, 0 to 47 (default 20)\n"
         "Options of update and watch:\n"
         "  --all                write both images, whatever the gauge holds\n"
         "  --bios FILE          write this BIOS image instead of the carried one (info too)\n"
         "  --database FILE      write this database image instead of the carried one (info too)\n"
         "Options of update:\n"
         "  --wait [SECONDS]     wait for a gauge to be plugged in (no limit without SECONDS)\n"
         "\n"
         "Global options:\n"
         "  --simulate[=KINDS]   use simulated gauges instead of real ones; KINDS is a comma-separated\n"
         "                       list of needs-update (default), up-to-date, no-bios, refuses-block,\n"
         "                       vanishes, or a number of gauges that need an update\n"
         "  --simulate-delay MS  plug the simulated gauges in after MS milliseconds\n"
         "  --simulate-interval MS\n"
         "                       plug the simulated gauges in one after another, MS milliseconds apart\n"
         "  --trace              print every report exchanged with the gauge in hexadecimal\n"
         "  --json               print results as JSON (watch: one line per gauge); other text goes\n"
         "                       to standard error\n"
         "  --log FILE           append a service record of every gauge of this run to FILE (CSV)\n"
         "  --version            print the version and the carried images' versions\n"
         "  --help               print this text\n"
         "\n"
         "Exit status: 0 success (every gauge), 1 a gauge refused or failed, 2 usage error.\n";
}

}  // namespace ovg::cli
