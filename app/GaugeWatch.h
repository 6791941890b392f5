#pragma once
// Which gauges a bench that watches takes up, and when, the same wherever
// a watch runs: each gauge once as it is plugged in; not as a new plug when
// it comes back from the restart that follows its update while its run
// still waits for it; as the late return of that update when it is listed
// again within another kReturnWait after a run that did not see it back
// (its check is a run of its own, which identifies it and, where the bench
// decides so, updates it); again a kBusyRetry after another program held
// it; again once it was pulled out and plugged in anew. Time comes from the
// clock it is given; the front end tells it of each run's end and asks it
// at each look at the connected gauges.
#include <chrono>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/GaugeResult.h"
#include "app/GaugeRoster.h"
#include "app/GaugeRun.h"

namespace ovg {

class GaugeWatch {
 public:
  explicit GaugeWatch(GaugeRun::Clock clock) : clock_(std::move(clock)) {}

  // A result that is no result for a watch: another program held the gauge,
  // which is taken up again later.
  static bool TakenUpAgain(const GaugeResult& result) { return result.busy(); }

  // A record that completes an update and finds the gauge holding what it
  // wrote is that update's check: the update is counted, the check is not.
  static bool ConfirmsUpdate(const GaugeResult& result) {
    return !result.completes.empty() && result.command == GaugeAction::Identify && result.ok();
  }

  struct Ended {
    bool counts = true;       // a result of the watch
    bool firstBusy = false;   // the first time another program held this gauge
  };
  // The run of the gauge with this key has ended; back is how the wait for
  // the gauge after its update ended (Waiting: no update went that far).
  Ended RunEnded(const std::string& key, const GaugeResult& result, ReturnOutcome back = ReturnOutcome::Waiting);

  // What the check of a late return is to do.
  struct LateReturn {
    // The recordId of the update it completes.
    std::string completes;
    // Showing anything but the images written, the gauge is updated (the
    // update was seen to take: it never left the bus and showed them after
    // the wait, so this is a gauge that needs them); otherwise it is failed
    // with what it shows (it left the bus and never showed the images, as
    // a gauge back within the wait with its old versions is failed, or the
    // update was itself made after a late return).
    bool updateIfOther = false;
  };

  enum class Take {
    Start,      // a new plug: its run starts
    NotOnList,  // not on the bench's allow-list: left alone (told once)
    BackLate,   // listed again after its run stopped waiting: checked (late)
  };
  struct Decision {
    RosterEntry gauge;
    Take take;
    LateReturn late;  // BackLate only
  };
  // A look at the gauges listed now, given the keys of those that left the
  // bus since the last look and whether a gauge's run is going on: what to
  // do with each gauge it has not taken up yet.
  std::vector<Decision> Look(const std::vector<RosterEntry>& listed, const std::set<std::string>& departed,
                             const std::function<bool(const std::string&)>& running,
                             const std::function<bool(const RosterEntry&)>& allowed);

 private:
  // Forgets that a gauge was handled: it is taken up when it is next listed.
  void Forget(const std::string& key);

  GaugeRun::Clock clock_;
  // The keys of the gauges listed whose run has started or that are
  // otherwise accounted for.
  std::set<std::string> handled_;
  // The gauges whose runs ended since the last look.
  std::set<std::string> endedSinceLastLook_;
  // Gauges whose restart may still end late, until when, and what their
  // check is to do.
  struct LateWindow {
    std::chrono::steady_clock::time_point until;
    LateReturn late;
  };
  std::map<std::string, LateWindow> lateReturns_;
  // Gauges another program held, and when to look at them again.
  std::map<std::string, std::chrono::steady_clock::time_point> retryAt_;
  std::set<std::string> waitingNoted_;
};

}  // namespace ovg
