/*
 * Runs one command line. RunCommand loads the image files and checks the log file before any gauge
 * is touched, hands several-gauge runs to RunSeveralGauges and otherwise runs a Session.
 * Session::Run times RunCommand, completes the record, prints the JSON object for update and set,
 * and appends the service record. Session::RunCommand selects one gauge, checks its access, locks
 * and identifies it, then dispatches to Info, Update or Set; Update verifies by waiting for the
 * gauge to come back and identifying it again.
 */
#include "cli/Runner.h"

#include <cerrno>
#include <chrono>
#include <cstring>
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
#include "cli/ImageFiles.h"
#include "cli/JsonWriter.h"
#include "cli/GaugeResult.h"
#include "cli/LocalTime.h"
#include "cli/ResultOutput.h"
#include "cli/SeveralGauges.h"
#include "cli/TextFormats.h"
#include "cli/TracingDevice.h"
#include "cli/UpdateCheck.h"
#include "hid/HidControllerClass.h"

namespace ovg::cli {
namespace {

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
    case Command::Watch:
      return "watch";
    case Command::None:
      break;
  }
  // Command::None and any other value give an empty name.
  return "";
}

class Session {
 public:
  // Under --json the human text goes to standard error, leaving standard output to JSON; list_
  // binds to controller_, which member order builds first.
  Session(const Options& options, const UpdateImages& images, GaugeSource& source, const Console& console)
      : options_(options),
        images_(images),
        source_(source),
        console_(console),
        human_(options.json ? console.err : console.out),
        host_(options, human_, options.json ? console.errTerminal : console.terminal),
        controller_(source.Platform()),
        list_(controller_) {
    // list and info print JSON alone; update and set print their object at
    // the end and tell the people's text to standard error meanwhile.
    host_.SetQuiet(options.json && (options.command == Command::List || options.command == Command::Info));
    // The controller posted its first notice when it was built; deliver it.
    source_.DispatchPending();
  }

  int Run() {
    record_.command = CommandName(options_.command);
    const auto start = std::chrono::steady_clock::now();
    const int status = RunCommand();
    record_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // ok follows the exit status alone; the message defaults to "OK" or "failed" when no step set
    // one.
    record_.ok = status == kExitOk;
    if (record_.message.empty()) record_.message = record_.ok ? "OK" : "failed";
    const bool changesGauge = options_.command == Command::Update || options_.command == Command::Set;
    // Failures before a gauge is selected leave serial empty, so no JSON object is printed for
    // them.
    if (options_.json && changesGauge && !record_.serial.empty()) {
      std::fprintf(console_.out, "%s\n", ResultJson(record_).c_str());
    }
    if (options_.logFile && options_.command != Command::List) {
      // A failed append prints a warning but leaves the exit status as it was.
      if (!AppendServiceRecords(*options_.logFile, {record_})) {
        std::fprintf(console_.err, "ovgauge: cannot append to the log file %s\n", options_.logFile->c_str());
      }
    }
    return status;
  }

 private:
  int RunCommand() {
    // Checked first: without the HID library no command, list included, can see a gauge.
    if (!controller_.HidLibraryBound()) return Fail("HID devices cannot be accessed on this system");
    if (options_.command == Command::List) return List();
    // Only update waits for a gauge, and only with a waiting time given.
    if (options_.command == Command::Update && options_.waitSeconds) WaitForGauge(*options_.waitSeconds);
    const ListedGauge* gauge = nullptr;
    if (const int status = SelectGauge(gauge); status != kExitOk) return status;
    // Verify finds the gauge again by this listed text after its restart.
    serialText_ = gauge->text;
    record_.serial = gauge->text;
    updater_ = std::make_unique<GaugeUpdater>(host_, host_, images_.Open(CarriedImage::Bios),
                                              images_.Open(CarriedImage::Flash));
    // A gauge listed without read-write access would answer nothing; name
    // its node and say why instead of reporting it as a faulty gauge.
    if (!gauge->device->HasReadWriteAccess()) {
      const std::string advice = source_.AccessAdvice();
      return Fail(AccessDeniedText(gauge->path) + (advice.empty() ? "" : "\n  " + advice));
    }
    // update and set hold the gauge from identification to the closing
    // command; info holds it shared while it identifies.
    const bool writes = options_.command == Command::Update || options_.command == Command::Set;
    lock_ = gauge->device->TryLock(writes ? HidLockMode::Exclusive : HidLockMode::Shared);
    if (lock_.Busy()) {
      record_.busy = true;
      return Fail(gauge::BusyMessage(gauge->text));
    }
    if (!Identify(*gauge)) return Fail(IdentifyError());
    // info drops its shared lock at once; update and set keep lock_ until the Session ends.
    if (!writes) lock_.lock.reset();
    record_.before = Shown();
    switch (options_.command) {
      case Command::Info:
        return Info(*gauge);
      case Command::Update:
        return Update();
      case Command::Set:
        return Set();
      default:
        // List returned earlier, so any command reaching here is a usage error.
        return kExitUsage;
    }
  }

