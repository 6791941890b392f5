// ovgauge run as a separate program against simulated gauges: what a script
// or a technician sees, output and exit status.
#include "cli/OvgaugeRun.h"

#include "support/CarriedFigures.h"

namespace {

using namespace ovg::test;

// Plain output is one serial per line, in the order the simulation lists the gauges; the JSON form
// goes through JsonReader, which throws on trailing text, so anything printed after the JSON fails
// the test.
TEST(OvgaugeProgram, ListPrintsOneSerialPerLineAndJsonReadsBack) {
  ProgramRun run = Ovgauge("--simulate=needs-update,up-to-date list");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "OVG-SIM-0001\nOVG-SIM-0002\n");

  run = Ovgauge("--simulate=needs-update,up-to-date --json list");
  ASSERT_EQ(run.status, 0) << run.err;
  const Json list = JsonReader(run.out).Parse();
  ASSERT_EQ(list["gauges"].size(), 2u);
  EXPECT_EQ(list["gauges"][1]["serial"].str(), "OVG-SIM-0002");
}

// Each case pairs a simulated gauge kind with the BIOS label it reports and the images an update
// would write; up_to_date must hold exactly when that list is empty, and the plain-text info must
// name the unfinished update only where again is set.
TEST(OvgaugeProgram, InfoJsonTellsWhatAnUpdateWouldWrite) {
  struct Case {
    const char* kind;
    std::string bios;
    std::vector<std::string> writes;
    bool again;  // an update stopped halfway left it so
  };
  const auto& carried = ovg::test::Carried();
  // The up-to-date gauge reports the carried BIOS label, so its expected value comes from
  // Carried() and not from a written-out version.
  const Case cases[] = {{"needs-update", "v1.4", {"bios", "database"}, false},
                        {"up-to-date", carried.BiosLabel(), {}, false},
                        {"no-bios", "NO BIOS", {"bios"}, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    const ProgramRun run = Ovgauge(std::string("--simulate=") + c.kind + " --json info");
    ASSERT_EQ(run.status, 0) << run.err;
    const Json info = JsonReader(run.out).Parse();
    EXPECT_EQ(info["gauge"]["bios"].str(), c.bios);
    EXPECT_EQ(info["carried"]["bios"].str(), carried.BiosLabel());
    EXPECT_EQ(info["carried"]["database"].str(), carried.DatabaseLabel());
    ASSERT_EQ(info["update_writes"].size(), c.writes.size());
    for (std::size_t i = 0; i < c.writes.size(); ++i) EXPECT_EQ(info["update_writes"][i].str(), c.writes[i]);
    EXPECT_EQ(info["up_to_date"].boolean(), c.writes.empty());
    EXPECT_EQ(info["needs_update_again"].boolean(), c.again);
    const ProgramRun text = Ovgauge(std::string("--simulate=") + c.kind + " info");
    EXPECT_EQ(text.out.find("The last update of this gauge did not end") != std::string::npos, c.again) << text.out;
  }
}

TEST(OvgaugeProgram, UpdateWritesBothImagesChecksItsWorkAndTracesTheReports) {
  // --trace prints each report sent or received on its own line, so the counts below are counts of
  // reports.
  const ProgramRun run = Ovgauge("--simulate --trace update");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Writing Bios"), std::string::npos);
  EXPECT_NE(run.out.find("Writing Database"), std::string::npos);
  const auto& carried = ovg::test::Carried();
  EXPECT_NE(run.out.find("now: bootloader v1.2, BIOS " + carried.BiosLabel() + ", database " + carried.DatabaseLabel()),
            std::string::npos);
  EXPECT_NE(run.out.find("Update complete."), std::string::npos);
  // The BIOS blocks with the first sent twice, then the database pages.
  EXPECT_EQ(CountLines(run.out, "trace set 1025 ok"), static_cast<int>(1 + carried.biosBlocks + carried.flashPages));
  // The run opens with the info request and ends with 1/5.
  EXPECT_EQ(run.out.find("trace set    8 ok  : 02 01 00 00 00 00 00 00"), run.out.find("trace "));
  EXPECT_EQ(CountLines(run.out, "trace set    8 ok  : 02 01 05 00 00 00 00 00"), 1);
  // Six clock fields, then the two contrast commands for contrast 20.
  EXPECT_EQ(CountLines(run.out, "trace set    8 ok  : 02 03 "), 6);
  EXPECT_EQ(CountLines(run.out, "trace set    8 ok  : 02 05 14 30 0A 00 63 82"), 1);
}

// With the gauge already up to date, no 1025-byte report is sent at all, yet the six clock fields
// and a contrast command still go out.
TEST(OvgaugeProgram, UpToDateGaugeGetsNoImageButClockAndContrast) {
  const ProgramRun run = Ovgauge("--simulate=up-to-date --trace update --contrast 0");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(CountLines(run.out, "trace set 1025"), 0);
  EXPECT_EQ(CountLines(run.out, "trace set    8 ok  : 02 03 "), 6);
  EXPECT_EQ(CountLines(run.out, "trace set    8 ok  : 02 05 00 24 0A 00 4F 76"), 1);
}

// Status 2 marks usage errors, which must be caught before anything reaches the gauge; status 1
// marks runs that failed or were refused after reaching it, or that found no matching gauge.
TEST(OvgaugeProgram, RefusalsExitWithTheToolsMessageAndSendNothingAfterwards) {
  struct Case {
    const char* args;
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"--simulate --trace set --contrast 48", 2, "0 to 47"},
      {"--simulate=needs-update,needs-update --trace update", 2, "choose one with --serial"},
      {"--simulate --trace info --serial NOPE", 1, "no gauge with serial number NOPE"},
      {"--simulate=refuses-block --trace update", 1, "Biosflash Program Error"},
      {"--simulate=vanishes --trace update", 1, "Biosflash Program Error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun run = Ovgauge(c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    if (c.status == 2) {
      EXPECT_EQ(CountLines(run.out, "trace "), 0) << "usage errors send nothing";
    }
  }
  // A refused block ends the run: no page, no clock, no closing command.
  const ProgramRun refused = Ovgauge("--simulate=refuses-block --trace update");
  // rfind takes the last such report, so no later set line may follow it; a set sent after an
  // earlier matching get would not count.
  const auto refusal = refused.out.rfind("trace get    5 ok  : 04 00");
  ASSERT_NE(refusal, std::string::npos);
  EXPECT_EQ(refused.out.find("trace set", refusal), std::string::npos);
}

