// The roster's choice of gauges by serial number and USB port, and the
// ports' part in telling a gauge back from its restart without its serial
// number from another gauge without one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/GaugeIdentity.h"
#include "app/GaugeRoster.h"

namespace ovg {
namespace {

RosterEntry Listed(const std::string& serial, const std::string& path, const std::string& port) {
  ListedGauge gauge;
  gauge.serial = serial;
  gauge.text = gauge::ListName(serial);
  gauge.path = path;
  gauge.port = port;
  return EntryOf(gauge, true);
}

TEST(GaugeRoster, SelectorsFindGaugesBySerialNumberOrPort) {
  using By = GaugeSelector::By;
  GaugeRoster roster;
  roster.Publish({Listed("A", "p1", "1-1.3"), Listed("", "p2", "1-2"), Listed("C", "p3", ""),
                  Listed("1-2", "p4", "2-1")});
  struct Case {
    By by;
    const char* text;
    const char* path;  // nullptr: none found
  };
  const Case cases[] = {
      {By::Serial, "A", "p1"},
      {By::Serial, "1-1.3", nullptr},
      {By::Serial, gauge::kSerialMissing, "p2"},
      {By::Port, "1-1.3", "p1"},
      {By::Port, "1-2", "p2"},  // a gauge without serial number, chosen by its port
      {By::Port, "A", nullptr},
      {By::Port, "1-9", nullptr},
      {By::Port, "", nullptr},  // C's port is unknown, not empty
      {By::SerialOrPort, "C", "p3"},
      {By::SerialOrPort, "2-1", "p4"},
      // A serial number that reads like a port: either may be meant; the
      // last listed wins, as for two gauges of one serial number.
      {By::SerialOrPort, "1-2", "p4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " by " + std::to_string(static_cast<int>(c.by)));
    const auto found = roster.Find({c.by, c.text});
    ASSERT_EQ(found.has_value(), c.path != nullptr);
    if (found) {
      EXPECT_EQ(found->path, c.path);
    }
  }
  EXPECT_EQ(GaugeSelector({By::Port, "1-9"}).NoneConnected(), "no gauge is connected at port 1-9");
  EXPECT_EQ(GaugeSelector({By::Serial, "X"}).NoneConnected(), "no gauge with serial number X is connected");
}

TEST(GaugeRoster, AGaugeBackWithoutSerialIsPairedOnlyWhereItsPortAllows) {
  struct Case {
    const char* name;
    std::vector<RosterEntry> before;    // listed when the awaited gauges' updates end
    std::vector<std::string> awaited;   // their keys
    std::vector<RosterEntry> after;     // the pass after their restarts
    const char* returnOf;               // what the last gauge listed after is taken for
    bool pending;
  };
  const Case cases[] = {
      {"on another port: a gauge of its own", {Listed("A", "p1", "1-1")}, {"A"}, {Listed("", "p9", "1-2")}, "", false},
      {"on its port: back", {Listed("A", "p1", "1-1")}, {"A"}, {Listed("", "p9", "1-1")}, "A", false},
      {"ports unknown: it may be", {Listed("A", "p1", "")}, {"A"}, {Listed("", "p9", "1-2")}, "A", false},
      {"two away, the port tells which",
       {Listed("A", "p1", "1-1"), Listed("B", "p2", "1-2")},
       {"A", "B"},
       {Listed("", "p9", "1-2")},
       "B",
       false},
      {"two away without ports: not yet known",
       {Listed("A", "p1", ""), Listed("B", "p2", "")},
       {"A", "B"},
       {Listed("", "p9", "")},
       "",
       true},
      // A gauge without serial number, itself awaited, back at its own path
      // while another awaited gauge is away: it is itself.
      {"back under its own key",
       {Listed("A", "p1", ""), Listed("", "p2", "")},
       {"A", "p2"},
       {Listed("", "p2", "")},
       "",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GaugeRoster roster;
    roster.Publish(c.before);
    for (const auto& key : c.awaited) roster.AwaitReturn(key);
    roster.Publish({});
    roster.Publish(c.after);
    const RosterEntry& last = roster.Entries().back();
    EXPECT_EQ(last.returnOf, c.returnOf);
    EXPECT_EQ(last.pendingReturn, c.pending);
  }
}

}  // namespace
}  // namespace ovg
