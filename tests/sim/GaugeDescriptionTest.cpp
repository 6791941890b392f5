/*
 * Checks the text that describes a simulated gauge and what that text does once applied.
 * ParseGaugeDescription reads clauses, split by newlines or semicolons, into a GaugeDescription
 * with four parts: identity fields, an ordered list of faults, a list of report delays and a
 * restart plan. A text it cannot read throws GaugeDescriptionError, which carries a line, a column
 * and a reason. Later tests carry a description into a SimulatedGauge through ArmFaults and
 * Prepare and drive it through GaugeProtocol. They also feed its delays into ReportDelays,
 * following the data from text to the running gauge.
 */
#include "sim/GaugeDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/CarriedImages.h"
#include "app/GaugeProtocol.h"

namespace ovg {
namespace {

// One text holds every kind of clause, with CRLF and LF endings, doubled blanks and a trailing
// comment mixed in. Each value must still land in its field. The fault clauses go into faults in
// text order. The stall and withhold clauses go into delays instead, and restart fills the plan.
TEST(GaugeDescription, ReadsEveryKindOfClause) {
  const GaugeDescription d = ParseGaugeDescription(
      "# a comment\r\nserial  OVG 7 \r\nno-bios\nvid 0x1234\npid 42\nversion 0x0200\nboot 1.3\nrequires 2.0\n"
      "latency 4\nfail data-read 2\nvanish status-read 9 # the ninth\nrefuse 4 * 0x4600 result=7 nth=3\n"
      "fail-command 20\nvanish-command 1 5\nstall data-write 50 3000\nwithhold command 2\nrestart 700 old-versions\n"
      "power-cut data-write 7\npower-cut-command 14 * * nth=2\npower-back 250\nport 3-1.4\n");
  // After "serial" the two blanks are skipped but the trailing blank is kept, and the CR of the
  // CRLF ending is not part of the value.
  EXPECT_EQ(d.serial, std::optional<std::string>("OVG 7 ")) << "the rest of the line, blanks included";
  EXPECT_EQ(d.state, GaugeState::NoBios);
  EXPECT_EQ(d.vendorId, 0x1234);
  EXPECT_EQ(d.productId, 42);
  EXPECT_EQ(d.versionNumber, 0x0200);
  // A "boot" or "requires" version is written major.minor, so "1.3" reads as the pair (1, 3).
  EXPECT_EQ(d.bootLoader, (std::pair<std::uint8_t, std::uint8_t>(1, 3)));
  EXPECT_EQ(d.requiredTool, (std::pair<std::uint8_t, std::uint8_t>(2, 0)));
  EXPECT_EQ(d.latency.count(), 4);
  EXPECT_EQ(d.port, "3-1.4");

  // Seven faults in the order written: fail, vanish, refuse, fail-command, vanish-command,
  // power-cut, power-cut-command.
  ASSERT_EQ(d.faults.size(), 7u);
  EXPECT_EQ(d.faults[0].action, GaugeFault::Action::Fail);
  EXPECT_EQ(d.faults[0].kind, ReportKind::DataRead);
  EXPECT_EQ(d.faults[0].nth, 2);
  EXPECT_EQ(d.faults[1].action, GaugeFault::Action::Vanish);
  EXPECT_EQ(d.faults[1].kind, ReportKind::StatusRead);
  EXPECT_EQ(d.faults[1].nth, 9);
  // "refuse 4 * 0x4600": the star leaves value16 empty, so the match ignores it. result= and nth=
  // are named options after the values.
  const GaugeFault& refuse = d.faults[2];
  EXPECT_EQ(refuse.action, GaugeFault::Action::Refuse);
  EXPECT_FALSE(refuse.kind.has_value());
  EXPECT_EQ(refuse.match.code, std::optional<std::uint8_t>(4));
  EXPECT_FALSE(refuse.match.value16.has_value());
  EXPECT_EQ(refuse.match.value32, std::optional<std::uint32_t>(0x4600));
  EXPECT_EQ(refuse.result, 7);
  EXPECT_EQ(refuse.nth, 3);
  EXPECT_EQ(d.faults[3].action, GaugeFault::Action::Fail);
  EXPECT_EQ(d.faults[3].match.code, std::optional<std::uint8_t>(20));
  EXPECT_EQ(d.faults[4].action, GaugeFault::Action::Vanish);
  // For a command clause the second number is value16: "vanish-command 1 5" matches code 1 with
  // value16 5.
  EXPECT_EQ(d.faults[4].match.value16, std::optional<std::uint16_t>(5));
  EXPECT_EQ(d.faults[5].action, GaugeFault::Action::PowerCut);
  EXPECT_EQ(d.faults[5].kind, ReportKind::DataWrite);
  EXPECT_EQ(d.faults[5].nth, 7);
  // "power-cut-command 14 * * nth=2" leaves both values open and fires at the second command with
  // code 14.
  EXPECT_EQ(d.faults[6].action, GaugeFault::Action::PowerCut);
  EXPECT_FALSE(d.faults[6].kind.has_value());
  EXPECT_EQ(d.faults[6].match.code, std::optional<std::uint8_t>(14));
  EXPECT_EQ(d.faults[6].nth, 2);
  EXPECT_EQ(d.powerBack.count(), 250);

  // "stall data-write 50 3000" gives its time in milliseconds. "withhold command 2" gives none and
  // takes the 5000 ms time-out.
  ASSERT_EQ(d.delays.size(), 2u);
  EXPECT_EQ(d.delays[0].kind, ReportKind::DataWrite);
  EXPECT_EQ(d.delays[0].nth, 50);
  EXPECT_EQ(d.delays[0].time.count(), 3000);
  EXPECT_FALSE(d.delays[0].withhold);
  EXPECT_TRUE(d.delays[1].withhold);
  EXPECT_EQ(d.delays[1].time.count(), 5000) << "a withheld report fails after the system's time-out";

  // restartGiven records that a restart clause was present, apart from whether it left a plan.
  ASSERT_TRUE(d.restartGiven);
  ASSERT_TRUE(d.restart.has_value());
  EXPECT_EQ(d.restart->returnAfter.count(), 700);
  EXPECT_EQ(d.restart->fault, RestartFault::KeepsOldVersions);
}

// The same gauge written on one line, as a command line takes it.
TEST(GaugeDescription, ClausesOnOneLineReadAsLines) {
  // A semicolon splits like a newline, and blanks around it are dropped. So "up-to-date " still
  // matches, and the serial ends at the semicolon as "A B".
  const auto oneLine = ParseGaugeDescription("serial A B;up-to-date ; refuse 4 1 0x4400;restart off");
  const auto lines = ParseGaugeDescription("serial A B\nup-to-date\nrefuse 4 1 0x4400\nrestart off\n");
  // Both parses must give the same fields.
  for (const auto* d : {&oneLine, &lines}) {
    EXPECT_EQ(d->serial, std::optional<std::string>("A B"));
    EXPECT_EQ(d->state, GaugeState::UpToDate);
    ASSERT_EQ(d->faults.size(), 1u);
    EXPECT_EQ(d->faults[0].match.value32, std::optional<std::uint32_t>(0x4400));
    EXPECT_TRUE(d->restartGiven);
    // "restart off" counts as given but leaves no plan, which is how the text turns restarting
    // off.
    EXPECT_FALSE(d->restart.has_value());
  }
}

// An empty text keeps the defaults: state NeedsUpdate, no serial and the protocol's vendor and
// product ids. RestartOr then passes the transport's plan through. A restart clause of its own,
// "off" included, takes precedence.
TEST(GaugeDescription, WhatIsNotSaidIsLeftToTheTransport) {
  const GaugeDescription d = ParseGaugeDescription("");
  EXPECT_EQ(d.state, GaugeState::NeedsUpdate);
  EXPECT_FALSE(d.serial.has_value());
  EXPECT_EQ(d.vendorId, gauge::kVendorId);
  EXPECT_EQ(d.productId, gauge::kProductId);
  RestartPlan transports;
  transports.returnAfter = std::chrono::milliseconds(1500);
  // With no restart clause, the transport's 1500 ms plan comes back unchanged.
  EXPECT_EQ(d.RestartOr(transports)->returnAfter.count(), 1500);
  EXPECT_FALSE(d.RestartOr(std::nullopt).has_value());
  // "restart off" wins over a plan the transport offers.
  EXPECT_FALSE(ParseGaugeDescription("restart off").RestartOr(transports).has_value());
  EXPECT_EQ(ParseGaugeDescription("restart 20 never").RestartOr(std::nullopt)->fault, RestartFault::NeverReturns);
  EXPECT_EQ(ParseGaugeDescription("restart 20 twice").restart->fault, RestartFault::RestartsAgain);
  const auto other = ParseGaugeDescription("restart 20 as OVG-B").restart;
  EXPECT_EQ(other->fault, RestartFault::BackAsAnother);
  EXPECT_EQ(other->backAs, u"OVG-B");
  // no-serial gives an empty string, which is kept apart from no serial clause at all (nullopt).
  EXPECT_EQ(ParseGaugeDescription("no-serial").serial, std::optional<std::string>(""));
}

// "refuses-block" must yield the same single fault as its spelled-out form, "needs-update; refuse
// 4 1 0x4400".
TEST(GaugeDescription, NamedGaugesAreShortForTheirDescription) {
  const auto named = ParseGaugeDescription("refuses-block");
  const auto spelled = ParseGaugeDescription("needs-update; refuse 4 1 0x4400");
  ASSERT_EQ(named.faults.size(), 1u);
  EXPECT_EQ(named.faults[0].action, spelled.faults[0].action);
  EXPECT_EQ(named.faults[0].match.code, spelled.faults[0].match.code);
  EXPECT_EQ(named.faults[0].match.value16, spelled.faults[0].match.value16);
  EXPECT_EQ(named.faults[0].match.value32, spelled.faults[0].match.value32);
  // A named gauge takes further clauses like any other.
  EXPECT_EQ(ParseGaugeDescription("vanishes; serial X; fail data-write 1").faults.size(), 2u);
  // Every name that NamedGauges lists must parse on its own.
  for (const auto& name : NamedGauges()) EXPECT_NO_THROW(ParseGaugeDescription(name)) << name;
  EXPECT_EQ(NamedGauges().front(), "needs-update");
}

// Each text is refused at the place of the word that cannot be taken.
TEST(GaugeDescription, RefusesWhatItCannotReadWithItsPlace) {
  // Columns are 1-based and count from the start of the whole line, not of the clause. In
  // "needs-update; colour", "needs-update;" fills columns 1 to 13 and the blank is 14, so colour
  // sits at 15. A missing word is placed just past the end: "refuse" is 6 long, so the column is
  // 7.
  struct Case {
    const char* text;
    std::size_t line, column;
    const char* why;
  } cases[] = {
      {"colour blue", 1, 1, "unknown word 'colour'"},
      {"needs-update; colour", 1, 15, "unknown word 'colour'"},
      {"serial X\nneeds-updates", 2, 1, "unknown word 'needs-updates'"},
      {"serial X\n  preset needs-update", 2, 3, "unknown word 'preset'"},
      {"fail Command 1", 1, 6, "unknown report kind 'Command'"},
      {"fail data-write 0", 1, 17, "out of range"},
      {"vanish command", 1, 15, "expects a report kind and a count"},
      {"vanish command 2 3", 1, 18, "no more"},
      {"vid 0x10000", 1, 5, "out of range"},
      {"pid twelve", 1, 5, "not a number"},
      {"boot 1", 1, 6, "not a version"},
      {"boot 1.256", 1, 8, "out of range"},
      {"latency 5000", 1, 9, "out of range"},
      {"refuse", 1, 7, "expects a command code"},
      {"refuse 256", 1, 8, "out of range"},
      {"refuse 4 0x10000", 1, 10, "out of range"},
      {"refuse 4 1 2 3", 1, 14, "at most two values"},
      {"refuse 4 nth=0", 1, 14, "out of range"},
      {"refuse 4 colour=1", 1, 10, "unknown word 'colour=1'"},
      {"fail-command 4 result=7", 1, 16, "unknown word 'result=7'"},
      {"stall data-write 1", 1, 19, "milliseconds"},
      {"stall data-write 1 70000", 1, 20, "out of range"},
      {"restart", 1, 8, "milliseconds"},
      {"restart soon", 1, 9, "not a number"},
      {"restart 100 sometimes", 1, 13, "unknown restart fault 'sometimes'"},
      {"restart 70000", 1, 9, "out of range"},
      {"restart off now", 1, 13, "nothing after off"},
      {"restart 100 never now", 1, 19, "no more"},
      {"restart 100 as", 1, 15, "the serial number it is back under"},
      {"restart 100 as A B", 1, 18, "no more"},
      {"serial", 1, 7, "the serial number"},
      {"no-serial now", 1, 11, "no more"},
      {"power-cut data-write", 1, 21, "a report kind and a count"},
      {"power-cut-command 4 result=7", 1, 21, "unknown word 'result=7'"},
      {"power-back soon", 1, 12, "not a number"},
      {"port", 1, 5, "a port path"},
      {"port 1-1 2", 1, 10, "no more"},
      {"port 1-(1)", 1, 6, "'1-(1)' is not a port path"},
  };
  // Every case must throw. A parse that returns counts as a failure.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      ParseGaugeDescription(c.text);
      ADD_FAILURE() << "accepted";
    } catch (const GaugeDescriptionError& error) {
      EXPECT_EQ(error.Line(), c.line) << error.what();
      EXPECT_EQ(error.Column(), c.column) << error.what();
      // The reason only has to contain the expected fragment, so wording around it may change.
      EXPECT_NE(error.Why().find(c.why), std::string::npos) << error.what();
      // A text of one line needs no line number.
      const std::string place = c.line == 1 && std::string(c.text).find('\n') == std::string::npos
                                    ? "column " + std::to_string(c.column) + ": "
                                    : "line " + std::to_string(c.line) + ", column " + std::to_string(c.column) + ": ";
      EXPECT_EQ(std::string(error.what()).substr(0, place.size()), place);
    }
  }
}

