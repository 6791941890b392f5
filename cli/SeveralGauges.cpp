#include "cli/SeveralGauges.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/GaugeIdentity.h"
#include "cli/GaugeDirectory.h"
#include "cli/GaugeJob.h"
#include "cli/GaugeList.h"
#include "cli/LiveBoard.h"
#include "cli/ResultOutput.h"
#include "cli/StopSignal.h"
#include "hid/HidControllerClass.h"

namespace ovg::cli {
namespace {

// How often the main thread looks at the runs and redraws their lines when
// no notice arrives: often enough that a finished run is reported at once,
// rarely enough to cost nothing beside the runs.
constexpr int kTickMs = 20;
// How long watch leaves a gauge alone that another program holds.
constexpr auto kBusyRetry = std::chrono::seconds(1);

class SeveralGaugesRun {
 public:
  SeveralGaugesRun(const Options& options, const UpdateImages& images, GaugeSource& source, const Console& console)
      : options_(options),
        source_(source),
        console_(console),
        human_(options.json ? console.err : console.out),
        board_(human_, options.json ? console.errTerminal : console.terminal),
        controller_(source.Platform()),
        list_(controller_),
        context_{options, images, source.Platform(), board_, directory_, abort_, human_} {
    // The controller posted its first notice when it was built.
    source_.DispatchPending();
    UpdateDirectory();
  }

  ~SeveralGaugesRun() {
    // Runs still going (after an error of the main thread) end at their next
    // block; their destructors wait for them.
    abort_ = true;
  }

  int Run() {
    if (!controller_.HidLibraryBound()) return Fail("HID devices cannot be accessed on this system");
    InstallStopHandlers();
    const int status = options_.command == Command::Watch ? Watch() : Fixed();
    RestoreStopHandlers();
    return status;
  }

 private:
  int Fail(const std::string& message, int status = kExitGaugeFailed) {
    std::fprintf(console_.err, "ovgauge: %s\n", message.c_str());
    return status;
  }

  void UpdateDirectory() {
    std::vector<GaugeEntry> entries;
    for (const auto& gauge : list_.Gauges()) {
      entries.push_back({gauge.serial.empty() ? gauge.path : gauge.serial, gauge.text, gauge.path});
    }
    directory_.Replace(std::move(entries));
  }

  // Delivers notices for up to one tick, keeps the directory current and
  // the live lines drawn, and collects the runs that ended.
  void Tick() {
    if (source_.WaitForNotice(kTickMs)) UpdateDirectory();
    if (StopRequests() >= 2) abort_ = true;
    board_.Redraw();
    for (auto it = jobs_.begin(); it != jobs_.end();) {
      if (!(*it)->Finished()) {
        ++it;
        continue;
      }
      const GaugeResult& result = (*it)->Result();
      if (options_.command == Command::Watch && result.busy) {
        WaitForFree((*it)->Gauge());
      } else {
        Collect(result);
      }
      it = jobs_.erase(it);
    }
  }

  void Collect(const GaugeResult& result) {
    if (options_.json) {
      std::fprintf(console_.out, "%s\n", ResultJson(result).c_str());
      std::fflush(console_.out);
    }
    results_.push_back(result);
  }

  // watch leaves a gauge that another program holds alone, says so once,
  // and takes it up again a while later; it is not counted as done.
  void WaitForFree(const GaugeEntry& gauge) {
    if (waitingNoted_.insert(gauge.key).second) {
      board_.Note(gauge::BusyMessage(gauge.name) + "; it is taken up once free");
    }
    retryAt_[gauge.key] = std::chrono::steady_clock::now() + kBusyRetry;
  }

  void Start(const GaugeEntry& gauge) { jobs_.push_back(std::make_unique<GaugeJob>(context_, gauge)); }

  bool Stopping() const { return StopRequests() > 0; }

  // Waits for gauges while --wait allows: until one is listed (--every) or
  // all the named ones are.
  void WaitForTargets() {
    if (!options_.waitSeconds) return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(*options_.waitSeconds);
    auto present = [&] {
      if (options_.every) return !directory_.Entries().empty();
      return std::all_of(options_.serials.begin(), options_.serials.end(),
                         [&](const std::string& s) { return Find(s) != nullptr; });
    };
    if (present()) return;
    board_.Note(options_.every ? "Waiting for a gauge to be plugged in..." : "Waiting for the gauges to be plugged in...");
    while (!present() && !Stopping()) {
      if (*options_.waitSeconds > 0 && std::chrono::steady_clock::now() >= deadline) return;
      if (source_.WaitForNotice(kTickMs)) UpdateDirectory();
    }
  }

