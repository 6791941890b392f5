#include "front/cli/GaugeWorker.h"

#include <chrono>
#include <memory>
#include <optional>

#include "app/GaugeIdentity.h"
#include "app/GaugeRun.h"
#include "app/GaugeWatch.h"
#include "app/GaugeUpdater.h"
#include "base/Exception.h"
#include "front/cli/GaugeHandle.h"
#include "front/cli/WorkerHost.h"
#include "front/cli/TracingDevice.h"

namespace ovg::cli {
namespace {

// What the command does to its gauge, over the gauge's run: begin, identify,
// then info, SET or the update with the wait for the gauge's return, and
// the result.
class OneGaugeCommand {
 public:
  OneGaugeCommand(const GaugeWorkerContext& context, const RosterEntry& gauge, int row, GaugeResult& result,
                  ReturnOutcome& back)
      : context_(context),
        gauge_(gauge),
        row_(row),
        result_(result),
        back_(back),
        host_(context.options, context.report, row, context.abort),
        handle_(context.platform, gauge.path),
        updater_(host_, host_, context.images.Open(CarriedImage::Bios), context.images.Open(CarriedImage::Flash)),
        run_(updater_, context.platform, [] { return std::chrono::steady_clock::now(); }) {
    if (context.options.trace) {
      tracer_ = std::make_unique<TracingDevice>(handle_, context.traceOut,
                                                context.traceNamesGauge ? gauge.name : std::string());
      updater_.SetCurrentDevice(tracer_.get());
    } else {
      updater_.SetCurrentDevice(&handle_);
    }
    updater_.SetPowerGuard(context.power, gauge.name);
  }

  void Go() {
    // update and set hold the gauge from identification to the closing
    // command and the check after it; info shares it while it identifies.
    const GaugeAction action = ActionOf(context_.options.command);
    if (!Begin(action)) return;
    if (!Identify()) return Fail(IdentifyFailure(updater_.IdentifyMessage()), ResultKind::Refused);
    if (action == GaugeAction::Identify) run_.End();
    result_.before = updater_.Shown();
    ActOnIdentified();
  }

  // The gauge listed again after an earlier run stopped waiting for it: its
  // return is checked under its locks as one within the wait is; the record
  // names the update it completes. Showing other images than that update
  // wrote, it is updated where the bench says so (the update's record then
  // names the update it completes), failed otherwise.
  void GoLate(const GaugeWatch::LateReturn& late) {
    result_.completes = late.completes;
    if (!Begin(GaugeAction::Update)) return;
    host_.Clear();
    run_.AwaitLateReturn(context_.gauges);
    run_.FollowReturn(context_.gauges, [this](const RosterEntry& back) { return handle_.Reopen(back.path); });
    run_.EndAwait();
    if (run_.Outcome() != ReturnOutcome::OldVersions || !late.updateIfOther) return run_.ConcludeLateReturn(result_);
    // Another gauge under the same name, or one that needs the images
    // again: updated as a gauge plugged in is, where it is listed now.
    const auto now = context_.gauges.ReturnOf(gauge_.key);
    if (now) handle_.Reopen(now->path);
    if (!Begin(GaugeAction::Update, now.value_or(gauge_))) return;
    if (!Identify()) return Fail(IdentifyFailure(updater_.IdentifyMessage()), ResultKind::Refused);
    result_.before = updater_.Shown();
    Update();
  }

 private:
  // Begins the action on the gauge (as listed when the worker started,
  // unless given); false with the result concluded where it cannot begin.
  bool Begin(GaugeAction action, std::optional<RosterEntry> listed = std::nullopt) {
    RosterEntry gauge = listed.value_or(gauge_);
    gauge.readWrite = gauge.readWrite && handle_.IsOpen();
    switch (run_.Begin(action, gauge)) {
      case RunStart::NoAccess:
        // Name its node and say why instead of reporting a faulty gauge.
        result_.advice = context_.accessAdvice;
        result_.Conclude(ResultKind::Refused, gauge::AccessDeniedText(gauge.path));
        return false;
      case RunStart::Busy:
        result_.Conclude(ResultKind::Busy, gauge::BusyMessage(gauge.name));
        return false;
      case RunStart::Go:
        break;
    }
    return true;
  }

  void ActOnIdentified() {
    switch (context_.options.command) {
      case Command::Info:
        return Info();
      case Command::Set:
        return Set();
      default:
        return Update();
    }
  }

  bool Identify() {
    host_.Clear();
    return run_.Identify();
  }

  // A failure; one that a stop request caused is an interruption.
  void Fail(const std::string& message, ResultKind kind = ResultKind::Failed) {
    result_.Conclude(host_.Stopped() ? ResultKind::Interrupted : kind, message);
  }

  void Succeed(ResultKind kind, const std::string& message = text::kOk) { result_.Conclude(kind, message); }

  void NoteSet(const SetOutcome& set) {
    result_.clockSet = set.clockSet;
    result_.contrastSet = set.contrastSet ? context_.options.contrast : -1;
  }