// The faults described are the faults the gauge carries: the first and the
// second 1/0 command of a fresh gauge, and whether it is still there.
TEST(GaugeDescription, ArmsTheFaultsItDescribes) {
  // first and second are what two info commands (1/0) return in turn: 0 for success, -1 when a
  // report fails, and any other value for a refusal code.
  struct Case {
    const char* text;
    std::int16_t first, second;
    bool present, powered;
  } cases[] = {
      {"", 0, 0, true, true},
      {"fail-command 1", -1, 0, true, true},
      {"fail command 1", -1, 0, true, true},
      {"fail status-read 2", 0, -1, true, true},
      {"refuse 1 0 result=7 nth=2", 0, 7, true, true},
      {"refuse 1 5", 0, 0, true, true},
      {"refuse 1 * 9", 0, 0, true, true},
      {"vanish-command 1 0 nth=2", 0, -1, false, true},
      {"vanish command 2", 0, -1, false, true},
      {"vanish data-write 1", 0, 0, true, true},
      {"power-cut-command 1 0 nth=2", 0, -1, true, false},
      {"power-cut status-read 1", -1, -1, true, false},
  };
  // Each case uses a new gauge. It is first armed with a catch-all fail-command so that the case
  // also shows ArmFaults replaces the faults armed before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SimulatedGauge gauge;
    // Faults armed before are cleared.
    ParseGaugeDescription("fail-command *").ArmFaults(gauge);
    ParseGaugeDescription(c.text).ArmFaults(gauge);
    GaugeProtocol protocol;
    protocol.SetDevice(&gauge);
    // ExecCommand sends the command and reads the status. A fault on a status read therefore shows
    // in the same call: "fail status-read 2" leaves the first call at 0 and the second at -1.
    EXPECT_EQ(protocol.ExecCommand(cmd::kInfo, 0, 0), c.first);
    EXPECT_EQ(protocol.ExecCommand(cmd::kInfo, 0, 0), c.second);
    EXPECT_EQ(gauge.Present(), c.present);
    EXPECT_EQ(gauge.Powered(), c.powered);
  }
}

