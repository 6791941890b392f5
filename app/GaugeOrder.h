#pragma once
// The order of one gauge's action, the same for every front end. A front end
// says once what it wants (identify this gauge, update it, SET it, or check
// the late return of an earlier update) and from then on only forwards what
// happens: a device pass, a tick of its timer, a change notice, a stop
// request. The order decides what follows what over the run's blocks
// (GaugeRun: locks, identification, the write, the wait for the return) and
// concludes the outcome: its kind, its message and the versions. Status,
// labels and progress reach the front end as before, through its GaugeHost.
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/GaugeResult.h"
#include "app/GaugeRoster.h"
#include "app/GaugeRun.h"
#include "app/GaugeUpdater.h"
#include "app/GaugeWatch.h"
#include "hid/HidPlatform.h"

namespace ovg {

// The message of a run that was ended early on request.
inline constexpr const char* kRunStopped = "stopped before the run ended";

// Said once per order where the gauge cannot be locked by its name. The
// update goes on: the node's lock still keeps out every program while the
// gauge is written, and refusing would leave a gauge in a container or a
// minimal system without updates; what is lost is the hold through its
// restart, which the user is told.
inline constexpr const char* kNameLockUnavailable =
    "the gauge could not be locked by its name (the lock folder cannot be used): while it restarts after "
    "its update, another program may take it";

// What the record says of the images an update may write.
struct RecordedImages {
  std::string biosSha256, databaseSha256;
  std::string biosSigner, databaseSigner;
  bool biosFromFile = false, databaseFromFile = false;
};

// What a front end wants of one gauge.
struct RunRequest {
  GaugeAction action = GaugeAction::Identify;
  // As listed now; readWrite false where the front end could not open it.
  RosterEntry gauge;
  // The check of a gauge listed again after an earlier run stopped waiting
  // for it (watch).
  std::optional<GaugeWatch::LateReturn> late;
  RecordedImages images;
  // What may help a user who may not open the gauge's node.
  std::string accessAdvice;
  // The contrast SET stores, for the record.
  int contrast = -1;
  // A gauge that never left the bus after its update is identified once
  // more at the wait's end, so that the record holds what it shows. The
  // window leaves it, and its status, as the update left them: the gauge
  // it still lists is identified at its next selection.
  bool checkWhenStayed = true;
};

// What the order needs of its front end beyond the GaugeHost the updater
// talks to.
class RunListener {
 public:
  // The gauge is listed at a new node (back from its restart): the front end
  // opens it there; false when it cannot.
  virtual bool Reopen(const RosterEntry& gauge) = 0;
  // What the status shows now: a failed update's reason.
  virtual std::string Status() const = 0;
  // Before an identification: the status as after a change pass.
  virtual void Identifying() {}
  // Something the user is to be told once (kNameLockUnavailable).
  virtual void Warn(const std::string& text) = 0;
  // The first write is about to go out.
  virtual void UpdateBegins(const GaugeResult&) {}

 protected:
  ~RunListener() = default;
};

// How a wanted action began.
enum class OrderStart {
  Done,      // it ran; its outcome is concluded, or its gauge is awaited
  Busy,      // another program holds the gauge: nothing was sent
  NoAccess,  // this user may not open it: nothing was sent
  Running,   // an action of this order is exchanging reports: not begun
};

class GaugeOrder {
 public:
  // The updater's current device is the gauge the order works on; roster is
  // told of the gauge awaited after its update.
  GaugeOrder(GaugeUpdater& updater, HidPlatform& hid, GaugeRun::Clock clock, AwaitedGauges& roster,
             RunListener& listener);
  GaugeOrder(const GaugeOrder&) = delete;
  GaugeOrder& operator=(const GaugeOrder&) = delete;

  // --- What is wanted --------------------------------------------------------------
  // Runs the action now, on the caller's thread, to the end of its write;
  // after an update the wait for the gauge's return goes on with the events.
  // An identification of a gauge awaited back is the check of its return.
  // A new update of the gauge awaited concludes the wait for it first (with
  // the check of the gauge where it is back at a node of its own); an
  // action on another gauge leaves that wait going beside it, with the
  // gauge held, until it is checked or its time is over.
  OrderStart Want(const RunRequest& request);

  // --- Events -----------------------------------------------------------------------
  // A device pass (the window): the awaited gauge as listed now, to be shown
  // and identified (Want); nothing while it is away or nothing is awaited.
  std::optional<RosterEntry> Pass();
  // A change of the connected gauges, for a front end whose gauge is not
  // identified by a selection of its own: the awaited gauge, where it is
  // back, is reopened and checked.
  void Notice();
  // The time has moved on: the end of the wait, a look whether a held gauge
  // is free.
  RunTick Tick();
  // A stop request: a failure from now on is an interruption. The wait for
  // a gauge's return goes on: it stays held until its check is done.
  // Callable from any thread.
  void Stop() { stopped_ = true; }