  void Info() {
    const auto& carried = updater_.Carried();
    GaugeInfo& info = result_.info;
    info.carriedBios = FormatVersion(carried.BiosImageVersion[0], carried.BiosImageVersion[1]);
    info.carriedDatabase = FormatVersion(carried.FlashImageVersion[0], carried.FlashImageVersion[1]);
    info.biosFromFile = context_.images.FromFile(CarriedImage::Bios);
    info.databaseFromFile = context_.images.FromFile(CarriedImage::Flash);
    info.writesBios = updater_.BiosUpdateNeeded();
    info.writesDatabase = updater_.FlashUpdateNeeded();
    info.updateAgain = InterruptedUpdateShown(result_.before);
    result_.after = result_.before;
    Succeed(ResultKind::Identified);
  }

  void Set() {
    try {
      NoteSet(run_.Set());
    } catch (const Exception& error) {
      return Fail(error.Message());
    }
    result_.after = result_.before;
    Succeed(ResultKind::Set);
  }

  void Update() {
    context_.report.UpdateBegins(row_, result_);
    const UpdateOutcome run = run_.Update();
    result_.wroteBios = run.biosWritten;
    result_.wroteDatabase = run.flashWritten;
    NoteDigests();
    result_.failedIn = run.failedIn;
    NoteSet(run.set);
    if (run.end != RunEnd::Completed) {
      // What the gauge holds after a run that stopped half-way is unknown.
      result_.after = {"?", "?", "?"};
      // An image the gauge cannot take is refused before the first report.
      const bool refused = run.failedIn == UpdatePart::None && !run.biosWritten && !run.flashWritten;
      return Fail(host_.Status(), refused ? ResultKind::Refused : ResultKind::Failed);
    }
    // After its closing command a gauge may restart: it stops answering,
    // leaves the bus and comes back as a new device, identified where it is
    // listed then.
    run_.AwaitReturn(context_.gauges);
    run_.FollowReturn(context_.gauges, [this](const RosterEntry& back) { return handle_.Reopen(back.path); });
    run_.EndAwait();
    back_ = run_.Outcome();
    run_.ConcludeUpdate(result_);
  }

  // The record names each image written completely by its digest.
  void NoteDigests() {
    if (result_.wroteBios) result_.biosSha256 = context_.images.Sha256(CarriedImage::Bios);
    if (result_.wroteDatabase) result_.databaseSha256 = context_.images.Sha256(CarriedImage::Flash);
    if (result_.wroteBios) result_.biosSigner = context_.images.Signer(CarriedImage::Bios);
    if (result_.wroteDatabase) result_.databaseSigner = context_.images.Signer(CarriedImage::Flash);
  }

  const GaugeWorkerContext& context_;
  const RosterEntry& gauge_;
  int row_;
  GaugeResult& result_;
  ReturnOutcome& back_;
  WorkerHost host_;
  GaugeHandle handle_;
  GaugeUpdater updater_;
  GaugeRun run_;
  std::unique_ptr<TracingDevice> tracer_;
};

}  // namespace

GaugeAction ActionOf(Command command) {
  switch (command) {
    case Command::Info:
      return GaugeAction::Identify;
    case Command::Set:
      return GaugeAction::Set;
    default:
      return GaugeAction::Update;  // watch updates each gauge
  }
}

GaugeWorker::GaugeWorker(const GaugeWorkerContext& context, RosterEntry gauge,
                         std::optional<GaugeWatch::LateReturn> late)
    : context_(context),
      gauge_(std::move(gauge)),
      late_(std::move(late)),
      row_(context.report.Begin(gauge::Label(gauge_.name, gauge_.port))) {
  result_.command = ActionOf(context.options.command);
  result_.serial = gauge_.name;
  result_.port = gauge_.port;
  thread_ = std::thread([this] { Run(); });
}

GaugeWorker::~GaugeWorker() {
  if (thread_.joinable()) thread_.join();
}

const GaugeResult& GaugeWorker::Result() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

void GaugeWorker::Run() {
  const auto start = std::chrono::steady_clock::now();
  try {
    if (context_.abort) {
      result_.Conclude(ResultKind::Interrupted, kRunStopped);
    } else {
      OneGaugeCommand work(context_, gauge_, row_, result_, back_);
      if (late_) {
        work.GoLate(*late_);
      } else {
        work.Go();
      }
    }
  } catch (const std::exception& error) {
    // Nothing of one gauge's run may end the program and the other runs.
    result_.Conclude(ResultKind::Failed, error.what());
  }
  result_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // watch says once that it waits for a gauge another program holds, and
  // takes it up again later: no result yet.
  if (context_.options.command == Command::Watch && GaugeWatch::TakenUpAgain(result_)) {
    context_.report.Drop(row_);
  } else {
    // Kept before it is shown: a gauge shown done is on record.
    context_.recorder.Record(result_);
    context_.report.Finish(row_, result_);
  }
  finished_ = true;
}

}  // namespace ovg::cli
