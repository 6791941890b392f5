#include "app/GaugeOrder.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "app/GaugeIdentity.h"
#include "base/Exception.h"
#include "base/FlagScope.h"

namespace ovg {

GaugeOrder::GaugeOrder(GaugeUpdater& updater, HidPlatform& hid, GaugeRun::Clock clock, AwaitedGauges& roster,
                       RunListener& listener)
    : updater_(updater),
      hid_(hid),
      clock_(std::move(clock)),
      roster_(roster),
      listener_(listener),
      run_(std::make_unique<GaugeRun>(updater, hid, clock_)) {}

bool GaugeOrder::Awaiting() const {
  return run_->AwaitingReturn() ||
         std::any_of(asides_.begin(), asides_.end(), [](const AsideWait& a) { return a.run->AwaitingReturn(); });
}

bool GaugeOrder::Away() const {
  return run_->Away() || std::any_of(asides_.begin(), asides_.end(), [](const AsideWait& a) { return a.run->Away(); });
}

std::chrono::steady_clock::time_point GaugeOrder::Deadline() const {
  auto deadline = run_->AwaitingReturn() ? run_->Deadline() : std::chrono::steady_clock::time_point::max();
  for (const AsideWait& a : asides_) {
    if (a.run->AwaitingReturn()) deadline = std::min(deadline, a.run->Deadline());
  }
  return deadline == std::chrono::steady_clock::time_point::max() ? run_->Deadline() : deadline;
}

GaugeRun* GaugeOrder::AwaiterOf(const RosterEntry& gauge) {
  if (run_->Awaits(gauge)) return run_.get();
  for (AsideWait& a : asides_) {
    if (a.run->Awaits(gauge)) return a.run.get();
  }
  return nullptr;
}

OrderStart GaugeOrder::Want(const RunRequest& request) {
  if (acting_) return OrderStart::Running;
  FlagScope acting(acting_);
  GaugeRun* const awaiter =
      request.action == GaugeAction::Identify && !request.late ? AwaiterOf(request.gauge) : nullptr;
  identified_ = false;
  if (awaiter == nullptr && run_->AwaitingReturn()) {
    if (lateCheck_) {
      // A late return's check (watch) gives way to an update.
      if (request.action == GaugeAction::Update) run_->EndAwait();
    } else if (run_->Awaits(request.gauge)) {
      if (request.action == GaugeAction::Update) CloseWait();
    } else {
      // Another gauge: the wait goes on beside its action, with the
      // update's request and result.
      SetAside();
    }
  }
  if (awaiter != nullptr) {
    // An awaited gauge, selected where it is back: the check of its
    // return, which concludes its update's outcome.
    identifiedPath_.clear();
    switch (awaiter->Begin(GaugeAction::Identify, request.gauge)) {
      case ActionStart::Busy:
        // Another program holds the node it came back at: looked at again
        // at the ticks; the update's outcome waits for the check.
        return OrderStart::Busy;
      case ActionStart::NoAccess:
        return OrderStart::NoAccess;
      case ActionStart::Go:
        identified_ = Identify(*awaiter);
        break;
    }
    awaiter->End();
    if (!awaiter->AwaitingReturn()) FinishRun(*awaiter);
    return OrderStart::Done;
  }
  request_ = request;
  result_ = {};
  result_.command = request.action;
  result_.listedName = request.gauge.name;
  result_.port = request.gauge.port;
  concluded_ = false;
  lateCheck_ = false;
  back_ = ReturnOutcome::Waiting;
  update_ = {};
  if (stopped_) {
    // Asked to stop before it began: nothing is sent.
    Conclude(ResultKind::Interrupted, kRunStopped);
    return OrderStart::Done;
  }

  if (request.late) {
    // Listed again after an earlier run stopped waiting for it: its return
    // is checked under the update's locks as one within the wait is; the
    // record names the update it completes.
    result_.completes = request.late->completes;
    if (!Begin(GaugeAction::Update, request.gauge)) return OrderStart::Done;
    listener_.Identifying();
    lateCheck_ = true;
    run_->AwaitLateReturn(roster_);
    Notice();
    return OrderStart::Done;
  }

  if (request.gauge.path.empty() && request.action != GaugeAction::Identify) {
    // No gauge listed: the updater sends nothing, and there is nothing to
    // hold or to identify.
    ActOnIdentified();
    return OrderStart::Done;
  }
  // update and set hold the gauge from identification to the closing
  // command and the check after it; an identification shares it.
  if (!Begin(request.action, request.gauge)) {
    return result_.kind == ResultKind::Busy ? OrderStart::Busy : OrderStart::NoAccess;
  }
  if (request.action != GaugeAction::Identify && request.gauge.path == identifiedPath_) {
    // Identified at its selection, nothing sent to it since.
    identified_ = true;
  } else {
    identified_ = Identify();
  }
  identifiedPath_ = identified_ && request.action != GaugeAction::Update ? request.gauge.path : std::string();
  if (!identified_) {
    run_->End();
    Fail(IdentifyFailure(updater_.IdentifyMessage()), ResultKind::Refused);
    return OrderStart::Done;
  }
  result_.before = updater_.Shown();
  try {
    ActOnIdentified();
  } catch (...) {
    run_->End();
    throw;
  }
  run_->End();
  return OrderStart::Done;
}

bool GaugeOrder::Begin(GaugeAction action, RosterEntry gauge) {
  switch (run_->Begin(action, gauge)) {
    case ActionStart::NoAccess:
      // Name its node and say why instead of reporting a faulty gauge.
      result_.advice = request_.accessAdvice;
      Conclude(ResultKind::Refused, gauge::AccessDeniedText(gauge.path));
      return false;
    case ActionStart::Busy:
      Conclude(ResultKind::Busy, gauge::BusyMessage(gauge.name));
      return false;
    case ActionStart::Go:
      break;
  }
  if (action != GaugeAction::Identify) WarnUnlocked();
  return true;
}

void GaugeOrder::WarnUnlocked() {
  if (!run_->NameUnlocked() || lockWarned_) return;
  lockWarned_ = true;
  listener_.Warn(kNameLockUnavailable);
}

bool GaugeOrder::Identify(GaugeRun& run) {
  listener_.Identifying();
  return run.Identify();
}

void GaugeOrder::CloseWait() {
  // Where it is back at a node of its own it is checked now; one still at
  // the node it was written through would answer as what it ran before.
  if (const auto listed = run_->Look(); listed && run_->AwaitingReturn()) Check(*run_, *listed);
  if (run_->AwaitingReturn()) run_->CloseWait();
  Finish();
  // Concluded, and followed at once by the new update of the same gauge,
  // whose status and outcome take its place.
  ended_ = false;
}

void GaugeOrder::SetAside() {
  asides_.push_back({std::move(run_), request_, result_});
  run_ = std::make_unique<GaugeRun>(updater_, hid_, clock_);
}

void GaugeOrder::FinishRun(GaugeRun& run) {
  if (&run == run_.get()) return Finish();
  for (std::size_t i = 0; i < asides_.size(); ++i) {
    if (asides_[i].run.get() == &run) return FinishAside(i);
  }
}

void GaugeOrder::FinishAside(std::size_t index) {
  AsideWait& aside = asides_[index];
  GaugeRun& run = *aside.run;
  if (aside.request.checkWhenStayed) run.CheckStayed();
  run.EndAwait();
  ended_ = true;
  back_ = run.Outcome();
  backMessage_ = run.OutcomeMessage();
  run.ConcludeUpdate(aside.result);
  updateOutcome_ = aside.result;
  // Not seen back: its next identification checks it.
  run_->TakeLateCheck(run);
  asides_.erase(asides_.begin() + static_cast<std::ptrdiff_t>(index));
}

void GaugeOrder::ActOnIdentified() {
  switch (request_.action) {
    case GaugeAction::Identify:
      return Info();
    case GaugeAction::Set:
      return Set();
    case GaugeAction::Update:
      return Update();
  }
}

void GaugeOrder::Info() {
  const auto& carried = updater_.Carried();
  GaugeInfo& info = result_.info;
  info.carriedBios = FormatVersion(carried.BiosImageVersion[0], carried.BiosImageVersion[1]);
  info.carriedDatabase = FormatVersion(carried.FlashImageVersion[0], carried.FlashImageVersion[1]);
  info.biosFromFile = request_.images.biosFromFile;
  info.databaseFromFile = request_.images.databaseFromFile;
  info.writesBios = updater_.BiosUpdateNeeded();
  info.writesDatabase = updater_.FlashUpdateNeeded();
  info.updateAgain = InterruptedUpdateShown(result_.before);
  result_.after = result_.before;
  Conclude(ResultKind::Identified, text::kOk);
}

void GaugeOrder::Set() {
  SetOutcome set;
  try {
    set = run_->Set();
  } catch (const Exception& error) {
    Fail(error.Message());
    // The front end's own handler shows it as well.
    throw;
  }
  result_.clockSet = set.clockSet;
  result_.contrastSet = set.contrastSet ? request_.contrast : -1;
  result_.after = result_.before;
  Conclude(ResultKind::Set, text::kOk);
}

void GaugeOrder::Update() {
  listener_.UpdateBegins(result_);
  update_ = run_->Update();
  const UpdateOutcome& run = update_;
  result_.wroteBios = run.biosWritten;
  result_.wroteDatabase = run.flashWritten;
  // The record names each image written completely by its digest.
  if (run.biosWritten) {
    result_.biosSha256 = request_.images.biosSha256;
    result_.biosSigner = request_.images.biosSigner;
  }
  if (run.flashWritten) {
    result_.databaseSha256 = request_.images.databaseSha256;
    result_.databaseSigner = request_.images.databaseSigner;
  }
  result_.failedIn = run.failedIn;
  result_.clockSet = run.set.clockSet;
  result_.contrastSet = run.set.contrastSet ? request_.contrast : -1;
  if (run.end != RunEnd::Completed) {
    // What the gauge holds after a run that stopped half-way is unknown.
    result_.after = {"?", "?", "?"};
    // An image the gauge cannot take is refused before the first report.
    const bool refused = run.failedIn == UpdatePart::None && !run.biosWritten && !run.flashWritten;
    return Fail(listener_.Status(), refused ? ResultKind::Refused : ResultKind::Failed);
  }
  AwaitReturn();
}

void GaugeOrder::AwaitReturn() {
  // After its closing command a gauge may restart: it stops answering,
  // leaves the bus and comes back as a new device, identified where it is
  // listed then.
  if (updater_.CurrentDevice() == nullptr) {
    // Nothing was sent: there is nothing to await.
    Conclude(result_.wroteBios || result_.wroteDatabase ? ResultKind::Updated : ResultKind::UpToDate, text::kOk);
    return;
  }
  run_->AwaitReturn(roster_);
}

std::optional<RosterEntry> GaugeOrder::Pass() {
  auto listed = run_->Look();
  if (!run_->AwaitingReturn()) Finish();
  // The front end shows and identifies one gauge: the current one where it
  // is back, else the first gauge set aside that is. Any other gauge set
  // aside that is back is checked here, as a change notice would check it,
  // so that its wait does not run out while it is listed.
  std::optional<RosterEntry> shown = listed;
  for (std::size_t i = asides_.size(); i-- > 0;) {
    GaugeRun& run = *asides_[i].run;
    auto back = run.Look();
    if (back && run.AwaitingReturn()) {
      if (!shown) {
        shown = std::move(back);
      } else {
        Check(run, *back);
      }
    }
    if (!run.AwaitingReturn()) FinishAside(i);
  }
  return shown;
}

void GaugeOrder::Check(GaugeRun& run, const RosterEntry& listed) {
  RosterEntry gauge = listed;
  if (run.Begin(GaugeAction::Identify, gauge) == ActionStart::Go && listener_.Reopen(gauge)) Identify(run);
  run.End();
}

void GaugeOrder::Notice() {
  for (std::size_t i = asides_.size(); i-- > 0;) {
    GaugeRun& run = *asides_[i].run;
    if (const auto listed = run.Look(); listed && run.AwaitingReturn()) Check(run, *listed);
    if (!run.AwaitingReturn()) FinishAside(i);
  }
  if (!run_->AwaitingReturn()) return;
  if (const auto listed = run_->Look(); listed && run_->AwaitingReturn()) Check(*run_, *listed);
  if (!run_->AwaitingReturn()) Finish();
}

RunTick GaugeOrder::Tick() {
  bool asideEnded = false, asideFree = false;
  for (std::size_t i = asides_.size(); i-- > 0;) {
    const RunTick tick = asides_[i].run->Tick();
    asideFree = asideFree || tick.gaugeFree;
    if (!asides_[i].run->AwaitingReturn()) {
      FinishAside(i);
      asideEnded = true;
    }
  }
  const bool awaiting = run_->AwaitingReturn();
  RunTick tick = run_->Tick();
  if (awaiting && !run_->AwaitingReturn()) Finish();
  tick.returnEnded = tick.returnEnded || asideEnded;
  tick.gaugeFree = tick.gaugeFree || asideFree;
  return tick;
}

void GaugeOrder::Finish() {
  if (!run_->HasAwaited()) return;
  if (request_.checkWhenStayed) run_->CheckStayed();
  run_->EndAwait();
  ended_ = true;
  backMessage_ = run_->OutcomeMessage();
  if (!lateCheck_) {
    back_ = run_->Outcome();
    run_->ConcludeUpdate(result_);
    MarkConcluded();
    return;
  }
  lateCheck_ = false;
  if (run_->Outcome() != ReturnOutcome::OldVersions || !request_.late || !request_.late->updateIfOther) {
    run_->ConcludeLateReturn(result_);
    MarkConcluded();
    return;
  }
  // Another gauge under the same name, or one that needs the images again:
  // updated as a gauge plugged in is, where it is listed now.
  const auto now = roster_.ReturnOf(request_.gauge.key);
  RosterEntry gauge = now.value_or(request_.gauge);
  if (now) gauge.readWrite = gauge.readWrite && listener_.Reopen(*now);
  result_.command = GaugeAction::Update;
  request_.late.reset();
  if (!Begin(GaugeAction::Update, gauge)) return;
  if (!Identify()) {
    run_->End();
    return Fail(IdentifyFailure(updater_.IdentifyMessage()), ResultKind::Refused);
  }
  result_.before = updater_.Shown();
  Update();
  run_->End();
}

void GaugeOrder::Fail(const std::string& message, ResultKind kind) {
  // A failure that a stop request caused is an interruption.
  Conclude(stopped_ ? ResultKind::Interrupted : kind, message);
}

void GaugeOrder::Conclude(ResultKind kind, const std::string& message) {
  result_.Conclude(kind, message);
  MarkConcluded();
}

void GaugeOrder::MarkConcluded() {
  concluded_ = true;
  if (result_.command == GaugeAction::Update) updateOutcome_ = result_;
}

}  // namespace ovg
