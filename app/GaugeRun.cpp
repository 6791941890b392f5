#include "app/GaugeRun.h"

#include <cctype>
#include <utility>

#include "app/GaugeIdentity.h"

namespace ovg {

std::string IdentifyFailure(const std::string& shown) { return shown.empty() ? gauge::kWrongData : shown; }

bool InterruptedUpdateShown(const Versions& shown) {
  return shown.bios == text::kNoBios || shown.database == text::kNoData;
}

std::string CheckUpdatedVersions(const GaugeUpdater& updater) {
  if (!updater.BiosUpdateNeeded() && !updater.FlashUpdateNeeded()) return {};
  const auto& images = updater.Carried();
  return "the gauge shows BIOS " + updater.Shown().bios + " and database " + updater.Shown().database +
         " after the update, not " + FormatVersion(images.BiosImageVersion[0], images.BiosImageVersion[1]) + " and " +
         FormatVersion(images.FlashImageVersion[0], images.FlashImageVersion[1]);
}

std::string Sentence(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

GaugeRun::GaugeRun(GaugeUpdater& updater, HidPlatform& hid, Clock clock)
    : updater_(updater), hid_(hid), clock_(std::move(clock)) {}

GaugeRun::~GaugeRun() { EndAwait(); }

std::vector<GaugeLockClaim> GaugeLockClaims(const RosterEntry& gauge, GaugeAction action) {
  const HidLockMode mode = LockModeFor(action);
  const std::string serial = gauge.Serial();
  std::vector<GaugeLockClaim> claims;
  if (!serial.empty()) claims.push_back({{GaugeLockName::By::Serial, serial}, mode});
  if (!gauge.port.empty()) claims.push_back({{GaugeLockName::By::Port, gauge.port}, mode});
  if (mode == HidLockMode::Exclusive) {
    claims.push_back({GaugeLockName::GroupOf(gauge.port), serial.empty() ? HidLockMode::Exclusive : HidLockMode::Shared});
  }
  return claims;
}

bool GaugeRun::Take(Hold& hold, const RosterEntry& gauge, GaugeAction action) {
  // By its names first, which the gauge keeps through its restart; then by
  // its node, which is all that programs of earlier versions lock.
  Hold taken;
  bool unavailable = false;
  for (const GaugeLockClaim& claim : GaugeLockClaims(gauge, action)) {
    HidLockAttempt attempt = hid_.TryLockGauge(claim.name, claim.mode);
    if (attempt.Busy()) return false;
    unavailable = unavailable || attempt.outcome == HidLockAttempt::Outcome::Unavailable;
    taken.names.push_back(std::move(attempt));
  }
  taken.path = hid_.TryLock(gauge.path, LockModeFor(action));
  if (taken.path.Busy()) return false;
  if (&hold == &action_) nameUnlocked_ = unavailable;
  taken.lockedPath = gauge.path;
  hold = std::move(taken);
  return true;
}

bool GaugeRun::IsAwaited(const RosterEntry& gauge) const {
  return AwaitingReturn() && (gauge.key == awaited_->key || gauge.returnOf == awaited_->key);
}

ActionStart GaugeRun::Begin(GaugeAction action, const RosterEntry& gauge) {
  checking_ = false;
  lateCheck_ = !lateKey_.empty() && gauge.key == lateKey_ && !IsAwaited(gauge);
  // A gauge this user may not open would answer nothing: no lock, no report.
  if (!gauge.readWrite) return ActionStart::NoAccess;
  gauge_ = gauge;
  if (IsAwaited(gauge)) {
    // Back from its restart: the update's name lock holds it still, its new
    // node is taken beside it for programs that lock by the node alone.
    if (gauge.path != awaitHold_.lockedPath) {
      HidLockAttempt path = hid_.TryLock(gauge.path, HidLockMode::Exclusive);
      if (path.Busy()) {
        // Looked at again once the wait is over and the name lock goes.
        heldByAnother_ = true;
        waitingForFree_ = gauge;
        nextLook_ = clock_() + kBusyRetry;
        return ActionStart::Busy;
      }
      awaitHold_.path = std::move(path);
      awaitHold_.lockedPath = gauge.path;
    }
    heldByAnother_ = false;
    checking_ = true;
    return ActionStart::Go;
  }
  nameUnlocked_ = false;
  if (!Take(action_, gauge, action)) {
    waitingForFree_ = gauge;
    waitingAction_ = action;
    nextLook_ = clock_() + kBusyRetry;
    return ActionStart::Busy;
  }
  waitingForFree_.reset();
  return ActionStart::Go;
}

void GaugeRun::End() {
  action_.Release();
  checking_ = false;
  lateCheck_ = false;
}

bool GaugeRun::Identify() {
  const bool identified = updater_.IdentifyDevice();
  lateMessage_.clear();
  if (checking_) {
    Identified(identified);
  } else if (lateCheck_ && identified) {
    // Back after the wait for it was over: what it shows is checked once.
    lateMessage_ = CheckUpdatedVersions(updater_);
    lateKey_.clear();
    lateCheck_ = false;
  }
  return identified;
}

UpdateOutcome GaugeRun::Update() { return updater_.RunUpdate(); }

SetOutcome GaugeRun::Set() { return updater_.RunSet(); }

void GaugeRun::AwaitReturn(AwaitedGauges& roster) {
  if (!gauge_) return;
  EndAwait();
  awaited_ = gauge_;
  roster_ = &roster;
  roster_->AwaitReturn(awaited_->key);
  // The update's locks stay: nobody may take the gauge while it restarts.
  awaitHold_ = std::move(action_);
  deadline_ = clock_() + kReturnWait;
  outcome_ = ReturnOutcome::Waiting;
  message_.clear();
  failure_.clear();
  present_ = true;
  left_ = false;
  heldByAnother_ = false;
  stayedChecked_ = false;
  lateKey_.clear();
}

void GaugeRun::AwaitLateReturn(AwaitedGauges& roster) {
  AwaitReturn(roster);
  // It has been away and is back: the first look identifies it.
  left_ = true;
}

std::optional<RosterEntry> GaugeRun::Look() {
  if (!AwaitingReturn()) return std::nullopt;
  auto listed = roster_->ReturnOf(awaited_->key);
  present_ = listed.has_value();
  if (!listed) {
    left_ = true;
    return std::nullopt;
  }
  if (!left_) {
    // Still the device the update wrote to, never seen gone: it has not
    // restarted, yet or at all. Asked now it would answer as the firmware
    // it ran before its restart; only a gauge that left (or is listed at a
    // node of its own, back before a look saw it gone) is looked at, and
    // one that never leaves is told at the wait's end.
    if (listed->path == awaited_->path) return std::nullopt;
    left_ = true;
  }
  // Back under no serial number, while it had one: whether it is this gauge
  // cannot be told, so it is not reported as updated.
  if (listed->serialMissing && !awaited_->serialMissing) Conclude(ReturnOutcome::WithoutSerial, kBackWithoutSerial);
  return listed;
}

bool GaugeRun::Away() const { return AwaitingReturn() && left_ && !present_; }

void GaugeRun::Identified(bool identified) {
  if (!AwaitingReturn()) return;
  if (!identified) {
    // It may still be on its way up: the next look tries again.
    failure_ = IdentifyFailure(updater_.IdentifyMessage());
    return;
  }
  const std::string wrong = CheckUpdatedVersions(updater_);
  if (wrong.empty()) {
    Conclude(ReturnOutcome::Back, {});
  } else {
    Conclude(ReturnOutcome::OldVersions, wrong);
  }
}

RunTick GaugeRun::Tick() {
  RunTick tick;
  const auto now = clock_();
  if (AwaitingReturn() && now >= deadline_) {
    ConcludeWait();
    tick.returnEnded = true;
  }
  if (waitingForFree_ && now >= nextLook_) {
    // A look without a report: the locks alone tell whether it is free for
    // the action that found it held.
    Hold look;
    if (Take(look, *waitingForFree_, waitingAction_)) {
      waitingForFree_.reset();
      tick.gaugeFree = true;
    } else {
      nextLook_ = now + kBusyRetry;
    }
  }
  return tick;
}

void GaugeRun::ConcludeWait() {
  if (heldByAnother_) {
    Conclude(ReturnOutcome::HeldByAnother, kBackHeldByAnother);
  } else if (present_ && !failure_.empty()) {
    Conclude(ReturnOutcome::NotIdentified, NotIdentifiedAfterUpdate(failure_));
  } else if (!left_) {
    Conclude(ReturnOutcome::NeverLeft, {});
  } else {
    Conclude(ReturnOutcome::NotBack, kNotBackToBeChecked);
  }
}

void GaugeRun::CloseWait() {
  if (AwaitingReturn()) ConcludeWait();
}

void GaugeRun::TakeLateCheck(GaugeRun& other) {
  if (!other.lateKey_.empty()) lateKey_ = std::exchange(other.lateKey_, {});
}

void GaugeRun::CheckStayed() {
  if (outcome_ != ReturnOutcome::NeverLeft || stayedChecked_) return;
  stayedChecked_ = true;
  // Still at the node the update wrote through, under the update's locks.
  if (!updater_.IdentifyDevice()) {
    Conclude(ReturnOutcome::NotIdentified, NotIdentifiedAfterUpdate(IdentifyFailure(updater_.IdentifyMessage())));
  } else if (std::string wrong = CheckUpdatedVersions(updater_); !wrong.empty()) {
    Conclude(ReturnOutcome::OldVersions, std::move(wrong));
  }
  awaitHold_.Release();
}

void GaugeRun::ConcludeUpdate(GaugeResult& result) const {
  const ResultKind done = result.wroteBios || result.wroteDatabase ? ResultKind::Updated : ResultKind::UpToDate;
  switch (outcome_) {
    case ReturnOutcome::Back:
    case ReturnOutcome::OldVersions:
      result.after = updater_.Shown();
      result.checkedAfter = true;
      return message_.empty() ? result.Conclude(done, text::kOk) : result.Conclude(ResultKind::Failed, message_);
    case ReturnOutcome::NotBack:
      // Written and closed, but not seen again: the result stands with a
      // warning.
      return result.Conclude(done, message_);
    case ReturnOutcome::NeverLeft:
      // It did not restart: what the run did stands, with what the gauge
      // showed once more after the wait where it was asked.
      if (stayedChecked_) {
        result.after = updater_.Shown();
        result.checkedAfter = true;
      }
      return result.Conclude(done, text::kOk);
    case ReturnOutcome::WithoutSerial:
    case ReturnOutcome::NotIdentified:
    case ReturnOutcome::HeldByAnother:
    case ReturnOutcome::Waiting:
      return result.Conclude(ResultKind::Failed, message_);
  }
}

void GaugeRun::ConcludeLateReturn(GaugeResult& result) const {
  // Nothing is written by the check: it is an identification that completes
  // the update.
  result.command = GaugeAction::Identify;
  if (outcome_ == ReturnOutcome::Back || outcome_ == ReturnOutcome::OldVersions) {
    result.before = result.after = updater_.Shown();
    result.checkedAfter = true;
  }
  if (outcome_ == ReturnOutcome::Back) return result.Conclude(ResultKind::Identified, kBackLateWithImages);
  result.Conclude(ResultKind::Failed, message_);
}

void GaugeRun::EndAwait() {
  // A wait over without the gauge seen back: the next identification of a
  // gauge under its name checks what it shows.
  if (awaited_ && outcome_ == ReturnOutcome::NotBack) lateKey_ = awaited_->key;
  if (awaited_ && roster_ != nullptr) roster_->EndAwait(awaited_->key);
  awaited_.reset();
  roster_ = nullptr;
  awaitHold_.Release();
}

ReturnOutcome GaugeRun::Conclude(ReturnOutcome outcome, std::string message) {
  outcome_ = outcome;
  message_ = std::move(message);
  // The check is over: the gauge is free for the next action, this
  // program's or another's. A gauge that never left keeps the locks until
  // it is identified once more (CheckStayed) or the wait is ended.
  if (outcome != ReturnOutcome::NeverLeft) awaitHold_.Release();
  return outcome_;
}

}  // namespace ovg
