#include "cli/GaugeJob.h"

#include <chrono>
#include <memory>

#include "app/GaugeIdentity.h"
#include "app/GaugeUpdater.h"
#include "base/Exception.h"
#include "cli/GaugeHandle.h"
#include "cli/JobHost.h"
#include "cli/ResultOutput.h"
#include "cli/TracingDevice.h"
#include "cli/UpdateCheck.h"

namespace ovg::cli {
namespace {

constexpr auto kReturnRetry = std::chrono::milliseconds(200);

class GaugeRun {
 public:
  GaugeRun(const JobContext& context, const GaugeEntry& gauge, int row, GaugeResult& result)
      : context_(context),
        gauge_(gauge),
        result_(result),
        host_(context.options, context.board, row, context.abort),
        handle_(context.platform, gauge.path),
        updater_(host_, host_, context.images.Open(CarriedImage::Bios), context.images.Open(CarriedImage::Flash)) {
    if (context.options.trace) {
      tracer_ = std::make_unique<TracingDevice>(handle_, context.traceOut, gauge.name);
      updater_.SetCurrentDevice(tracer_.get());
    } else {
      updater_.SetCurrentDevice(&handle_);
    }
  }

  void Go() {
    // Name the node, so that a missing access right can be told from a fault.
    if (!handle_.IsOpen()) return Fail(gauge_.path + " cannot be opened for reading and writing");
    // The run holds the gauge from identification to the closing command.
    lock_ = context_.platform.TryLock(gauge_.path, HidLockMode::Exclusive);
    if (lock_.Busy()) {
      result_.busy = true;
      return Fail(gauge::BusyMessage(gauge_.name));
    }
    if (!updater_.IdentifyDevice()) return Fail(host_.IdentifyError());
    result_.before = host_.Shown();
    if (context_.options.command == Command::Set) return Set();
    Update();
  }

 private:
  void Fail(const std::string& message) {
    result_.ok = false;
    result_.message = message;
  }

  void NoteChoices() {
    result_.clockSet = host_.ClockWasSet();
    result_.contrastSet = context_.options.setContrast ? context_.options.contrast : -1;
  }

  void Set() {
    try {
      updater_.RunSet();
    } catch (const Exception& error) {
      result_.clockSet = false;
      return Fail(error.Message());
    }
    NoteChoices();
    result_.after = result_.before;
    result_.ok = true;
    result_.message = "OK";
  }

  void Update() {
    const bool completed = updater_.RunUpdate().end == RunEnd::Completed;
    result_.wroteBios = host_.BiosWritten();
    result_.wroteDatabase = host_.DatabaseWritten();
    if (!completed) {
      // What the gauge holds after a run that stopped half-way is unknown.
      result_.after = {"?", "?", "?"};
      return Fail(host_.Status());
    }
    NoteChoices();
    Verify();
  }

  // Identifies the gauge again and checks that it now carries the images.
  void Verify() {
    const auto deadline = std::chrono::steady_clock::now() + kReturnWait;
    std::string failure;
    for (;;) {
      const auto path = context_.directory.PathOf(gauge_.key);
      if (path && LockAgain(*path) && handle_.Reopen(*path)) {
        host_.ClearLabels();
        if (updater_.IdentifyDevice()) break;
        failure = host_.IdentifyError();
      }
      if (std::chrono::steady_clock::now() >= deadline) {
        if (!failure.empty()) {
          result_.after = host_.Shown();
          return Fail(NotIdentifiedAfterUpdate(failure));
        }
        result_.ok = true;
        result_.message = kNotBackToBeChecked;
        return;
      }
      std::this_thread::sleep_for(kReturnRetry);
    }
    result_.after = host_.Shown();
    if (const std::string wrong = CheckUpdatedVersions(updater_, result_.after); !wrong.empty()) return Fail(wrong);
    result_.ok = true;
    result_.message = "OK";
  }

  // A gauge that restarted comes back under a new path: the check that
  // follows the run holds that one. False while another program has it.
  bool LockAgain(const std::string& path) {
    if (path == lockedPath_) return true;
    HidLockAttempt attempt = context_.platform.TryLock(path, HidLockMode::Exclusive);
    if (attempt.Busy()) return false;
    lock_ = std::move(attempt);
    lockedPath_ = path;
    return true;
  }

  const JobContext& context_;
  const GaugeEntry& gauge_;
  GaugeResult& result_;
  HidLockAttempt lock_;
  std::string lockedPath_ = gauge_.path;
  JobHost host_;
  GaugeHandle handle_;
  GaugeUpdater updater_;
  std::unique_ptr<TracingDevice> tracer_;
};

}  // namespace

GaugeJob::GaugeJob(const JobContext& context, GaugeEntry gauge)
    : context_(context), gauge_(std::move(gauge)), row_(context.board.AddRow(gauge_.name)) {
  result_.command = context.options.command == Command::Set ? "set" : "update";
  result_.serial = gauge_.name;
  thread_ = std::thread([this] { Run(); });
}

GaugeJob::~GaugeJob() {
  if (thread_.joinable()) thread_.join();
}

const GaugeResult& GaugeJob::Result() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

void GaugeJob::Run() {
  const auto start = std::chrono::steady_clock::now();
  try {
    Work();
  } catch (const std::exception& error) {
    // Nothing of one gauge's run may end the program and the other runs.
    result_.ok = false;
    result_.message = error.what();
  }
  result_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // watch says once that it waits for a gauge another program holds.
  const bool quiet = result_.busy && context_.options.command == Command::Watch;
  context_.board.Finish(row_, quiet ? std::string() : ResultLine(result_));
  finished_ = true;
}

void GaugeJob::Work() {
  if (context_.abort) {
    result_.message = kRunStopped;
    return;
  }
  GaugeRun run(context_, gauge_, row_, result_);
  run.Go();
}

}  // namespace ovg::cli
