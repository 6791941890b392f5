#include "app/GaugeWatch.h"

#include <algorithm>

namespace ovg {

GaugeWatch::Ended GaugeWatch::RunEnded(const std::string& key, const GaugeResult& result, ReturnOutcome back) {
  const auto now = clock_();
  endedSinceLastLook_.insert(key);
  if (result.ok() && result.command == GaugeAction::Update && MayReturnLate(back)) {
    // A run that did not see its gauge back after the update: should the
    // gauge be listed again within another wait, that may be the late end
    // of its restart, and what it shows is checked.
    // An update that was itself made after a late return is not made a
    // third time: a gauge that keeps coming back without the images is
    // failed rather than written over and over.
    lateReturns_[key] = {now + kReturnWait,
                         {result.recordId, back == ReturnOutcome::NeverLeft && result.completes.empty()}};
  } else if (!TakenUpAgain(result)) {
    // Its late return was checked (or the gauge was otherwise dealt with):
    // a later plug is a new one.
    lateReturns_.erase(key);
  }
  if (!TakenUpAgain(result)) return {!ConfirmsUpdate(result), false};
  retryAt_[key] = now + kBusyRetry;
  return {false, waitingNoted_.insert(key).second};
}

void GaugeWatch::Forget(const std::string& key) {
  handled_.erase(key);
  retryAt_.erase(key);
  waitingNoted_.erase(key);
}

std::vector<GaugeWatch::Decision> GaugeWatch::Look(const std::vector<RosterEntry>& listed,
                                                   const std::set<std::string>& departed,
                                                   const std::function<bool(const std::string&)>& running,
                                                   const std::function<bool(const RosterEntry&)>& allowed) {
  // A gauge pulled out and plugged in again between two looks is a new
  // plug too; one that left while its run went on (or since it ended) was
  // restarting after its update.
  for (const auto& key : departed) {
    if (!running(key) && !endedSinceLastLook_.contains(key)) Forget(key);
  }
  endedSinceLastLook_.clear();
  const auto now = clock_();
  // A late return's check that found the gauge held by another program
  // keeps its window until the gauge is free and checked: taken for a new
  // plug, the gauge would be written again instead.
  std::erase_if(lateReturns_,
                [&](const auto& late) { return late.second.until < now && !retryAt_.contains(late.first); });
  std::erase_if(retryAt_, [&](const auto& retry) {
    if (retry.second > now) return false;
    handled_.erase(retry.first);
    return true;
  });
  std::vector<Decision> decisions;
  for (const auto& gauge : listed) {
    if (gauge.pendingReturn) continue;  // taken up once it is known whose return it is
    if (!handled_.insert(gauge.key).second) continue;
    if (!gauge.returnOf.empty()) continue;  // a restarted gauge, its run reports it
    if (!allowed(gauge)) {
      decisions.push_back({gauge, Take::NotOnList, {}});
    } else if (const auto late = lateReturns_.find(gauge.key); late != lateReturns_.end()) {
      // Kept until its check ends with a result: a check another program
      // kept waiting is taken up as a late return again.
      decisions.push_back({gauge, Take::BackLate, late->second.late});
    } else {
      decisions.push_back({gauge, Take::Start, {}});
    }
  }
  // A gauge that left the bus is taken up again when it comes back, unless
  // its run is still going (a restart after the update).
  std::vector<std::string> gone;
  for (const auto& key : handled_) {
    const bool present =
        std::any_of(listed.begin(), listed.end(), [&](const RosterEntry& g) { return g.key == key; });
    if (!present && !running(key)) gone.push_back(key);
  }
  for (const auto& key : gone) Forget(key);
  return decisions;
}

}  // namespace ovg
