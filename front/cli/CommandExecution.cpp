// One way through every command: the set-up (controller, connected gauges,
// report), the choice of gauges, one thread per gauge, and the results. A
// command on one gauge and a command on several differ only in how the
// gauges are chosen and in the report that shows their runs.
#include "front/cli/CommandExecution.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/GaugeIdentity.h"
#include "app/GaugeRun.h"
#include "app/GaugeWatch.h"
#include "front/cli/ConnectedGauges.h"
#include "front/cli/GaugeWorker.h"
#include "front/cli/ImageFiles.h"
#include "front/cli/LiveBoard.h"
#include "front/cli/OneGaugeReport.h"
#include "front/cli/ResultOutput.h"
#include "front/cli/StopSignal.h"
#include "base/Exception.h"
#include "hid/HidControllerClass.h"
#include "power/SystemPowerGuard.h"
#include "record/JournalRecords.h"
#include "record/RecordKeeper.h"
#include "record/ServiceLog.h"
#include "record/TextFields.h"

namespace ovg::cli {
namespace {

// How often the main thread looks at the runs and redraws their lines when
// no notice arrives: often enough that a finished run is reported at once,
// rarely enough to cost nothing beside the runs.
constexpr int kTickMs = 20;

std::unique_ptr<CommandReport> MakeReport(const Options& options, const Console& console, std::FILE* human) {
  const bool terminal = options.json ? console.errTerminal : console.terminal;
  // In the journal each gauge's result line is its structured entry's
  // MESSAGE: the board leaves it out rather than show it twice.
  const bool journal = options.json ? console.errToJournal : console.outToJournal;
  if (SeveralGauges(options)) {
    // A gauge's failure goes to standard error as with one gauge, unless the
    // board is there already or the journal's entry tells it.
    std::FILE* failures = human == console.err || console.errToJournal ? nullptr : console.err;
    return std::make_unique<LiveBoard>(human, terminal, !journal, failures);
  }
  // list and info print JSON alone; update and set print their object at the
  // end and tell the people's text to standard error meanwhile.
  const bool quiet = options.json && (options.command == Command::List || options.command == Command::Info);
  return std::make_unique<OneGaugeReport>(ReportStreams{console.out, console.err, human, terminal}, options.json,
                                          quiet);
}

// One execution of ovgauge's command: its controller, connected gauges,
// report and power guard, the gauges it acts on and their threads.
class CommandExecution {
 public:
  CommandExecution(const Options& options, const UpdateImages& images, HidEnvironment& environment,
                   const Console& console)
      : options_(options),
        environment_(environment),
        console_(console),
        human_(options.json ? console.err : console.out),
        report_(MakeReport(options, console, human_)),
        controller_(environment.Platform()),
        gauges_(controller_),
        power_(MakeSystemPowerGuard("ovgauge", [this](const std::string& reason) { NotePowerUnavailable(reason); })),
        context_{options, images, environment.Platform(), *report_, gauges_, abort_, human_, SeveralGauges(options),
                 environment.AccessAdvice(), power_.get(), records_, nameLockWarned_} {
    if (options.logFile && options.command != Command::List) {
      serviceLog_.emplace(*options.logFile, ProgramVersion(), console.err);
      records_.Add(*serviceLog_);
    }
    if (console.journalRecords) {
      journal_.emplace(ProgramVersion(), console.err);
      records_.Add(*journal_);
    }
    // The controller posted its first notice when it was built; deliver it.
    DeliverNotices(0);
  }

  ~CommandExecution() {
    // Runs still going (after an error of the main thread) end at their next
    // block; their destructors wait for them.
    abort_ = true;
  }

  int Run() {
    if (!controller_.HidLibraryBound()) return Fail("HID devices cannot be accessed on this system");
    if (options_.command == Command::List) return List();
    // Ctrl+C and SIGTERM, one gauge or many: the first lets the runs in
    // progress end whole, the second ends them at their next block.
    const StopHandlerScope stopHandlers;
    return options_.command == Command::Watch ? Watch() : ActOnChosenGauges();
  }

 private:
  // Where the machine cannot be kept awake during a write, the update goes on;
  // asked to, it says so (once: the guard tells only the first time).
  void NotePowerUnavailable(const std::string& reason) {
    if (options_.verbose || options_.trace) {
      report_->Note("ovgauge: the machine may suspend or shut down while a gauge is written: " + reason);
    }
  }