TEST(OvgaugeProgram, WaitReturnsWhenAGaugeIsPluggedIn) {
  // The simulated gauge appears after --simulate-delay milliseconds: 800 ms inside a 10 s wait
  // succeeds and takes at least 0.8 s.
  ProgramRun run = Ovgauge("--simulate --simulate-delay 800 update --wait 10");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_GE(run.seconds, 0.8);
  EXPECT_NE(run.out.find("Waiting for a gauge"), std::string::npos);
  EXPECT_NE(run.out.find("Update complete."), std::string::npos);

  // 5000 ms against a 1 s wait gives up with status 1; the 4 s bound leaves room for process
  // start-up while staying under the 5 s the gauge would need.
  run = Ovgauge("--simulate --simulate-delay 5000 update --wait 1");
  EXPECT_EQ(run.status, 1);
  EXPECT_LT(run.seconds, 4.0);
  EXPECT_NE(run.err.find("no gauge is connected"), std::string::npos);
}

TEST(OvgaugeProgram, LogAppendsOneServiceRecordPerRun) {
  const auto log = TempDir() / "service.csv";
  // The log is removed first so these two runs create it: one header line plus one record per run
  // makes 3 newlines.
  std::filesystem::remove(log);
  const std::string logArg = " --log \"" + log.string() + "\"";
  EXPECT_EQ(Ovgauge("--simulate update --no-clock" + logArg).status, 0);
  EXPECT_EQ(Ovgauge("--simulate=refuses-block update" + logArg).status, 1);
  const std::string text = ReadBytes(log);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  const auto& carried = ovg::test::Carried();
  EXPECT_NE(text.find(",update,OVG-SIM-0001,v1.2,v1.4,v0.9," + carried.BiosLabel() + "," + carried.DatabaseLabel() +
                      ",no,20,OK"),
            std::string::npos)
      << text;
  // In the refused run the two fields that hold the carried labels after a good update are empty,
  // and the next two read no.
  EXPECT_NE(text.find(",update,OVG-SIM-0001,v1.2,v1.4,v0.9,,,no,no,Biosflash Program Error"), std::string::npos)
      << text;
}

}  // namespace