// Prepare loads a gauge by its state. needs-update holds neither carried image but has both
// installed. up-to-date holds both carried images. no-bios holds only the flash image, and blank
// holds nothing installed.
TEST(GaugeDescription, PreparesWhatTheGaugeHolds) {
  const auto bios = CarriedImageBytes(CarriedImage::Bios);
  const auto flash = CarriedImageBytes(CarriedImage::Flash);
  struct Case {
    const char* text;
    bool carriedBios, carriedFlash, biosInstalled, databaseInstalled;
  } cases[] = {
      {"needs-update", false, false, true, true},
      {"up-to-date", true, true, true, true},
      {"no-bios", false, true, false, true},
      {"blank", false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SimulatedGauge gauge;
    ParseGaugeDescription(c.text).Prepare(gauge, bios, flash);
    EXPECT_EQ(gauge.HoldsBios(bios), c.carriedBios);
    EXPECT_EQ(gauge.HoldsDataFlash(flash), c.carriedFlash);
    EXPECT_EQ(gauge.BiosInstalled(), c.biosInstalled);
    EXPECT_EQ(gauge.DatabaseInstalled(), c.databaseInstalled);
  }
  SimulatedGauge gauge;
  ParseGaugeDescription("boot 2.3; requires 1.7").Prepare(gauge, bios, flash);
  // "boot 2.3" lands in info-block bytes 32 and 33, and "requires 1.7" in bytes 34 and 35.
  EXPECT_EQ(gauge.InfoBlock()[32], 2);
  EXPECT_EQ(gauge.InfoBlock()[33], 3);
  EXPECT_EQ(gauge.InfoBlock()[34], 1);
  EXPECT_EQ(gauge.InfoBlock()[35], 7);
}

// ReportDelays counts each report kind on its own, and each delay fires once. The stall set for
// the second data write ignores the command and status read between the two data writes. The
// withhold set for the first status read fires on the first one.
TEST(GaugeDescription, DelaysCountEachKindOfReportApart) {
  ReportDelays delays(ParseGaugeDescription("stall data-write 2 30; withhold status-read 1 40").delays);
  EXPECT_FALSE(delays.Next(ReportKind::DataWrite));
  EXPECT_FALSE(delays.Next(ReportKind::Command));
  const auto withheld = delays.Next(ReportKind::StatusRead);
  ASSERT_TRUE(withheld);
  EXPECT_TRUE(withheld->withhold);
  EXPECT_EQ(withheld->time.count(), 40);
  const auto stalled = delays.Next(ReportKind::DataWrite);
  ASSERT_TRUE(stalled);
  EXPECT_FALSE(stalled->withhold);
  EXPECT_FALSE(delays.Next(ReportKind::DataWrite));
  EXPECT_FALSE(delays.Next(ReportKind::StatusRead));
}

// The flag tells a write from a read of the same report id: the data id gives DataWrite with true
// and DataRead with false. The command id has a kind only as a write, and an unknown id has none.
TEST(GaugeDescription, KnowsTheKindOfEachReport) {
  EXPECT_EQ(KindOfReport(true, kCommandReportId), ReportKind::Command);
  EXPECT_EQ(KindOfReport(true, kDataReportId), ReportKind::DataWrite);
  EXPECT_EQ(KindOfReport(false, kDataReportId), ReportKind::DataRead);
  EXPECT_EQ(KindOfReport(false, kStatusReportId), ReportKind::StatusRead);
  EXPECT_FALSE(KindOfReport(false, kCommandReportId));
  EXPECT_FALSE(KindOfReport(true, 9));
}

}  // namespace
}  // namespace ovg