  // Records the message for the JSON and log record and prints it; the status defaults to
  // kExitGaugeFailed.
  int Fail(const std::string& message, int status = kExitGaugeFailed) {
    record_.message = message;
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
    // An empty list still exits OK but explains on standard error why nothing was found.
    if (gauges.empty()) PrintNotFoundAdvice();
    return kExitOk;
  }

  void PrintNotFoundAdvice() { cli::PrintNotFoundAdvice(list_, source_, console_.err); }

  // Waits for a gauge to be plugged in, by the controller's notices.
  void WaitForGauge(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    if (list_.Gauges().empty()) {
      std::fprintf(human_, "Waiting for a gauge to be plugged in...\n");
      std::fflush(human_);
    }
    // Zero seconds means no deadline: the wait goes on in one-second slices. Example: 1200 ms left
    // gives one slice of 1200 ms. Returning with an empty list leaves SelectGauge to report it.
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
    if (!options_.serials.empty()) {
      // Only the first --serial is used here; Find matches serial number or listed text.
      const std::string& serial = options_.serials.front();
      gauge = list_.Find(serial);
      if (gauge == nullptr) return Fail("no gauge with serial number " + serial + " is connected");
      return kExitOk;
    }
    if (gauges.empty()) {
      PrintNotFoundAdvice();
      return Fail("no gauge is connected");
    }
    if (gauges.size() > 1) {
      std::string names;
      for (const auto& g : gauges) names += "\n  " + g.text;
      // Several gauges without --serial is a usage error that names each listed gauge.
      return Fail("several gauges are connected; choose one with --serial:" + names, kExitUsage);
    }
    gauge = &gauges.front();
    return kExitOk;
  }

  bool Identify(const ListedGauge& gauge) {
    // Labels and status are cleared so an earlier identification cannot show through, and
    // IdentifyError reads only this one's status.
    host_.ClearLabels();
    host_.SetStatusText("");
    if (options_.trace) {
      // The tracer wraps the device, and the updater talks to the gauge through it.
      tracer_ = std::make_unique<TracingDevice>(*gauge.device, human_);
      updater_->SetCurrentDevice(tracer_.get());
    } else {
      updater_->SetCurrentDevice(gauge.device);
    }
    return updater_->IdentifyDevice();
  }

  // An identification that set no status text reports kWrongData.
  std::string IdentifyError() const { return host_.Status().empty() ? gauge::kWrongData : host_.Status(); }

  Versions Shown() const { return {host_.Boot(), host_.Bios(), host_.Database()}; }

  std::string Carried(bool bios) const {
    const auto& c = updater_->Carried();
    return bios ? FormatVersion(c.BiosImageVersion[0], c.BiosImageVersion[1])
                : FormatVersion(c.FlashImageVersion[0], c.FlashImageVersion[1]);
  }

  // Where the image an update would write comes from.
  const char* Origin(CarriedImage image) const { return images_.FromFile(image) ? "file" : "carried"; }

  int Info(const ListedGauge& gauge) {
    const Versions v = Shown();
    // These decide both the "update writes" part and "up to date", which is true only when neither
    // image is needed.
    const bool bios = updater_->BiosUpdateNeeded();
    const bool flash = updater_->FlashUpdateNeeded();
    if (options_.json) {
      std::vector<std::string> writes;
      if (bios) writes.emplace_back("bios");
      if (flash) writes.emplace_back("database");
      // "carried" holds the versions an update compares with and writes,
      // "image_files" which of them come from --bios and --database.
      const JsonObject json =
          JsonObject()
              .Add("serial", gauge.serial)
              .Add("gauge", JsonObject().Add("bootloader", v.boot).Add("bios", v.bios).Add("database", v.database))
              .Add("carried", JsonObject().Add("bios", Carried(true)).Add("database", Carried(false)))
              .Add("image_files", JsonObject()
                                      .Add("bios", images_.FromFile(CarriedImage::Bios))
                                      .Add("database", images_.FromFile(CarriedImage::Flash)))
              .Add("update_writes", writes)
              .Add("up_to_date", !bios && !flash);
      std::fprintf(console_.out, "%s\n", json.Text().c_str());
      return kExitOk;
    }
    std::fprintf(console_.out, "Gauge %s\n", gauge.text.c_str());
    std::fprintf(console_.out, "  Bootloader:   %s\n", v.boot.c_str());
    std::fprintf(console_.out, "  Bios-Version: %-8s (%s %s)\n", v.bios.c_str(), Origin(CarriedImage::Bios),
                 Carried(true).c_str());
    std::fprintf(console_.out, "  Database:     %-8s (%s %s)\n", v.database.c_str(), Origin(CarriedImage::Flash),
                 Carried(false).c_str());
    if (bios || flash) {
      std::fprintf(console_.out, "An update writes:%s%s\n", bios ? " BIOS" : "", flash ? " database" : "");
    } else {
      std::fprintf(console_.out, "Up to date: an update writes nothing (--all writes both images)\n");
    }
    return kExitOk;
  }

  void NoteSetChoices() {
    record_.clockSet = options_.setClock;
    record_.contrastSet = options_.setContrast ? options_.contrast : -1;
  }

