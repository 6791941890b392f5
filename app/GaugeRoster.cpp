#include "app/GaugeRoster.h"

#include <algorithm>
#include <utility>

namespace ovg {

RosterEntry EntryOf(const ListedGauge& gauge, bool readWrite) {
  RosterEntry entry;
  entry.serialMissing = gauge.serial.empty();
  entry.key = entry.serialMissing ? gauge.path : gauge.serial;
  entry.name = gauge.text;
  entry.path = gauge.path;
  entry.port = gauge.port;
  entry.readWrite = readWrite;
  return entry;
}

bool GaugeRoster::Listed(const std::string& key) const {
  return std::any_of(entries_.begin(), entries_.end(), [&](const RosterEntry& e) { return e.key == key; });
}

void GaugeRoster::Publish(std::vector<RosterEntry> entries) {
  const auto awayNow = [&](const std::string& key) {
    return std::none_of(entries.begin(), entries.end(), [&](const RosterEntry& e) { return e.key == key; });
  };
  for (auto& entry : entries) {
    const auto before =
        std::find_if(entries_.begin(), entries_.end(), [&](const RosterEntry& e) { return e.key == entry.key; });
    if (before != entries_.end()) {
      entry.pendingReturn = before->pendingReturn;
    } else {
      // A gauge without serial arrives while an awaited gauge is away: it
      // may be that one, back from its restart. One back under a key that is
      // awaited itself (a gauge without serial at the same path) is that
      // gauge, nobody else's.
      entry.pendingReturn = entry.serialMissing && !awaited_.contains(entry.key) && std::any_of(awaited_.begin(), awaited_.end(), [&](const auto& a) {
                              return awayNow(a.first) && MayReturnAs(entry, a.second);
                            });
    }
  }
  for (const auto& before : entries_) {
    if (awayNow(before.key)) departed_.insert(before.key);
  }
  entries_ = std::move(entries);
  PairReturns();
}

void GaugeRoster::AwaitReturn(const std::string& key) {
  const auto listed = std::find_if(entries_.begin(), entries_.end(), [&](const RosterEntry& e) { return e.key == key; });
  awaited_[key] = listed == entries_.end() ? std::string() : listed->port;
}

bool GaugeRoster::MayReturnAs(const RosterEntry& entry, const std::string& awaitedPort) {
  // A gauge comes back from its restart where it was plugged in.
  return entry.port.empty() || awaitedPort.empty() || entry.port == awaitedPort;
}

void GaugeRoster::EndAwait(const std::string& key) {
  awaited_.erase(key);
  // One fewer candidate may settle a gauge that came back without serial.
  PairReturns();
}

void GaugeRoster::PairReturns() {
  // Pairings whose gauge without serial is gone are over.
  std::erase_if(returnedAs_, [&](const auto& pair) { return !Listed(pair.first); });
  for (auto& entry : entries_) {
    if (auto it = returnedAs_.find(entry.key); it != returnedAs_.end()) {
      entry.returnOf = it->second;
      entry.pendingReturn = false;
    }
  }
  for (auto& entry : entries_) {
    if (!entry.pendingReturn) continue;
    std::vector<std::string> away;
    for (const auto& awaited : awaited_) {
      const std::string& key = awaited.first;  // named, not bound: a lambda below takes it
      if (!MayReturnAs(entry, awaited.second)) continue;
      const bool taken =
          std::any_of(returnedAs_.begin(), returnedAs_.end(), [&](const auto& p) { return p.second == key; });
      if (!Listed(key) && !taken) away.push_back(key);
    }
    // With several away, taking the first would pair it with a gauge that
    // may still come back under its own serial number.
    if (away.size() > 1) continue;
    entry.pendingReturn = false;
    if (away.empty()) continue;  // none of them: a gauge of its own
    returnedAs_[entry.key] = away.front();
    entry.returnOf = away.front();
  }
}

bool GaugeSelector::Matches(const RosterEntry& entry) const {
  const bool serial = entry.key == text || entry.name == text;
  // A gauge whose port is unknown is at no port, not at the empty one.
  const bool port = !entry.port.empty() && entry.port == text;
  switch (by) {
    case By::Serial:
      return serial;
    case By::Port:
      return port;
    case By::SerialOrPort:
      return serial || port;
  }
  return false;
}

std::string GaugeSelector::NoneConnected() const {
  switch (by) {
    case By::Serial:
      return "no gauge with serial number " + text + " is connected";
    case By::Port:
      return "no gauge is connected at port " + text;
    case By::SerialOrPort:
      break;
  }
  return "no gauge with serial number or port " + text + " is connected";
}

std::optional<RosterEntry> GaugeRoster::Find(const GaugeSelector& selector) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (selector.Matches(*it)) return *it;
  }
  return std::nullopt;
}

std::optional<RosterEntry> GaugeRoster::ReturnOf(const std::string& key) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (it->key == key || it->returnOf == key) return *it;
  }
  return std::nullopt;
}

}  // namespace ovg
