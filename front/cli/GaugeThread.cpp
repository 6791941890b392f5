#include "front/cli/GaugeThread.h"

#include <chrono>
#include <memory>

#include "app/GaugeIdentity.h"
#include "app/GaugeSession.h"
#include "app/GaugeUpdater.h"
#include "base/Exception.h"
#include "front/cli/GaugeHandle.h"
#include "front/cli/JobHost.h"
#include "front/cli/TracingDevice.h"

namespace ovg::cli {
namespace {

class GaugeWork {
 public:
  GaugeWork(const GaugeThreadContext& context, const GaugeEntry& gauge, int row, GaugeResult& result)
      : context_(context),
        gauge_(gauge),
        row_(row),
        result_(result),
        host_(context.options, context.report, row, context.abort),
        handle_(context.platform, gauge.path),
        updater_(host_, host_, context.images.Open(CarriedImage::Bios), context.images.Open(CarriedImage::Flash)),
        session_(updater_, context.platform) {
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
    switch (session_.Begin(action, gauge_.path, gauge_.readWrite && handle_.IsOpen())) {
      case SessionStart::NoAccess:
        // Name its node and say why instead of reporting a faulty gauge.
        result_.advice = context_.accessAdvice;
        return result_.Conclude(ResultKind::Refused, gauge::AccessDeniedText(gauge_.path));
      case SessionStart::Busy:
        return result_.Conclude(ResultKind::Busy, gauge::BusyMessage(gauge_.name));
      case SessionStart::Go:
        break;
    }
    if (!Identify()) return Fail(host_.IdentifyError(), ResultKind::Refused);
    if (action == GaugeAction::Identify) session_.End();
    result_.before = host_.Shown();
    switch (context_.options.command) {
      case Command::Info:
        return Info();
      case Command::Set:
        return Set();
      default:
        return Update();
    }
  }

 private:
  bool Identify() {
    host_.Clear();
    return session_.Identify();
  }

  // A failure; one that a stop request caused is an interruption.
  void Fail(const std::string& message, ResultKind kind = ResultKind::Failed) {
    result_.Conclude(host_.Stopped() ? ResultKind::Interrupted : kind, message);
  }

  void Succeed(ResultKind kind, const std::string& message = text::kOk) { result_.Conclude(kind, message); }

  // An update that went through to its closing command.
  ResultKind Completed() const {
    return result_.wroteBios || result_.wroteDatabase ? ResultKind::Updated : ResultKind::UpToDate;
  }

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
    info.updateAgain = InterruptedUpdateShown(result_.before.bios, result_.before.database);
    result_.after = result_.before;
    Succeed(ResultKind::Identified);
  }

  void Set() {
    try {
      NoteSet(session_.Set());
    } catch (const Exception& error) {
      return Fail(error.Message());
    }
    result_.after = result_.before;
    Succeed(ResultKind::Set);
  }

  void Update() {
    context_.report.UpdateBegins(row_, result_);
    const UpdateOutcome run = session_.Update();
    result_.wroteBios = run.biosWritten;
    result_.wroteDatabase = run.flashWritten;
    result_.failedIn = run.failedIn;
    NoteSet(run.set);
    if (run.end != RunEnd::Completed) {
      // What the gauge holds after a run that stopped half-way is unknown.
      result_.after = {"?", "?", "?"};
      // An image the gauge cannot take is refused before the first report.
      const bool refused = run.failedIn == UpdatePart::None && !run.biosWritten && !run.flashWritten;
      return Fail(host_.Status(), refused ? ResultKind::Refused : ResultKind::Failed);
    }
    context_.gauges.AwaitReturn(gauge_.key);
    session_.AwaitReturn(gauge_);
    AwaitReturn();
    session_.EndAwait();
    context_.gauges.EndAwait(gauge_.key);
    ReportReturn();
  }

  // After its closing command a gauge may restart: it stops answering,
  // leaves the bus and comes back as a new device. Identifies it where it is
  // listed now, again at each change of the connected gauges, until the
  // session has its outcome or the wait is over.
  void AwaitReturn() {
    const auto deadline = ConnectedGauges::Clock::now() + kReturnWait;
    std::uint64_t seen = context_.gauges.Generation();
    for (;;) {
      if (const auto path = session_.Look(context_.gauges.ReturnOf(gauge_.key))) {
        if (session_.HoldAgain(*path) && handle_.Reopen(*path)) {
          const bool identified = Identify();
          session_.Identified(identified, host_.Shown().bios, host_.Shown().database, host_.IdentifyError());
        }
      }
      if (!session_.AwaitingReturn()) return;
      if (!context_.gauges.WaitForChange(seen, deadline)) {
        session_.TimeUp();
        return;
      }
    }
  }

  void ReportReturn() {
    const std::string& message = session_.OutcomeMessage();
    switch (session_.Outcome()) {
      case ReturnOutcome::Back:
      case ReturnOutcome::OldVersions:
        result_.after = host_.Shown();
        result_.checkedAfter = true;
        return message.empty() ? Succeed(Completed()) : Fail(message);
      case ReturnOutcome::NotBack:
        // Written and closed, but not seen again: the result stands with a
        // warning.
        return Succeed(Completed(), message);
      case ReturnOutcome::WithoutSerial:
      case ReturnOutcome::NotIdentified:
      case ReturnOutcome::Waiting:
        return Fail(message);
    }
  }

  const GaugeThreadContext& context_;
  const GaugeEntry& gauge_;
  int row_;
  GaugeResult& result_;
  JobHost host_;
  GaugeHandle handle_;
  GaugeUpdater updater_;
  GaugeSession session_;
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

GaugeThread::GaugeThread(const GaugeThreadContext& context, GaugeEntry gauge)
    : context_(context), gauge_(std::move(gauge)), row_(context.report.Begin(gauge::Label(gauge_.name, gauge_.port))) {
  result_.command = ActionOf(context.options.command);
  result_.serial = gauge_.name;
  result_.port = gauge_.port;
  thread_ = std::thread([this] { Run(); });
}

GaugeThread::~GaugeThread() {
  if (thread_.joinable()) thread_.join();
}

const GaugeResult& GaugeThread::Result() {
  if (thread_.joinable()) thread_.join();
  return result_;
}

void GaugeThread::Run() {
  const auto start = std::chrono::steady_clock::now();
  try {
    if (context_.abort) {
      result_.Conclude(ResultKind::Interrupted, kRunStopped);
    } else {
      GaugeWork work(context_, gauge_, row_, result_);
      work.Go();
    }
  } catch (const std::exception& error) {
    // Nothing of one gauge's run may end the program and the other runs.
    result_.Conclude(ResultKind::Failed, error.what());
  }
  result_.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // watch says once that it waits for a gauge another program holds, and
  // takes it up again later: no result yet.
  if (result_.busy() && context_.options.command == Command::Watch) {
    context_.report.Drop(row_);
  } else {
    // Kept before it is shown: a gauge shown done is on record.
    context_.recorder.Record(result_);
    context_.report.Finish(row_, result_);
  }
  finished_ = true;
}

}  // namespace ovg::cli