  int Update() {
    std::fprintf(human_, "Gauge %s: bootloader %s, BIOS %s, database %s\n", serialText_.c_str(),
                 record_.before.boot.c_str(), record_.before.bios.c_str(), record_.before.database.c_str());
    const UpdateRun run = updater_->RunUpdate();
    if (run.end != RunEnd::Completed) {
      // What the gauge holds after a run that stopped half-way is unknown.
      record_.after = {"?", "?", "?"};
      return Fail(host_.Status());
    }
    // What was written comes from the run's own parts, not from the status texts.
    record_.wroteBios = run.biosPart;
    record_.wroteDatabase = run.flashPart;
    NoteSetChoices();
    return Verify();
  }

  // Identifies the gauge again after the run and checks that it now carries
  // the images of this tool.
  int Verify() {
    // Notices posted while the gauge restarted during the run are delivered first, so Find sees
    // the current list.
    source_.DispatchPending();
    const auto deadline = std::chrono::steady_clock::now() + kReturnWait;
    const ListedGauge* gauge = list_.Find(serialText_);
    // Waits on notices until the gauge is listed again or kReturnWait has passed.
    while (gauge == nullptr) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
      if (left <= 0) break;
      source_.WaitForNotice(static_cast<int>(left));
      gauge = list_.Find(serialText_);
    }
    if (gauge == nullptr) {
      record_.message = kNotBackToBeChecked;
      std::fprintf(console_.err, "ovgauge: warning: the gauge %s did not come back within %d seconds; "
                                 "its new versions could not be checked\n",
                   serialText_.c_str(), static_cast<int>(kReturnWait.count()));
      // A gauge that did not come back is a warning, not a failure: the exit status stays OK.
      return kExitOk;
    }
    if (!Identify(*gauge)) {
      // The labels are recorded even on failure, showing whatever the identification reached.
      record_.after = Shown();
      return Fail(NotIdentifiedAfterUpdate(IdentifyError()));
    }
    record_.after = Shown();
    std::fprintf(human_, "Gauge %s now: bootloader %s, BIOS %s, database %s\n", serialText_.c_str(),
                 record_.after.boot.c_str(), record_.after.bios.c_str(), record_.after.database.c_str());
    // A non-empty text from CheckUpdatedVersions means the versions are wrong, and it becomes the
    // failure message.
    if (const std::string wrong = CheckUpdatedVersions(*updater_, record_.after); !wrong.empty()) return Fail(wrong);
    record_.message = "OK";
    std::fprintf(human_, "Update complete.\n");
    return kExitOk;
  }

  int Set() {
    try {
      updater_->RunSet();
    } catch (const Exception& error) {
      return Fail(error.Message());
    }
    NoteSetChoices();
    // SET writes no images, so the versions after are those identified before.
    record_.after = record_.before;
    record_.message = "OK";
    // The separator appears only when both the clock and the contrast were set.
    std::fprintf(human_, "Gauge %s: %s%s%s\n", serialText_.c_str(), options_.setClock ? "clock set" : "",
                 options_.setClock && options_.setContrast ? ", " : "",
                 options_.setContrast ? ("contrast " + std::to_string(options_.contrast)).c_str() : "");
    return kExitOk;
  }

  const Options& options_;
  const UpdateImages& images_;
  GaugeSource& source_;
  const Console& console_;
  // Standard error under --json, standard output otherwise.
  std::FILE* human_;  // where the people's text goes
  ConsoleHost host_;
  // Declared before list_, which binds its handlers to it during construction.
  THidDeviceController controller_;
  GaugeList list_;
  std::unique_ptr<GaugeUpdater> updater_;
  std::unique_ptr<TracingDevice> tracer_;
  std::string serialText_;
  GaugeResult record_;
  // Held by update and set until the Session ends; info releases it after identifying.
  HidLockAttempt lock_;
};

}  // namespace

int RunCommand(const Options& options, GaugeSource& source, const Console& console) {
  // Image files are read and checked before any gauge is touched.
  std::string error;
  // A missing or faulty image file is a usage error, reported before any gauge is touched.
  const auto images = UpdateImages::Load(options.biosFile, options.databaseFile, error);
  if (!images) {
    std::fprintf(console.err, "ovgauge: %s\n", error.c_str());
    return kExitUsage;
  }
  // So is the log: a run must not end with its records lost.
  if (options.logFile && options.command != Command::List) {
    // Opened in append mode and closed at once, only to prove it can be written; nothing is
    // written here.
    std::FILE* log = std::fopen(options.logFile->c_str(), "ab");
    if (log == nullptr) {
      std::fprintf(console.err, "ovgauge: the log file %s cannot be written: %s\n", options.logFile->c_str(),
                   std::strerror(errno));
      return kExitUsage;
    }
    std::fclose(log);
  }
  // Several gauges run on threads of their own; otherwise one Session handles one gauge.
  if (SeveralGauges(options)) return RunSeveralGauges(options, *images, source, console);
  Session session(options, *images, source, console);
  return session.Run();
}

}  // namespace ovg::cli
