#include "app/GaugeSession.h"

#include <cctype>
#include <utility>

#include "app/GaugeIdentity.h"

namespace ovg {

std::string IdentifyFailure(const std::string& shown) { return shown.empty() ? gauge::kWrongData : shown; }

bool InterruptedUpdateShown(const std::string& biosLabel, const std::string& databaseLabel) {
  return biosLabel == text::kNoBios || databaseLabel == text::kNoData;
}

std::string CheckUpdatedVersions(const GaugeUpdater& updater, const std::string& biosShown,
                                 const std::string& databaseShown) {
  if (!updater.BiosUpdateNeeded() && !updater.FlashUpdateNeeded()) return {};
  const auto& images = updater.Carried();
  return "the gauge shows BIOS " + biosShown + " and database " + databaseShown + " after the update, not " +
         FormatVersion(images.BiosImageVersion[0], images.BiosImageVersion[1]) + " and " +
         FormatVersion(images.FlashImageVersion[0], images.FlashImageVersion[1]);
}

std::string Sentence(std::string text) {
  if (!text.empty()) text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
  return text;
}

SessionStart GaugeSession::Begin(GaugeAction action, const std::string& path, bool readWrite) {
  // A gauge this user may not open would answer nothing: no lock, no report.
  if (!readWrite) return SessionStart::NoAccess;
  HidLockAttempt attempt = hid_.TryLock(path, LockModeFor(action));
  if (attempt.Busy()) return SessionStart::Busy;
  lock_ = std::move(attempt);
  lockedPath_ = path;
  return SessionStart::Go;
}

void GaugeSession::End() {
  lock_ = {};
  lockedPath_.clear();
}

void GaugeSession::AwaitReturn(const RosterEntry& gauge) {
  awaited_ = gauge;
  outcome_ = ReturnOutcome::Waiting;
  message_.clear();
  failure_.clear();
  present_ = true;
  left_ = false;
}

bool GaugeSession::HoldAgain(const std::string& path) {
  // A gauge that restarted comes back under a new path: the check holds
  // that one as the update held the old.
  if (path == lockedPath_ && lock_.lock) return true;
  HidLockAttempt attempt = hid_.TryLock(path, LockModeFor(GaugeAction::Update));
  if (attempt.Busy()) return false;
  lock_ = std::move(attempt);
  lockedPath_ = path;
  return true;
}

std::optional<std::string> GaugeSession::Look(const std::optional<RosterEntry>& listed) {
  if (!AwaitingReturn()) return std::nullopt;
  present_ = listed.has_value();
  if (!listed) {
    left_ = true;
    return std::nullopt;
  }
  // Back under no serial number, while it had one: whether it is this gauge
  // cannot be told, so it is not reported as updated.
  if (listed->serialMissing && !awaited_->serialMissing) {
    Conclude(ReturnOutcome::WithoutSerial, kBackWithoutSerial);
    return std::nullopt;
  }
  return listed->path;
}

ReturnOutcome GaugeSession::Identified(bool identified, const std::string& biosShown,
                                       const std::string& databaseShown, const std::string& failure) {
  if (!AwaitingReturn()) return outcome_;
  if (!identified) {
    // It may still be on its way up: the next look tries again.
    failure_ = failure;
    return outcome_;
  }
  const std::string wrong = CheckUpdatedVersions(updater_, biosShown, databaseShown);
  return wrong.empty() ? Conclude(ReturnOutcome::Back, {}) : Conclude(ReturnOutcome::OldVersions, wrong);
}

ReturnOutcome GaugeSession::TimeUp() {
  if (!AwaitingReturn()) return outcome_;
  if (present_ && !failure_.empty()) {
    return Conclude(ReturnOutcome::NotIdentified, NotIdentifiedAfterUpdate(failure_));
  }
  return Conclude(ReturnOutcome::NotBack, kNotBackToBeChecked);
}

ReturnOutcome GaugeSession::Conclude(ReturnOutcome outcome, std::string message) {
  outcome_ = outcome;
  message_ = std::move(message);
  return outcome_;
}

void GaugeSession::EndAwait() {
  awaited_.reset();
  End();
}

}  // namespace ovg
