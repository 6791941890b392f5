#pragma once
// What happens to one gauge, the same for every front end: the lock each
// action takes, the access check, identification with its fallback text,
// the update or SET through the updater, and the wait for the gauge's
// return after the closing command of its update with the check of what it
// shows then. The front ends decide only what to show and when to look.
#include <chrono>
#include <optional>
#include <string>

#include "app/GaugeResult.h"
#include "app/GaugeRoster.h"
#include "app/GaugeUpdater.h"
#include "hid/HidPlatform.h"

namespace ovg {

// Identification shares the gauge: never in the middle of another
// program's write. An update or SET holds it alone from its first report
// to its closing command (and, for an update, the check after it).
constexpr HidLockMode LockModeFor(GaugeAction action) {
  return action == GaugeAction::Identify ? HidLockMode::Shared : HidLockMode::Exclusive;
}

// How long a gauge another program holds is left alone before the next look.
inline constexpr auto kBusyRetry = std::chrono::milliseconds(1000);

// How long an update waits for the gauge to come back after its closing
// command, should it restart and leave the bus for a moment.
inline constexpr auto kReturnWait = std::chrono::seconds(10);

// Written and closed, but the gauge was not seen again within kReturnWait.
inline constexpr const char* kNotBackToBeChecked =
    "the gauge did not come back within 10 seconds after the update; its new versions could not be checked";
static_assert(kReturnWait == std::chrono::seconds(10), "kNotBackToBeChecked names the wait");

// It came back, but as a gauge without serial number: whether it is this one
// cannot be told.
inline constexpr const char* kBackWithoutSerial = "the gauge came back without its serial number after the update";

// Shown while an updated gauge is away for its restart.
inline constexpr const char* kRestarting = "the gauge is restarting after the update";

inline std::string NotIdentifiedAfterUpdate(const std::string& reason) {
  return "the gauge could not be identified after the update: " + reason;
}

// The status text of a failed identification: the reason the gauge work
// showed, or "Wrong Data" where it gave none.
std::string IdentifyFailure(const std::string& shown);

// A gauge identified with "NO BIOS" or "NO DATA" lost an image to an update
// that was stopped halfway: the next update writes it again.
bool InterruptedUpdateShown(const std::string& biosLabel, const std::string& databaseLabel);
// The window's status for such a gauge.
inline constexpr const char* kUpdateAgain =
    "The last update of this gauge did not end: START UPDATE writes it again";

// Empty when the freshly identified gauge holds what the updater compares
// with; otherwise the failure message, naming what it shows.
std::string CheckUpdatedVersions(const GaugeUpdater& updater, const std::string& biosShown,
                                 const std::string& databaseShown);

// The first letter upper case, for a status panel that shows a sentence.
std::string Sentence(std::string text);

// How an action could begin.
enum class SessionStart {
  Go,        // the gauge is held as the action needs
  Busy,      // another program holds it: nothing may be sent
  NoAccess,  // this user may not open it
};

// How the wait after an update ended.
enum class ReturnOutcome {
  Waiting,        // not yet
  Back,           // identified again with the images written
  OldVersions,    // identified again, still showing what it held before
  WithoutSerial,  // something came back without serial number in its place
  NotIdentified,  // it is listed, but does not identify
  NotBack,        // not seen again within the wait
};

class GaugeSession {
 public:
  // The updater's current device is the gauge the session works on; locks
  // come from the platform the gauge is listed on.
  GaugeSession(GaugeUpdater& updater, HidPlatform& hid) : updater_(updater), hid_(hid) {}

  // --- One action -------------------------------------------------------------
  // Checks that the gauge at path may be opened and takes its lock for the
  // action. Anything but Go sends nothing.
  SessionStart Begin(GaugeAction action, const std::string& path, bool readWrite);
  // The action is over: the lock goes.
  void End();

  bool Identify() { return updater_.IdentifyDevice(); }
  UpdateOutcome Update() { return updater_.RunUpdate(); }
  SetOutcome Set() { return updater_.RunSet(); }

  // --- After an update that completed -----------------------------------------
  // Awaits this gauge's return (the front end tells its roster too, which
  // pairs a gauge without serial number with it).
  void AwaitReturn(const RosterEntry& gauge);
  bool AwaitingReturn() const { return awaited_.has_value() && outcome_ == ReturnOutcome::Waiting; }
  const std::optional<RosterEntry>& Awaited() const { return awaited_; }
  // What the roster lists for the awaited gauge now (its ReturnOf): the
  // path to identify it at, or nothing (not back yet, or back without its
  // serial number: the outcome then says so).
  std::optional<std::string> Look(const std::optional<RosterEntry>& listed);
  // Holds the update's lock on the path the gauge came back at; false while
  // another program holds it.
  bool HoldAgain(const std::string& path);
  // The identification of the gauge Look named: true identified (with the
  // labels it filled), false failed with the text shown.
  ReturnOutcome Identified(bool identified, const std::string& biosShown, const std::string& databaseShown,
                           const std::string& failure);
  // The wait is over without an outcome.
  ReturnOutcome TimeUp();
  // Ends the wait whatever its outcome; the outcome stays to be read.
  void EndAwait();
  ReturnOutcome Outcome() const { return outcome_; }
  // The message of the outcome; empty for Back and Waiting.
  const std::string& OutcomeMessage() const { return message_; }
  // The awaited gauge left the bus since its update (a look missed it).
  bool LeftSinceUpdate() const { return left_; }

 private:
  ReturnOutcome Conclude(ReturnOutcome outcome, std::string message);

  GaugeUpdater& updater_;
  HidPlatform& hid_;
  HidLockAttempt lock_;
  std::string lockedPath_;

  std::optional<RosterEntry> awaited_;
  ReturnOutcome outcome_ = ReturnOutcome::Waiting;
  std::string message_;
  std::string failure_;
  bool present_ = false;
  bool left_ = false;
};

}  // namespace ovg