  // --- What it tells -------------------------------------------------------------
  // A gauge is awaited back from its update's restart.
  bool Awaiting() const;
  bool WaitingForFree() const { return run_->WaitingForFree(); }
  void StopWaitingForFree() { run_->StopWaitingForFree(); }
  // When the first of the waits going on is over.
  std::chrono::steady_clock::time_point Deadline() const;
  // An awaited gauge left the bus and is not listed now.
  bool Away() const;
  // The outcome of the last action, concluded once Concluded() holds.
  bool Concluded() const { return concluded_; }
  const GaugeResult& Outcome() const { return result_; }
  // The outcome of the last update the order concluded, kept while later
  // actions (the identification of what is listed after it) conclude theirs.
  const GaugeResult& LastUpdateOutcome() const { return updateOutcome_; }
  // How the last wait for a gauge's return ended (Waiting where none did).
  ReturnOutcome Back() const { return back_; }
  // The message of that wait's outcome; empty where it shows nothing amiss.
  const std::string& BackMessage() const { return backMessage_; }
  // A wait ended since the front end last asked (and clears it).
  bool TakeEnded() { return std::exchange(ended_, false); }
  // See GaugeRun::LateCheckMessage.
  const std::string& LateCheckMessage() const { return run_->LateCheckMessage(); }
  // The last identification the order made answered.
  bool Identified() const { return identified_; }
  // The updater's record of the last update run.
  // What the last action's update run did; nothing where none ran.
  const UpdateOutcome& LastUpdate() const { return update_; }

 private:
  // Begins the action on gauge; false with the outcome concluded where it
  // cannot begin.
  bool Begin(GaugeAction action, RosterEntry gauge);
  bool Identify(GaugeRun& run);
  bool Identify() { return Identify(*run_); }
  // The run awaiting gauge back: the current one or one set aside; null
  // where none does.
  GaugeRun* AwaiterOf(const RosterEntry& gauge);
  // The gauge awaited is wanted again: its wait is concluded now.
  void CloseWait();
  // An action on another gauge begins while the last update's is awaited:
  // that wait goes on beside it, on a run of its own.
  void SetAside();
  // A wait set aside has an outcome: it is concluded.
  void FinishAside(std::size_t index);
  // The wait of run (the current one or one set aside) has an outcome.
  void FinishRun(GaugeRun& run);
  // Says once that the gauge is held by its node alone.
  void WarnUnlocked();
  void ActOnIdentified();
  void Info();
  void Set();
  void Update();
  // The update went through: the wait for its gauge's return begins.
  void AwaitReturn();
  // The wait has an outcome: it is concluded, and what follows it begins.
  void Finish();
  // Checks an awaited gauge listed back, as Notice does.
  void Check(GaugeRun& run, const RosterEntry& listed);
  void Fail(const std::string& message, ResultKind kind = ResultKind::Failed);
  void Conclude(ResultKind kind, const std::string& message);
  // The outcome is concluded (by Conclude or by the run's own conclusion).
  void MarkConcluded();

  GaugeUpdater& updater_;
  HidPlatform& hid_;
  GaugeRun::Clock clock_;
  AwaitedGauges& roster_;
  RunListener& listener_;
  std::unique_ptr<GaugeRun> run_;
  // Waits for updated gauges that went on beside a later update of another
  // gauge (the window's START on another gauge while one restarts): each
  // with its run, which holds that gauge, its request and its result.
  struct AsideWait {
    std::unique_ptr<GaugeRun> run;
    RunRequest request;
    GaugeResult result;
  };
  std::vector<AsideWait> asides_;
  std::string backMessage_;

  RunRequest request_;
  GaugeResult result_;
  GaugeResult updateOutcome_;
  bool concluded_ = false;
  bool acting_ = false;
  bool lateCheck_ = false;  // the wait going on is a late return's check
  bool ended_ = false;
  bool identified_ = false;
  bool lockWarned_ = false;
  // The node of the gauge the last identification answered for, while
  // nothing has been sent to it since: an update or SET of it goes on from
  // there, as the window's START after its selection does.
  std::string identifiedPath_;
  UpdateOutcome update_;
  ReturnOutcome back_ = ReturnOutcome::Waiting;
  std::atomic<bool> stopped_{false};
};

}  // namespace ovg