  int Fail(const std::string& message, int status = kExitGaugeFailed) {
    std::fprintf(console_.err, "ovgauge: %s\n", message.c_str());
    return status;
  }

  // Why no gauge may have been found: the gauges that could not be opened,
  // and the environment's advice.
  void PrintNotFoundAdvice() {
    for (const auto& path : gauges_.Inaccessible()) {
      std::fprintf(console_.err, "ovgauge: %s\n", gauge::AccessDeniedText(path).c_str());
    }
    const std::string advice = environment_.NotFoundAdvice();
    if (!advice.empty()) std::fprintf(console_.err, "%s\n", advice.c_str());
  }

  int List() {
    const auto gauges = gauges_.Entries();
    if (options_.json) {
      std::string json = "{\"gauges\": [";
      for (std::size_t i = 0; i < gauges.size(); ++i) {
        json += i == 0 ? "" : ", ";
        json += "{\"serial\": " + record::JsonString(gauges[i].Serial()) + ", \"listed_as\": " + record::JsonString(gauges[i].name) +
                ", \"path\": " + record::JsonString(gauges[i].path) +
                ", \"port\": " + (gauges[i].port.empty() ? "null" : record::JsonString(gauges[i].port)) + "}";
      }
      std::fprintf(console_.out, "%s]}\n", json.c_str());
    } else {
      // The port after a tab, where it is known: the name stays the whole
      // first field even with blanks in it.
      for (const auto& gauge : gauges) {
        std::fprintf(console_.out, "%s%s\n", gauge.name.c_str(), gauge.port.empty() ? "" : ("\t" + gauge.port).c_str());
      }
    }
    if (gauges.empty()) PrintNotFoundAdvice();
    return kExitOk;
  }

  // Waits up to ms for notices and delivers them; a pass that failed is run
  // again.
  void DeliverNotices(int ms) {
    gauges_.RepeatFailedPass();
    try {
      if (ms == 0) {
        environment_.DispatchPending();
      } else {
        environment_.WaitForNotice(ms);
      }
    } catch (const EControllerError&) {
      gauges_.NotePassFailed();
    }
  }

  // Delivers notices for up to one tick, keeps the live lines drawn, and
  // collects the runs that ended.
  void Tick() {
    DeliverNotices(kTickMs);
    const int stopRequests = StopRequests();
    if (stopRequests >= 1 && !finishingNoted_) NoteFinishing();
    if (stopRequests >= 2) abort_ = true;
    report_->Redraw();
    for (auto it = workers_.begin(); it != workers_.end();) {
      if (!(*it)->Finished()) {
        ++it;
        continue;
      }
      const GaugeResult& result = (*it)->Result();
      const RosterEntry& gauge = (*it)->Gauge();
      const GaugeWatch::Ended ended = options_.command == Command::Watch
                                          ? watch_.RunEnded(gauge.key, result, (*it)->Back())
                                          : GaugeWatch::Ended{};
      if (ended.counts) {
        Collect(result);
      } else if (GaugeWatch::ConfirmsUpdate(result)) {
        // The check of an update counted already: on record, not counted.
        PrintJson(result);
      } else if (ended.firstBusy) {
        // watch leaves a gauge that another program holds alone, says so
        // once, and takes it up again a while later.
        report_->Note(gauge::BusyMessage(gauge.name) + "; it is taken up once free");
      }
      it = workers_.erase(it);
    }
  }

  void PrintJson(const GaugeResult& result) {
    // Where standard output is the journal, the result's entry carries every
    // field of its JSON object (journalctl -o json shows them): printed too,
    // each gauge would be in the journal twice. info prints its own object;
    // the identification that completes an update is a watch's line.
    if (options_.json && !console_.outToJournal &&
        (result.command != GaugeAction::Identify || !result.completes.empty())) {
      std::fprintf(console_.out, "%s\n", ResultJson(result).c_str());
      std::fflush(console_.out);
    }
  }

  void Collect(const GaugeResult& result) {
    PrintJson(result);
    // A watch may run for months: it counts its results instead of keeping
    // each one for the summary.
    if (options_.command == Command::Watch) {
      ++outcomes_[result.kind];
    } else {
      results_.push_back(result);
    }
  }

