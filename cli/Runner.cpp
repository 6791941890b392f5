#include "cli/Runner.h"

#include <chrono>
#include <ctime>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeIdentity.h"
#include "app/GaugeUpdater.h"
#include "base/Exception.h"
#include "cli/ConsoleHost.h"
#include "cli/GaugeList.h"
#include "cli/LocalTime.h"
#include "cli/TextFormats.h"
#include "cli/TracingDevice.h"
#include "hid/HidControllerClass.h"

namespace ovg::cli {
namespace {

// How long update waits for the gauge to come back after its closing
// command, should it restart and leave the bus for a moment.
constexpr int kReturnWaitMs = 10000;

struct Versions {
  std::string boot = gauge::kNoVersion, bios = gauge::kNoVersion, database = gauge::kNoVersion;
};

// One run's record for --log.
struct ServiceRecord {
  std::string command;
  std::string serial;
  Versions before;
  Versions after;
  std::string clock = "no";
  std::string contrast = "no";
  std::string result;
};

std::string Timestamp() {
  const std::tm local = LocalTime(std::time(nullptr));
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

bool AppendServiceRecord(const std::string& file, const ServiceRecord& r) {
  std::ifstream probe(file);
  const bool fresh = !probe.good() || probe.peek() == std::ifstream::traits_type::eof();
  probe.close();
  std::ofstream log(file, std::ios::app | std::ios::binary);
  if (!log) return false;
  if (fresh) {
    log << CsvLine({"date", "command", "serial", "bootloader", "bios_before", "database_before", "bios_after",
                    "database_after", "clock_set", "contrast_set", "result"})
        << "\r\n";
  }
  log << CsvLine({Timestamp(), r.command, r.serial, r.before.boot, r.before.bios, r.before.database, r.after.bios,
                  r.after.database, r.clock, r.contrast, r.result})
      << "\r\n";
  return static_cast<bool>(log);
}

const char* CommandName(Command command) {
  switch (command) {
    case Command::List:
      return "list";
    case Command::Info:
      return "info";
    case Command::Update:
      return "update";
    case Command::Set:
      return "set";
    case Command::None:
      break;
  }
  return "";
}

class Session {
 public:
  Session(const Options& options, GaugeSource& source, const Console& console)
      : options_(options),
        source_(source),
        console_(console),
        host_(options, console.out, console.terminal),
        controller_(source.Platform()),
        list_(controller_) {
    host_.SetQuiet(options.json);
    // The controller posted its first notice when it was built; deliver it.
    source_.DispatchPending();
  }

  int Run() {
    record_.command = CommandName(options_.command);
    const int status = RunCommand();
    if (options_.logFile && options_.command != Command::List) {
      if (record_.result.empty()) record_.result = status == kExitOk ? "OK" : "failed";
      if (!AppendServiceRecord(*options_.logFile, record_)) {
        std::fprintf(console_.err, "ovgauge: cannot append to the log file %s\n", options_.logFile->c_str());
      }
    }
    return status;
  }

 private:
  int RunCommand() {
    if (!controller_.HidLibraryBound()) return Fail("HID devices cannot be accessed on this system");
    if (options_.command == Command::List) return List();
    if (options_.command == Command::Update && options_.waitSeconds) WaitForGauge(*options_.waitSeconds);
    const ListedGauge* gauge = nullptr;
    if (const int status = SelectGauge(gauge); status != kExitOk) return status;
    serialText_ = gauge->text;
    record_.serial = gauge->text;
    updater_ = std::make_unique<GaugeUpdater>(host_, host_, OpenCarriedImage(CarriedImage::Bios),
                                              OpenCarriedImage(CarriedImage::Flash));
    if (!Identify(*gauge)) return Fail(IdentifyError());
    record_.before = Shown();
    switch (options_.command) {
      case Command::Info:
        return Info(*gauge);
      case Command::Update:
        return Update();
      case Command::Set:
        return Set();
      default:
        return kExitUsage;
    }
  }

  int Fail(const std::string& message, int status = kExitGaugeFailed) {
    record_.result = message;
    std::fprintf(console_.err, "ovgauge: %s\n", message.c_str());
    return status;
  }

  int List() {
    const auto& gauges = list_.Gauges();
    if (options_.json) {
      std::string json = "{\"gauges\": [";
      for (std::size_t i = 0; i < gauges.size(); ++i) {
        json += i == 0 ? "" : ", ";
        json += "{\"serial\": " + JsonString(gauges[i].serial) + ", \"listed_as\": " + JsonString(gauges[i].text) +
                ", \"path\": " + JsonString(gauges[i].path) + "}";
      }
      std::fprintf(console_.out, "%s]}\n", json.c_str());
    } else {
      for (const auto& gauge : gauges) std::fprintf(console_.out, "%s\n", gauge.text.c_str());
    }
    if (gauges.empty()) PrintNotFoundAdvice();
    return kExitOk;
  }

  void PrintNotFoundAdvice() {
    for (const auto& path : list_.Inaccessible()) {
      std::fprintf(console_.err, "ovgauge: %s cannot be opened for reading and writing (access denied)\n",
                   path.c_str());
    }
    const std::string advice = source_.NotFoundAdvice();
    if (!advice.empty()) std::fprintf(console_.err, "%s\n", advice.c_str());
  }

  // Waits for a gauge to be plugged in, by the controller's notices.
  void WaitForGauge(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    if (list_.Gauges().empty() && !options_.json) {
      std::fprintf(console_.out, "Waiting for a gauge to be plugged in...\n");
      std::fflush(console_.out);
    }
    while (list_.Gauges().empty()) {
      int slice = 1000;
      if (seconds > 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return;
        slice = static_cast<int>(left.count());
      }
      source_.WaitForNotice(slice);
    }
  }

  int SelectGauge(const ListedGauge*& gauge) {
    const auto& gauges = list_.Gauges();
    if (options_.serial) {
      gauge = list_.Find(*options_.serial);
      if (gauge == nullptr) return Fail("no gauge with serial number " + *options_.serial + " is connected");
      return kExitOk;
    }
    if (gauges.empty()) {
      PrintNotFoundAdvice();
      return Fail("no gauge is connected");
    }
    if (gauges.size() > 1) {
      std::string names;
      for (const auto& g : gauges) names += "\n  " + g.text;
      return Fail("several gauges are connected; choose one with --serial:" + names, kExitUsage);
    }
    gauge = &gauges.front();
    return kExitOk;
  }

  bool Identify(const ListedGauge& gauge) {
    host_.ClearLabels();
    host_.SetStatusText("");
    if (options_.trace) {
      tracer_ = std::make_unique<TracingDevice>(*gauge.device, console_.out);
      updater_->SetCurrentDevice(tracer_.get());
    } else {
      updater_->SetCurrentDevice(gauge.device);
    }
    return updater_->IdentifyDevice();
  }

  std::string IdentifyError() const { return host_.Status().empty() ? gauge::kWrongData : host_.Status(); }

  Versions Shown() const { return {host_.Boot(), host_.Bios(), host_.Database()}; }

  std::string Carried(bool bios) const {
    const auto& c = updater_->Carried();
    return bios ? FormatVersion(c.BiosImageVersion[0], c.BiosImageVersion[1])
                : FormatVersion(c.FlashImageVersion[0], c.FlashImageVersion[1]);
  }

  int Info(const ListedGauge& gauge) {
    const Versions v = Shown();
    const bool bios = updater_->BiosUpdateNeeded();
    const bool flash = updater_->FlashUpdateNeeded();
    if (options_.json) {
      std::string writes;
      if (bios) writes += "\"bios\"";
      if (flash) writes += std::string(bios ? ", " : "") + "\"database\"";
      std::fprintf(console_.out,
                   "{\"serial\": %s, \"gauge\": {\"bootloader\": %s, \"bios\": %s, \"database\": %s}, "
                   "\"carried\": {\"bios\": %s, \"database\": %s}, \"update_writes\": [%s], \"up_to_date\": %s}\n",
                   JsonString(gauge.serial).c_str(), JsonString(v.boot).c_str(), JsonString(v.bios).c_str(),
                   JsonString(v.database).c_str(), JsonString(Carried(true)).c_str(),
                   JsonString(Carried(false)).c_str(), writes.c_str(), bios || flash ? "false" : "true");
      return kExitOk;
    }
    std::fprintf(console_.out, "Gauge %s\n", gauge.text.c_str());
    std::fprintf(console_.out, "  Bootloader:   %s\n", v.boot.c_str());
    std::fprintf(console_.out, "  Bios-Version: %-8s (carried %s)\n", v.bios.c_str(), Carried(true).c_str());
    std::fprintf(console_.out, "  Database:     %-8s (carried %s)\n", v.database.c_str(), Carried(false).c_str());
    if (bios || flash) {
      std::fprintf(console_.out, "An update writes:%s%s\n", bios ? " BIOS" : "", flash ? " database" : "");
    } else {
      std::fprintf(console_.out, "Up to date: an update writes nothing (--all writes both images)\n");
    }
    return kExitOk;
  }

  void NoteSetChoices() {
    record_.clock = options_.setClock ? "yes" : "no";
    record_.contrast = options_.setContrast ? std::to_string(options_.contrast) : "no";
  }

  int Update() {
    std::fprintf(console_.out, "Gauge %s: bootloader %s, BIOS %s, database %s\n", serialText_.c_str(),
                 record_.before.boot.c_str(), record_.before.bios.c_str(), record_.before.database.c_str());
    if (updater_->RunUpdate().end != RunEnd::Completed) {
      // What the gauge holds after a run that stopped half-way is unknown.
      record_.after = {"?", "?", "?"};
      return Fail(host_.Status());
    }
    NoteSetChoices();
    return Verify();
  }

  // Identifies the gauge again after the run and checks that it now carries
  // the images of this tool.
  int Verify() {
    source_.DispatchPending();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReturnWaitMs);
    const ListedGauge* gauge = list_.Find(serialText_);
    while (gauge == nullptr) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      source_.WaitForNotice(static_cast<int>(left));
      gauge = list_.Find(serialText_);
    }
    if (gauge == nullptr) {
      record_.result = "OK, but the gauge did not come back to be checked";
      std::fprintf(console_.err, "ovgauge: warning: the gauge %s did not come back within %d seconds; "
                                 "its new versions could not be checked\n",
                   serialText_.c_str(), kReturnWaitMs / 1000);
      return kExitOk;
    }
    if (!Identify(*gauge)) {
      record_.after = Shown();
      return Fail("the gauge could not be identified after the update: " + IdentifyError());
    }
    record_.after = Shown();
    std::fprintf(console_.out, "Gauge %s now: bootloader %s, BIOS %s, database %s\n", serialText_.c_str(),
                 record_.after.boot.c_str(), record_.after.bios.c_str(), record_.after.database.c_str());
    if (updater_->BiosUpdateNeeded() || updater_->FlashUpdateNeeded()) {
      return Fail("the gauge shows BIOS " + record_.after.bios + " and database " + record_.after.database +
                  " after the update, not the carried " + Carried(true) + " and " + Carried(false));
    }
    record_.result = "OK";
    std::fprintf(console_.out, "Update complete.\n");
    return kExitOk;
  }

  int Set() {
    try {
      updater_->RunSet();
    } catch (const Exception& error) {
      return Fail(error.Message());
    }
    NoteSetChoices();
    record_.after = record_.before;
    record_.result = "OK";
    std::fprintf(console_.out, "Gauge %s: %s%s%s\n", serialText_.c_str(), options_.setClock ? "clock set" : "",
                 options_.setClock && options_.setContrast ? ", " : "",
                 options_.setContrast ? ("contrast " + std::to_string(options_.contrast)).c_str() : "");
    return kExitOk;
  }

  const Options& options_;
  GaugeSource& source_;
  const Console& console_;
  ConsoleHost host_;
  THidDeviceController controller_;
  GaugeList list_;
  std::unique_ptr<GaugeUpdater> updater_;
  std::unique_ptr<TracingDevice> tracer_;
  std::string serialText_;
  ServiceRecord record_;
};

}  // namespace

int RunCommand(const Options& options, GaugeSource& source, const Console& console) {
  Session session(options, source, console);
  return session.Run();
}

}  // namespace ovg::cli
