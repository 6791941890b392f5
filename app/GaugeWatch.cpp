#include "app/GaugeWatch.h"

#include <algorithm>

namespace ovg {

GaugeWatch::Ended GaugeWatch::RunEnded(const std::string& key, const GaugeResult& result) {
  const auto now = clock_();
  // A run that gave up waiting for its gauge after the update: should the
  // gauge come back within another wait, that is the late end of its
  // restart.
  if (result.ok() && result.command == GaugeAction::Update && !result.checkedAfter) {
    lateReturns_[key] = now + kReturnWait;
  }
  endedSinceLastLook_.insert(key);
  if (!TakenUpAgain(result)) return {};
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
  std::erase_if(lateReturns_, [&](const auto& late) { return late.second < now; });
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
      decisions.push_back({gauge, Take::NotOnList});
    } else if (lateReturns_.erase(gauge.key) > 0) {
      decisions.push_back({gauge, Take::BackLate});
    } else {
      decisions.push_back({gauge, Take::Start});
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
