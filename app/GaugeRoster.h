#pragma once
// The gauges connected to this machine as every front end keeps them: the
// gauges of the HID controller's last pass, in its order, under the names
// they are listed by, with the bookkeeping of gauges that restart after
// their update. A gauge that comes back from that restart without its serial
// number is paired with the gauge awaited, once it is plain which one it is.
// Not thread-safe: a front end with several threads guards it.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/GaugeClaim.h"

namespace ovg {

struct RosterEntry {
  std::string key;   // the serial number, or the path of a gauge without one
  std::string name;  // the name it is listed under
  std::string path;
  std::string port;  // the USB port; empty when unknown
  bool serialMissing = false;
  bool readWrite = true;  // this user may open it for reading and writing
  // The key of a gauge awaited after its update that this one, arriving
  // without a serial number, has come back as; empty otherwise.
  std::string returnOf;
  // It arrived without a serial number while several gauges awaited after
  // their update were away: which of them it is (if any) is known once all
  // but one are back or their waits are over. Nobody takes it up meanwhile.
  bool pendingReturn = false;
  std::string Serial() const { return serialMissing ? std::string() : key; }
};

// How a gauge is named on a command line: by its serial number (or the name
// it is listed under), by the USB port it is plugged into, or by either (an
// allow-list of a bench, where a port stands for whatever gauge is plugged
// into it).
struct GaugeSelector {
  enum class By { Serial, Port, SerialOrPort };
  By by = By::Serial;
  std::string text;

  bool Matches(const RosterEntry& entry) const;
  // Why nothing matched: "no gauge with serial number X is connected".
  std::string NoneConnected() const;
  bool operator==(const GaugeSelector&) const = default;
};

// The entry of a gauge claimed in a pass.
RosterEntry EntryOf(const ListedGauge& gauge, bool readWrite);

// What a front end keeps of the gauges connected while a run awaits its
// gauge after the update: the roster (ovgauge's behind its lock).
class AwaitedGauges {
 public:
  // A gauge that arrives without a serial number while the awaited one is
  // away is taken as its return (see GaugeRoster).
  virtual void AwaitReturn(const std::string& key) = 0;
  virtual void EndAwait(const std::string& key) = 0;
  // The awaited gauge as it is listed now.
  virtual std::optional<RosterEntry> ReturnOf(const std::string& key) const = 0;

 protected:
  ~AwaitedGauges() = default;
};

class GaugeRoster final : public AwaitedGauges {
 public:
  // Makes the gauges of the pass just ended the listed ones.
  void Publish(std::vector<RosterEntry> entries);
  const std::vector<RosterEntry>& Entries() const { return entries_; }

  // The gauge the selector names; of two it names, the one listed last (the
  // window's list does the same with two gauges of one serial number).
  std::optional<RosterEntry> Find(const GaugeSelector& selector) const;
  // The keys of the gauges that were missing from a pass since the last
  // call, even where a later pass lists them again.
  std::set<std::string> TakeDepartures() { return std::exchange(departed_, {}); }

  // After its update a gauge is awaited: one that arrives without a serial
  // number while it is away is taken as its return (and is no new plug),
  // once no other awaited gauge that is away could be the one. Where both
  // ports are known, only a gauge at the awaited one's port can be it.
  void AwaitReturn(const std::string& key) override;
  void EndAwait(const std::string& key) override;
  // The awaited gauge as it is listed now: under its key, or as the gauge
  // without a serial number that came back in its place.
  std::optional<RosterEntry> ReturnOf(const std::string& key) const override;

 private:
  bool Listed(const std::string& key) const;
  // Whether the gauge, arriving without a serial number, may be the awaited
  // gauge at this port coming back.
  static bool MayReturnAs(const RosterEntry& entry, const std::string& awaitedPort);
  void PairReturns();

  std::vector<RosterEntry> entries_;
  std::map<std::string, std::string> awaited_;  // key -> the port it was at
  std::set<std::string> departed_;
  std::map<std::string, std::string> returnedAs_;  // key of a gauge without serial -> awaited key
};

}  // namespace ovg