  const ListedGauge* Find(const std::string& serial) const { return list_.Find(serial); }

  // update or set on the gauges named on the command line, or on every one.
  int Fixed() {
    WaitForTargets();
    std::vector<GaugeEntry> targets;
    if (options_.every) {
      targets = directory_.Entries();
      if (targets.empty()) {
        PrintNotFoundAdvice(list_, source_, console_.err);
        return Fail("no gauge connected");
      }
    } else {
      for (const auto& serial : options_.serials) {
        const ListedGauge* gauge = Find(serial);
        if (gauge == nullptr) {
          GaugeResult missing;
          missing.command = options_.command == Command::Set ? "set" : "update";
          missing.serial = serial;
          missing.message = "no gauge with serial number " + serial + " is connected";
          board_.Note(ResultLine(missing));
          Collect(missing);
          continue;
        }
        targets.push_back({gauge->serial.empty() ? gauge->path : gauge->serial, gauge->text, gauge->path});
      }
    }
    for (const auto& gauge : targets) Start(gauge);
    while (!jobs_.empty()) Tick();
    return Finish();
  }

  // Updates each gauge as it is plugged in, until a stop request.
  int Watch() {
    board_.Note("Watching for gauges; each one plugged in is updated (Ctrl+C ends)");
    std::set<std::string> handled;  // listed gauges whose run has started
    for (;;) {
      if (!Stopping()) {
        const auto gauges = directory_.Entries();
        const auto now = std::chrono::steady_clock::now();
        for (auto it = retryAt_.begin(); it != retryAt_.end();) {
          if (it->second > now) {
            ++it;
            continue;
          }
          handled.erase(it->first);
          it = retryAt_.erase(it);
        }
        for (const auto& gauge : gauges) {
          if (handled.insert(gauge.key).second) Start(gauge);
        }
        // A gauge that left the bus is taken up again when it comes back,
        // unless its run is still going (a restart after the update).
        for (auto it = handled.begin(); it != handled.end();) {
          const bool listed = std::any_of(gauges.begin(), gauges.end(), [&](const GaugeEntry& g) { return g.key == *it; });
          const bool running = std::any_of(jobs_.begin(), jobs_.end(), [&](const auto& j) { return j->Gauge().key == *it; });
          if (listed || running) {
            ++it;
            continue;
          }
          retryAt_.erase(*it);
          waitingNoted_.erase(*it);
          it = handled.erase(it);
        }
      } else if (jobs_.empty()) {
        break;
      }
      Tick();
    }
    return Finish();
  }

  int Finish() {
    board_.Clear();
    if (!results_.empty()) {
      std::fprintf(human_, "\n%s", SummaryTable(results_).c_str());
    } else if (options_.command == Command::Watch) {
      std::fprintf(human_, "No gauge was plugged in.\n");
    }
    std::fflush(human_);
    if (options_.logFile && !results_.empty() && !AppendServiceRecords(*options_.logFile, results_)) {
      std::fprintf(console_.err, "ovgauge: cannot append to the log file %s\n", options_.logFile->c_str());
    }
    const bool allOk = std::all_of(results_.begin(), results_.end(), [](const GaugeResult& r) { return r.ok; });
    return allOk ? kExitOk : kExitGaugeFailed;
  }

  const Options& options_;
  GaugeSource& source_;
  const Console& console_;
  std::FILE* human_;
  LiveBoard board_;
  THidDeviceController controller_;
  GaugeList list_;
  GaugeDirectory directory_;
  std::atomic<bool> abort_{false};
  JobContext context_;
  std::vector<std::unique_ptr<GaugeJob>> jobs_;
  std::vector<GaugeResult> results_;
  // Gauges another program held, and when watch looks at them again.
  std::map<std::string, std::chrono::steady_clock::time_point> retryAt_;
  std::set<std::string> waitingNoted_;
};

}  // namespace

int RunSeveralGauges(const Options& options, const UpdateImages& images, GaugeSource& source,
                     const Console& console) {
  SeveralGaugesRun run(options, images, source, console);
  return run.Run();
}

}  // namespace ovg::cli