  void Start(const RosterEntry& gauge, std::optional<GaugeWatch::LateReturn> late = std::nullopt) {
    workers_.push_back(std::make_unique<GaugeWorker>(context_, gauge, std::move(late)));
  }

  bool Stopping() const { return StopRequests() > 0; }

  // The first stop request: each update in progress is told it will end
  // whole, and how to end it sooner.
  void NoteFinishing() {
    finishingNoted_ = true;
    if (options_.command != Command::Update && options_.command != Command::Watch) return;
    for (const auto& worker : workers_) {
      if (worker->Finished()) continue;
      report_->Note("finishing the update of " + worker->Gauge().name +
                    "; Ctrl+C again stops at once and leaves the gauge to be updated again");
    }
  }

  // Waits for gauges while --wait allows: until one is listed (--every, or
  // one gauge without --serial) or all the named ones are.
  void WaitForTargets() {
    if (!options_.waitSeconds) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(*options_.waitSeconds);
    auto present = [&] {
      if (options_.gauges.empty()) return !gauges_.Entries().empty();
      return std::all_of(options_.gauges.begin(), options_.gauges.end(),
                         [&](const GaugeSelector& s) { return gauges_.Find(s).has_value(); });
    };
    if (present()) return;
    report_->Note(options_.gauges.size() > 1 ? "Waiting for the gauges to be plugged in..."
                                              : "Waiting for a gauge to be plugged in...");
    while (!present() && !Stopping()) {
      if (*options_.waitSeconds > 0 && std::chrono::steady_clock::now() >= deadline) return;
      DeliverNotices(kTickMs);
    }
  }

  // The gauges the command works on; false (with the exit status) when it
  // cannot start. One gauge: the one named, or the only one connected.
  bool Choose(std::vector<RosterEntry>& targets, int& status) {
    const auto connected = gauges_.Entries();
    if (options_.every || (options_.gauges.empty() && connected.size() <= 1)) {
      targets = connected;
      if (targets.empty() && options_.command == Command::Info && !options_.every &&
          (options_.biosFile || options_.databaseFile)) {
        // info of image files needs no gauge: their signers are shown.
        std::fprintf(console_.err, "ovgauge: no gauge is connected; only the image files are shown\n");
        status = kExitOk;
      } else if (targets.empty()) {
        PrintNotFoundAdvice();
        status = Fail("no gauge is connected");
      }
      return !targets.empty();
    }
    if (options_.gauges.empty()) {
      std::string names;
      for (const auto& g : connected) names += "\n  " + gauge::Label(g.name, g.port);
      status = Fail("several gauges are connected; choose one with --serial or --port:" + names, kExitUsage);
      return false;
    }
    for (const auto& selector : options_.gauges) {
      if (auto gauge = gauges_.Find(selector)) {
        // A gauge named twice (by its serial number and by its port) is
        // worked on once.
        const bool chosen = std::any_of(targets.begin(), targets.end(),
                                        [&](const RosterEntry& g) { return g.key == gauge->key; });
        if (!chosen) targets.push_back(*gauge);
        continue;
      }
      GaugeResult missing;
      missing.command = ActionOf(options_.command);
      missing.listedName = selector.text;
      missing.Conclude(ResultKind::Refused, selector.NoneConnected());
      const int row = report_->Begin(selector.text);
      records_.Record(missing);
      report_->Finish(row, missing);
      Collect(missing);
    }
    return true;
  }

  // info, update or set on the gauges chosen.
  int ActOnChosenGauges() {
    WaitForTargets();
    // Asked to stop before anything started: nothing starts.
    if (Stopping()) return Fail(kRunStopped);
    std::vector<RosterEntry> targets;
    if (int status = kExitOk; !Choose(targets, status)) return status;
    for (const auto& gauge : targets) Start(gauge);
    while (!workers_.empty()) Tick();
    return Finish();
  }

  // Updates each gauge as it is plugged in, until a stop request. A gauge
  // that leaves the bus and comes back while its run waits for it is
  // restarting after its update: it is no new plug. One listed again soon
  // after its run stopped waiting is checked as the late return of that
  // update. One that is pulled out and plugged in again later is a new plug.
  int Watch() {
    report_->Note("Watching for gauges; each one plugged in is updated (Ctrl+C ends)");
    for (;;) {
      if (!Stopping()) {
        TakeNewPlugs();
      } else if (workers_.empty()) {
        break;
      }
      Tick();
    }
    return Finish();
  }

