#pragma once
// One run of one gauge, the same for every front end: identify, update or
// SET, from the lock it takes to the end of the wait for the gauge's return
// after its update. The run holds the gauge's locks for its whole length,
// checks access, retries a gauge another program holds, waits for the
// return, identifies the gauge that came back and decides what that shows.
// It keeps no time of its own and watches nothing by itself: the front end
// gives it a clock and tells it what happens (a device pass, a tick of its
// timer, a change notice), the window from its event loop, ovgauge from the
// gauge's worker thread.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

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

// A name an action locks its gauge by, and how.
struct GaugeLockClaim {
  GaugeLockName name;
  HidLockMode mode;
};

// The names an action on gauge locks it by, beside its node. Each takes
// what it knows of the gauge: its serial number and its port, in the
// action's mode. A writer's gauge may come back from its restart without
// its serial number, at another port of its hub (or, with no port known,
// as any gauge without one): a writer also holds that wider name, shared
// between writers of gauges with serial numbers, which are told apart when
// they come back, and alone for a gauge without one, which may be any
// returning gauge. So a writer of a gauge without serial number meets every
// update restarting on its hub; an identification, which writes nothing,
// takes no wider name.
std::vector<GaugeLockClaim> GaugeLockClaims(const RosterEntry& gauge, GaugeAction action);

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

// It came back, but another program (one that locks by the node alone) held
// it for the whole wait: what it holds now cannot be told.
inline constexpr const char* kBackHeldByAnother =
    "the gauge came back after the update held by another program; its new versions could not be checked";

// Shown while an updated gauge is away for its restart.
inline constexpr const char* kRestarting = "the gauge is restarting after the update";

// A gauge taken as the late return of an update, identified, shows the
// images that update wrote.
inline constexpr const char* kBackLateWithImages = "back after its update, showing the images written";

inline std::string NotIdentifiedAfterUpdate(const std::string& reason) {
  return "the gauge could not be identified after the update: " + reason;
}

// The status text of a failed identification: the reason the gauge work
// showed, or "Wrong Data" where it gave none.
std::string IdentifyFailure(const std::string& shown);

// A gauge identified with "NO BIOS" or "NO DATA" lost an image to an update
// that was stopped halfway: the next update writes it again.
bool InterruptedUpdateShown(const Versions& shown);
// The window's status for such a gauge.
inline constexpr const char* kUpdateAgain =
    "The last update of this gauge did not end: START UPDATE writes it again";

// Empty when the freshly identified gauge holds what the updater compares
// with; otherwise the failure message, naming what it shows.
std::string CheckUpdatedVersions(const GaugeUpdater& updater);

// The first letter upper case, for a status panel that shows a sentence.
std::string Sentence(std::string text);

// How an action could begin.
enum class ActionStart {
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
  HeldByAnother,  // it came back, but another program held it
  NotBack,        // it left and was not seen again within the wait
  NeverLeft,      // it never left the bus: it did not restart; identified
                  // once more at the wait's end where the front end asks
                  // (CheckStayed), it shows the images written
};

// Whether the gauge may still come back from the restart after the update
// once the wait is over: it was not seen back.
constexpr bool MayReturnLate(ReturnOutcome outcome) {
  return outcome == ReturnOutcome::NotBack || outcome == ReturnOutcome::NeverLeft;
}

// A front end whose run waits on a thread of its own: it is told of each
// change of the connected gauges.
class ChangeNotices {
 public:
  // Counts the changes; WaitForChange waits until it differs from seen
  // (then updates seen) or the deadline passes (then false).
  virtual std::uint64_t Generation() const = 0;
  virtual bool WaitForChange(std::uint64_t& seen, std::chrono::steady_clock::time_point deadline) const = 0;

 protected:
  ~ChangeNotices() = default;
};

// What a tick of the front end's timer came to.
struct RunTick {
  bool returnEnded = false;  // the wait after the update is over: show its outcome
  bool gaugeFree = false;    // the gauge another program held is free: identify it again
};

class GaugeRun {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  // The updater's current device is the gauge the run works on; locks come
  // from the platform the gauge is listed on, time from clock.
  GaugeRun(GaugeUpdater& updater, HidPlatform& hid, Clock clock);
  ~GaugeRun();
  GaugeRun(const GaugeRun&) = delete;
  GaugeRun& operator=(const GaugeRun&) = delete;

  // --- One action -------------------------------------------------------------
  // Checks that the gauge may be opened and takes its locks for the action:
  // on its names (GaugeLockClaims) and on its node's path. Anything but
  // Go sends nothing; Busy starts the looks for the gauge to be free. While
  // the run awaits this gauge after its update, the update's locks serve.
  ActionStart Begin(GaugeAction action, const RosterEntry& gauge);
  // The last Begin that went on could not lock the gauge by one of its
  // names at all (the platform's lock folder cannot be used): only its node
  // holds it for sure, which does not survive a restart.
  bool NameUnlocked() const { return nameUnlocked_; }
  // The action is over: its locks go, but for an update whose gauge is
  // awaited: those are held until its return has been checked (or the wait
  // is over).
  void End();