  bool Running(const std::string& key) const {
    return std::any_of(workers_.begin(), workers_.end(),
                       [&](const auto& thread) { return thread->Gauge().key == key; });
  }

  // watch --only: whether the bench takes this gauge up.
  bool OnAllowList(const RosterEntry& gauge) const {
    return options_.only.empty() || std::any_of(options_.only.begin(), options_.only.end(),
                                                [&](const GaugeSelector& s) { return s.Matches(gauge); });
  }

  void TakeNewPlugs() {
    const auto decisions = watch_.Look(
        gauges_.Entries(), gauges_.TakeDepartures(), [this](const std::string& key) { return Running(key); },
        [this](const RosterEntry& gauge) { return OnAllowList(gauge); });
    for (const auto& [gauge, take, late] : decisions) {
      switch (take) {
        case GaugeWatch::Take::NotOnList:
          report_->Note(gauge::Label(gauge.name, gauge.port) + ": not on the --only list, left alone");
          break;
        case GaugeWatch::Take::BackLate:
          report_->Note(gauge::Label(gauge.name, gauge.port) + ": back after its update; checking what it holds");
          Start(gauge, late);
          break;
        case GaugeWatch::Take::Start:
          Start(gauge);
          break;
      }
    }
  }

  int Finish() {
    report_->Clear();
    if (SeveralGauges(options_)) {
      if (!results_.empty()) {
        std::fprintf(human_, "\n%s", SummaryTable(results_).c_str());
      } else if (!outcomes_.empty()) {
        std::fprintf(human_, "\n%s", OutcomeCounts(outcomes_).c_str());
      } else if (options_.command == Command::Watch) {
        std::fprintf(human_, "No gauge was plugged in.\n");
      }
      std::fflush(human_);
    }
    const bool allOk = std::all_of(results_.begin(), results_.end(), [](const GaugeResult& r) { return r.ok(); }) &&
                       std::all_of(outcomes_.begin(), outcomes_.end(), [](const auto& o) { return Succeeded(o.first); });
    return allOk ? kExitOk : kExitGaugeFailed;
  }

  const Options& options_;
  HidEnvironment& environment_;
  const Console& console_;
  std::FILE* human_;  // where the people's text goes
  std::unique_ptr<CommandReport> report_;
  THidDeviceController controller_;
  ConnectedGauges gauges_;
  bool finishingNoted_ = false;
  std::atomic<bool> abort_{false};
  std::atomic<bool> nameLockWarned_{false};
  std::unique_ptr<PowerGuard> power_;
  // What keeps each result as it is concluded.
  record::RecordKeeper records_;
  std::optional<record::ServiceLog> serviceLog_;
  std::optional<record::JournalRecords> journal_;
  GaugeWorkerContext context_;
  std::vector<std::unique_ptr<GaugeWorker>> workers_;
  std::vector<GaugeResult> results_;
  // watch: how many runs ended each way.
  std::map<ResultKind, int> outcomes_;
  // watch: which gauges are taken up, and when.
  GaugeWatch watch_{[] { return std::chrono::steady_clock::now(); }};
};

}  // namespace

int RunCommand(const Options& options, HidEnvironment& environment, const Console& console) {
  // Image files are read and checked before any gauge is touched.
  std::string error;
  const auto images = UpdateImages::Load(ImageSources::Of(options), error);
  if (!images) {
    std::fprintf(console.err, "ovgauge: %s\n", error.c_str());
    return kExitUsage;
  }
  if (options.allowUnsigned) {
    std::fprintf(console.err,
                 "ovgauge: --allow-unsigned: image files are written without a signature check, and recorded as "
                 "unsigned\n");
  }
  if (options.command == Command::Info) PrintImageSigners(*images, options.json, console.out);
  // So is the log: a run must not end with its records lost.
  if (options.logFile && options.command != Command::List) {
    std::FILE* log = std::fopen(options.logFile->c_str(), "ab");
    if (log == nullptr) {
      std::fprintf(console.err, "ovgauge: the log file %s cannot be written: %s\n", options.logFile->c_str(),
                   std::strerror(errno));
      return kExitUsage;
    }
    std::fclose(log);
  }
  CommandExecution execution(options, *images, environment, console);
  return execution.Run();
}

}  // namespace ovg::cli