  // Identification of the gauge Begin was given; while its return is
  // awaited, this is the check of what it shows now.
  bool Identify();
  UpdateOutcome Update();
  SetOutcome Set();

  // --- A gauge another program holds -------------------------------------------
  bool WaitingForFree() const { return waitingForFree_.has_value(); }
  void StopWaitingForFree() { waitingForFree_.reset(); }

  // --- After an update that completed -----------------------------------------
  // Awaits the gauge of the last Begin back from its restart, keeping the
  // update's locks; roster is told too, and asked at each look.
  void AwaitReturn(AwaitedGauges& roster);
  // The gauge of the last Begin (an update's locks taken) is listed again
  // after an earlier run gave up waiting for it: its return is checked as
  // one within the wait is, looked at and identified until it shows what it
  // holds or another kReturnWait is over.
  void AwaitLateReturn(AwaitedGauges& roster);
  bool AwaitingReturn() const { return awaited_.has_value() && outcome_ == ReturnOutcome::Waiting; }
  // A gauge is awaited, or its wait has an outcome not yet ended (EndAwait).
  bool HasAwaited() const { return awaited_.has_value(); }
  // The gauge is the one awaited back (or what came back in its place).
  bool Awaits(const RosterEntry& gauge) const { return IsAwaited(gauge); }
  // When the wait for the return is over.
  std::chrono::steady_clock::time_point Deadline() const { return deadline_; }
  // A look, after a device pass: the awaited gauge as listed now (nothing
  // while it is away), to be shown and, while the wait goes on, identified
  // (Begin, Identify). A gauge back without the serial number it had ends
  // the wait here.
  std::optional<RosterEntry> Look();
  // The gauge left the bus since its update and is not listed now.
  bool Away() const;
  // Ends the wait whatever its outcome, and lets the gauge go; the outcome
  // stays to be read.
  void EndAwait();
  // The wait is ended before its time (the gauge is wanted again): its
  // outcome is what the end of its time would make of what was seen.
  void CloseWait();
  // The late check (LateCheckMessage) that other's wait left, where it
  // left one: other is done with.
  void TakeLateCheck(GaugeRun& other);
  // A gauge that never left the bus is identified once more when the wait
  // is over, under the update's locks, so that its result carries what it
  // holds: what the update wrote (the outcome stays NeverLeft), other
  // versions (OldVersions) or no answer (NotIdentified).
  void CheckStayed();
  ReturnOutcome Outcome() const { return outcome_; }
  // The message of the outcome; empty for Back, NeverLeft and Waiting.
  const std::string& OutcomeMessage() const { return message_; }

  // Concludes the result of an update that went through to its closing
  // command with what the wait for the gauge's return came to: updated (or
  // up to date) where it is back with the images or never left the bus,
  // with a warning where it was not seen again, failed otherwise.
  void ConcludeUpdate(GaugeResult& result) const;
  // Concludes the record of a late return's check (AwaitLateReturn):
  // identified, with what it shows, where it shows the images written;
  // failed with what it shows (or why it did not identify) otherwise.
  void ConcludeLateReturn(GaugeResult& result) const;

  // After an update whose wait ended without the gauge seen back, the next
  // identification of a gauge under the same name is its late check: the
  // message of what it shows where that is not the images written, empty
  // otherwise (and after any other identification).
  const std::string& LateCheckMessage() const { return lateMessage_; }

  // The time has moved on (a tick of the window's timer): the end of the
  // wait, and a look whether a held gauge is free.
  RunTick Tick();

 private:
  struct Hold {
    std::vector<HidLockAttempt> names;
    HidLockAttempt path;
    std::string lockedPath;
    void Release() { *this = {}; }
  };
  // Takes the gauge's locks; false when another program holds one.
  bool Take(Hold& hold, const RosterEntry& gauge, GaugeAction action);
  bool IsAwaited(const RosterEntry& gauge) const;
  void Identified(bool identified);
  ReturnOutcome Conclude(ReturnOutcome outcome, std::string message);
  // The outcome once the wait's time is over.
  void ConcludeWait();

  GaugeUpdater& updater_;
  HidPlatform& hid_;
  Clock clock_;

  Hold action_;                 // the locks of the action going on
  std::optional<RosterEntry> gauge_;  // the gauge of the last Begin
  bool checking_ = false;       // the action going on identifies the awaited gauge
  bool nameUnlocked_ = false;

  std::optional<RosterEntry> waitingForFree_;
  GaugeAction waitingAction_ = GaugeAction::Identify;
  std::chrono::steady_clock::time_point nextLook_{};

  Hold awaitHold_;  // the update's locks, through the wait
  AwaitedGauges* roster_ = nullptr;
  std::optional<RosterEntry> awaited_;
  std::chrono::steady_clock::time_point deadline_{};
  ReturnOutcome outcome_ = ReturnOutcome::Waiting;
  std::string message_;
  std::string failure_;
  bool present_ = false;
  bool left_ = false;
  bool heldByAnother_ = false;
  bool stayedChecked_ = false;  // identified once more after never leaving

  // The window's late check: the name of the gauge whose update was not
  // checked, whether the action going on identifies it, what it showed.
  std::string lateKey_;
  bool lateCheck_ = false;
  std::string lateMessage_;
};

}  // namespace ovg
