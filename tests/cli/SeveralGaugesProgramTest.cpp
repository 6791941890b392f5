// ovgauge over several simulated gauges at once: update and set --every,
// repeated --serial, watch, image files, JSON lines and the service log.
#include <cctype>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <thread>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "app/CarriedImages.h"
#include "base/Sha256.h"
#include "cli/LogRecords.h"
#include "cli/OvgaugeRun.h"
#include "front/cli/CommandLine.h"
#include "support/CarriedFigures.h"
#include "support/Wait.h"

namespace {

using namespace ovg::test;

// The versions of the carried images as the tool shows them.
std::string CarriedBios() { return ovg::test::Carried().BiosLabel(); }
std::string CarriedDatabase() { return ovg::test::Carried().DatabaseLabel(); }
// "v1.5/v1.0": both, as the summary table shows them.
std::string CarriedPair() { return CarriedBios() + "/" + CarriedDatabase(); }

// The JSON lines of a run, by serial number; every line must be JSON.
std::map<std::string, Json> ResultsBySerial(const std::string& out) {
  std::map<std::string, Json> results;
  for (const auto& line : Lines(out)) {
    Json json = JsonReader(line).Parse();
    results[json["serial"].str()] = json;
  }
  return results;
}

// The text with each run of spaces made one space, to compare table rows.
std::string Squeezed(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c != ' ' || out.empty() || out.back() != ' ') out += c;
  }
  return out;
}

std::string WriteFile(const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const auto path = TempDir() / name;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

TEST(SeveralGauges, OneGaugesRefusalOrDisappearanceLeavesTheOthersUpdated) {
  const ProgramRun run =
      Ovgauge("--simulate=needs-update,refuses-block,needs-update,vanishes,no-bios --json update --every");
  EXPECT_EQ(run.status, 1) << run.err;
  const auto results = ResultsBySerial(run.out);
  ASSERT_EQ(results.size(), 5u) << run.out;
  struct Expected {
    const char* serial;
    const char* result;
    const char* message;
    std::size_t written;
  };
  const Expected expected[] = {{"OVG-SIM-0001", "ok", "OK", 2},
                               {"OVG-SIM-0002", "failed", "Biosflash Program Error", 0},
                               {"OVG-SIM-0003", "ok", "OK", 2},
                               {"OVG-SIM-0004", "failed", "Biosflash Program Error", 0},
                               {"OVG-SIM-0005", "ok", "OK", 1}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.serial);
    const Json& r = results.at(e.serial);
    EXPECT_EQ(r["result"].str(), e.result);
    EXPECT_EQ(r["message"].str(), e.message);
    EXPECT_EQ(r["written"].size(), e.written);
    if (std::string(e.result) == "ok") {
      // Checked by identifying the gauge again after its run.
      EXPECT_EQ(r["after"]["bios"].str(), CarriedBios());
      EXPECT_EQ(r["after"]["database"].str(), CarriedDatabase());
      EXPECT_TRUE(r["clock_set"].boolean());
      EXPECT_EQ(r["contrast_set"].number(), 20);
    } else {
      // Unknown after a run that stopped half-way: null.
      EXPECT_TRUE(r["after"]["bios"].null());
      EXPECT_TRUE(r["contrast_set"].null());
    }
    // The gauge's own run lasted no longer than the whole program.
    EXPECT_LE(r["seconds"].number(), run.seconds);
  }
  // With --json the people's text goes to standard error: progress, result
  // lines and the summary table.
  EXPECT_NE(run.err.find("OVG-SIM-0001: Writing Bios"), std::string::npos);
  const auto lines = Lines(run.err);
  const auto table = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("SERIAL ", 0) == 0; });
  ASSERT_EQ(lines.end() - table, 6) << run.err;
  for (const std::string& row :
       {"OVG-SIM-0001 v1.4/v0.9 " + CarriedPair() + " OK", std::string("OVG-SIM-0002 v1.4/v0.9 ?/? Biosflash Program Error"),
        "OVG-SIM-0005 NO BIOS/" + CarriedDatabase() + " " + CarriedPair() + " OK"}) {
    EXPECT_EQ(std::count_if(table, lines.end(), [&](std::string l) { return Squeezed(l).rfind(row, 0) == 0; }), 1)
        << row << "\n" << run.err;
  }
}

TEST(SeveralGauges, PlainLinesWhenTheOutputIsNoTerminal) {
  const ProgramRun run = Ovgauge("--simulate=2 update --every");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << "no cursor movement into a file";
  for (const char* serial : {"OVG-SIM-0001", "OVG-SIM-0002"}) {
    const std::string s = serial;
    EXPECT_EQ(CountLines(run.out, s + ": Writing Bios"), 11) << run.out;  // the step, then 10% to 100%
    // One line per tenth: the one of the fifth tenth reads "50%" or a little
    // more, as the blocks fall.
    const auto fifthTenth = Lines(run.out);
    EXPECT_EQ(std::count_if(fifthTenth.begin(), fifthTenth.end(),
                            [&](const std::string& l) {
                              const std::string head = s + ": Writing Bios 5";
                              return l.size() == head.size() + 2 && l.rfind(head, 0) == 0 &&
                                     std::isdigit(static_cast<unsigned char>(l[head.size()])) && l.back() == '%';
                            }),
              1)
        << run.out;
    EXPECT_EQ(CountLines(run.out, s + ": OK, BIOS " + CarriedBios() + ", database " + CarriedDatabase()), 1);
  }
  EXPECT_NE(run.out.find("SERIAL        BEFORE     AFTER      RESULT  SECONDS"), std::string::npos) << run.out;
}

TEST(SeveralGauges, ExitStatusAndMessages) {
  struct Case {
    const char* args;
    int status;
    const char* inErr;  // nullptr: nothing to look for
    const char* inOut;
  };
  const Case cases[] = {
      {"--simulate=2 update --every", 0, nullptr, "OVG-SIM-0002: OK"},
      {"--simulate=2 set --every --no-clock --contrast 7", 0, nullptr, "OVG-SIM-0001: OK"},
      {"--simulate --simulate-delay 5000 update --every", 1, "ovgauge: no gauge is connected", nullptr},
      {"--simulate --simulate-delay 5000 set --every", 1, "ovgauge: no gauge is connected", nullptr},
      {"--simulate=2 update --serial OVG-SIM-0002 --serial NOPE", 1, nullptr,
       "NOPE: no gauge with serial number NOPE is connected"},
      {"--simulate update --every --serial OVG-SIM-0001", 2, "--every and --serial exclude each other", nullptr},
      {"--simulate update --serial A --serial A", 2, "serial number A is given twice", nullptr},
      {"--simulate update --every --frobnicate", 2, "unknown option '--frobnicate'", nullptr},
      {"--simulate=2 update --every --log /", 2, "ovgauge: the log file / cannot be written: ", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun run = Ovgauge(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.inErr) {
      EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
    }
    if (c.inOut) {
      EXPECT_NE(run.out.find(c.inOut), std::string::npos) << run.out;
    }
    if (c.status == 2) {
      // One line says what is wrong, one where the usage is.
      EXPECT_NE(run.err.substr(0, run.err.find('\n')).find(c.inErr), std::string::npos) << run.err;
      const auto rest = run.err.substr(run.err.find('\n') + 1);
      EXPECT_TRUE(rest.empty() || rest == ovg::cli::UsageHint() + "\n") << run.err;
    }
  }
}

// A gauge that fails among several is told on standard error as one gauge
// is, named; the gauges that end well are not.
TEST(SeveralGauges, AFailureIsToldOnStandardErrorAsWithOneGauge) {
  const ProgramRun one = Ovgauge("--simulate=refuses-block update");
  EXPECT_EQ(one.status, 1);
  EXPECT_EQ(one.err, "ovgauge: Biosflash Program Error\n");
  const ProgramRun several = Ovgauge("--simulate=needs-update,refuses-block update --every");
  EXPECT_EQ(several.status, 1);
  EXPECT_EQ(several.err, "ovgauge: OVG-SIM-0002: Biosflash Program Error\n");
  EXPECT_EQ(CountLines(several.out, "OVG-SIM-0002: Biosflash Program Error ("), 1) << several.out;
  // With --json the board is on standard error already: told there once.
  const ProgramRun json = Ovgauge("--simulate=needs-update,refuses-block --json update --every");
  EXPECT_EQ(CountLines(json.err, "Biosflash Program Error"), 2) << json.err;  // its line and the summary's row
}

TEST(SeveralGauges, WaitForTheFirstGaugeThenUpdateEveryOne) {
  // The second gauge comes long after the first one's run has ended (about a
  // second), so that a slow machine cannot have it plugged in already when
  // the first one is taken.
  const ProgramRun run = Ovgauge("--simulate=2 --simulate-delay 600 --simulate-interval 30000 update --every --wait 10");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_GE(run.seconds, 0.6);
  EXPECT_NE(run.out.find("Waiting for a gauge to be plugged in..."), std::string::npos);
  // --every takes the gauges there when the first arrives.
  EXPECT_EQ(CountLines(run.out, ": OK, BIOS " + CarriedBios()), 1) << run.out;
}

TEST(SeveralGauges, TheLogRecordsEveryGauge) {
  const auto log = TempDir() / "several.csv";
  std::filesystem::remove(log);
  const ProgramRun run = Ovgauge("--simulate=needs-update,refuses-block,up-to-date update --every --no-contrast --log \"" +
                                 log.string() + "\"");
  EXPECT_EQ(run.status, 1);
  const LogContents written = ReadLog(log);
  EXPECT_EQ(written.header, CurrentHeader());
  EXPECT_TRUE(written.broken.empty()) << ReadBytes(log);
  ASSERT_EQ(written.records.size(), 3u) << ReadBytes(log);
  const std::string biosSha = ovg::Sha256Hex(ovg::CarriedImageBytes(ovg::CarriedImage::Bios));
  const std::string databaseSha = ovg::Sha256Hex(ovg::CarriedImageBytes(ovg::CarriedImage::Flash));
  struct Expected {
    std::string serial, before, after, clockSet, result, written, outcome, biosSha, databaseSha;
  };
  const std::string carried = CarriedBios() + "," + CarriedDatabase();
  const Expected expected[] = {
      {"OVG-SIM-0001", "v1.2,v1.4,v0.9", carried, "yes", "OK", "bios database", "updated", biosSha, databaseSha},
      {"OVG-SIM-0002", "v1.2,v1.4,v0.9", ",", "no", "Biosflash Program Error", "", "failed", "", ""},
      {"OVG-SIM-0003", "v1.2," + carried, carried, "yes", "OK", "", "up_to_date", "", ""},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.serial);
    const auto r = std::find_if(written.records.begin(), written.records.end(),
                                [&](const LogRecord& record) { return record.at("serial") == e.serial; });
    ASSERT_NE(r, written.records.end());
    const LogRecord& record = *r;
    EXPECT_EQ(record.at("command"), "update");
    EXPECT_EQ(record.at("bootloader") + "," + record.at("bios_before") + "," + record.at("database_before"), e.before);
    EXPECT_EQ(record.at("bios_after") + "," + record.at("database_after"), e.after);
    EXPECT_EQ(record.at("clock_set"), e.clockSet);
    EXPECT_EQ(record.at("contrast_set"), "no");
    EXPECT_EQ(record.at("result"), e.result);
    EXPECT_EQ(record.at("written"), e.written);
    EXPECT_EQ(record.at("port"), "");
    EXPECT_EQ(record.at("outcome"), e.outcome);
    EXPECT_EQ(record.at("bios_sha256"), e.biosSha);
    EXPECT_EQ(record.at("database_sha256"), e.databaseSha);
    EXPECT_FALSE(record.at("bench").empty());
    EXPECT_EQ(record.at("program"), "ovgauge " + ovg::test::Carried().Title());
    EXPECT_TRUE(ParseRecordTime(record.at("date"))) << record.at("date");
  }
}

// A bench of two gauges on two ports, one of them without a serial number,
// a third whose port is unknown and a device of another kind on a fourth
// port. The port stands in every output and chooses gauges; a port that
// holds no gauge is refused with nothing sent.
constexpr const char* kPortBench =
    "--simulate=\"serial A; port 1-1.3\",\"no-serial; port 1-2\",\"serial C\",\"vid 0x1234; port 1-4\"";

TEST(SeveralGauges, PortsAreShownForEachGauge) {
  ProgramRun run = Ovgauge(std::string(kPortBench) + " list");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "A\t1-1.3\nSERIAL IS MISSING\t1-2\nC\n");

  run = Ovgauge(std::string(kPortBench) + " --json list");
  ASSERT_EQ(run.status, 0) << run.err;
  const Json listed = JsonReader(run.out).Parse();
  const Json& gauges = listed["gauges"];
  ASSERT_EQ(gauges.size(), 3u) << run.out;
  EXPECT_EQ(gauges[std::size_t{0}]["port"].str(), "1-1.3");
  EXPECT_EQ(gauges[std::size_t{1}]["port"].str(), "1-2");
  EXPECT_EQ(gauges[std::size_t{1}]["serial"].str(), "");
  EXPECT_TRUE(gauges[std::size_t{2}]["port"].null());

  run = Ovgauge(std::string(kPortBench) + " info --port 1-2");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.rfind("Gauge SERIAL IS MISSING (port 1-2)\n", 0), 0u) << run.out;

  // The live lines, the summary and the service record of an update.
  const auto log = TempDir() / "ports.csv";
  std::filesystem::remove(log);
  run = Ovgauge(std::string(kPortBench) + " update --every --no-clock --log \"" + log.string() + "\"");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(CountLines(run.out, "A (port 1-1.3): OK, BIOS " + CarriedBios()), 1) << run.out;
  EXPECT_EQ(CountLines(run.out, "SERIAL IS MISSING (port 1-2): Writing Bios"), 11) << run.out;
  EXPECT_NE(Squeezed(run.out).find("\nC v1.4/v0.9 " + CarriedPair() + " OK"), std::string::npos) << run.out;
  std::map<std::string, std::string> ports;  // serial: port, as recorded
  for (const auto& record : ReadLog(log).records) ports[record.at("serial")] = record.at("port");
  const std::map<std::string, std::string> expectedPorts{{"A", "1-1.3"}, {"SERIAL IS MISSING", "1-2"}, {"C", ""}};
  EXPECT_EQ(ports, expectedPorts) << ReadBytes(log);
}

TEST(SeveralGauges, PortsChooseTheGaugesToWorkOn) {
  struct Case {
    const char* args;
    int status;
    std::vector<std::pair<std::string, std::string>> results;  // the JSON results: port, message
    const char* inErr;  // nullptr: nothing to look for
  };
  const Case cases[] = {
      {"update --port 1-2", 0, {{"1-2", "OK"}}, nullptr},
      {"set --port 1-1.3 --port 1-2", 0, {{"1-1.3", "OK"}, {"1-2", "OK"}}, nullptr},
      // Named twice, by serial number and by port: one run.
      {"update --serial A --port 1-1.3", 0, {{"1-1.3", "OK"}}, nullptr},
      // No gauge there: an empty port, a port with another device, a serial
      // number given as a port, and the gauge whose port is unknown.
      {"update --port 1-9", 1, {{"", "no gauge is connected at port 1-9"}}, nullptr},
      {"update --port 1-4", 1, {{"", "no gauge is connected at port 1-4"}}, nullptr},
      {"update --port A", 1, {{"", "no gauge is connected at port A"}}, nullptr},
      {"set --port 1-2 --port 1-9", 1, {{"1-2", "OK"}, {"", "no gauge is connected at port 1-9"}}, nullptr},
      {"info --port 1-4", 1, {}, "ovgauge: no gauge is connected at port 1-4"},
      {"update", 2, {}, "choose one with --serial or --port:\n  A (port 1-1.3)\n  SERIAL IS MISSING (port 1-2)\n  C\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const ProgramRun run = Ovgauge(std::string(kPortBench) + " --trace --json " + c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    std::vector<std::pair<std::string, std::string>> results;
    for (const auto& line : Lines(run.out)) {
      const Json r = JsonReader(line).Parse();
      results.emplace_back(r["port"].null() ? "" : r["port"].str(), r["message"].str());
    }
    std::sort(results.begin(), results.end());
    auto expected = c.results;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(results, expected) << run.out;
    if (c.inErr) {
      EXPECT_NE(run.err.find(c.inErr), std::string::npos) << run.err;
    }
    // Only the gauges chosen were spoken to: one identification each.
    const auto ok = std::count_if(expected.begin(), expected.end(), [](const auto& r) { return r.second == "OK"; });
    EXPECT_EQ(CountLines(run.err, "trace ") > 0, ok > 0) << run.err;
  }
}

TEST(SeveralGauges, ImageFilesAreWrittenAndComparedInsteadOfTheCarriedOnes) {
  // The carried BIOS with another minor version: the gauges that hold the
  // carried one now need it.
  const auto& figures = ovg::test::Carried();
  auto bios = figures.bios;
  ASSERT_GT(bios.size(), 52u);
  bios[13] = static_cast<std::uint8_t>((figures.biosMinor + 1) % 10);
  const std::string fileBios = ovg::FormatVersion(bios[12], bios[13]);
  const std::string file = WriteFile("bios-other.bin", bios);
  // Versions in an eight-wide column, as info prints them.
  auto column = [](std::string text) { return text.append(text.size() < 8 ? 8 - text.size() : 0, ' '); };

  ProgramRun run = Ovgauge("--simulate=up-to-date info --bios \"" + file + "\"");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("Bios-Version: " + column(CarriedBios()) + " (file " + fileBios + ")"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Database:     " + column(CarriedDatabase()) + " (carried " + CarriedDatabase() + ")"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("An update writes: BIOS"), std::string::npos) << run.out;
  run = Ovgauge("--simulate=up-to-date --json info --bios \"" + file + "\"");
  ASSERT_EQ(run.status, 0) << run.err;
  // The file's signer first (not signed here), then the gauge.
  ASSERT_EQ(Lines(run.out).size(), 2u) << run.out;
  const Json info = JsonReader(Lines(run.out)[1]).Parse();
  EXPECT_EQ(info["carried"]["bios"].str(), fileBios);
  EXPECT_TRUE(info["image_files"]["bios"].boolean());
  EXPECT_FALSE(info["image_files"]["database"].boolean());
  EXPECT_EQ(info["update_writes"].size(), 1u);

  run = Ovgauge("--simulate=up-to-date,needs-update --json update --every --allow-unsigned --bios \"" + file + "\"");
  ASSERT_EQ(run.status, 0) << run.err;
  for (const auto& [serial, r] : ResultsBySerial(run.out)) {
    SCOPED_TRACE(serial);
    EXPECT_EQ(r["after"]["bios"].str(), fileBios);
    EXPECT_EQ(r["after"]["database"].str(), CarriedDatabase());
  }
}

// The image files' own tests hold the table of what a gauge cannot take;
// here each command refuses a bad file, of either option, before any gauge
// is touched, in one line that names the file.
TEST(SeveralGauges, ABadImageFileIsRefusedBeforeAnythingIsSent) {
  const auto& bios = ovg::test::Carried().bios;
  auto badEnd = bios;
  badEnd[48] ^= 0x10;
  char endAddress[64];
  std::snprintf(endAddress, sizeof endAddress, "not 0x4000 plus its size (0x%X)",
                static_cast<unsigned>(ovg::kBiosStartAddress + bios.size()));
  struct Case {
    const char* command;
    const char* option;
    std::string file;
    std::string reason;
  };
  const Case cases[] = {
      {"update --every", "--bios", WriteFile("end.bin", badEnd), endAddress},
      {"info --serial OVG-SIM-0001", "--database", WriteFile("empty.bin", {}), "is empty"},
      {"update --serial OVG-SIM-0001", "--bios", (TempDir() / "missing.bin").string(), "cannot be read: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.option + " " + c.file);
    const ProgramRun run =
        Ovgauge(std::string("--simulate=2 --trace ") + c.command + " " + c.option + " \"" + c.file + "\"");
    EXPECT_EQ(run.status, 2);
    const std::string image = std::string(c.option) == "--bios" ? "BIOS" : "database";
    EXPECT_EQ(run.err.rfind("ovgauge: " + image + " image " + c.file + " ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.reason), std::string::npos) << run.err;
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_EQ(CountLines(run.out, "trace "), 0) << "nothing may reach a gauge";
  }
}

#ifndef _WIN32
TEST(SeveralGauges, WatchUpdatesEachGaugeOnceAndEndsCleanlyOnSigint) {
  // Three gauges plugged 300 ms apart, Ctrl+C once all three have their
  // result: each is updated once although it stays plugged, and the summary
  // counts all three by how they ended.
  BackgroundProgram program("--simulate=needs-update,refuses-block,up-to-date --simulate-interval 300 --json watch");
  ASSERT_TRUE(program.AwaitOut([](const std::string& out) { return Lines(out).size() >= 3; }))
      << program.Stop(SIGKILL).err;
  const ProgramRun run = program.Stop(SIGINT);
  EXPECT_EQ(run.status, 1) << run.err;
  const auto results = ResultsBySerial(run.out);
  EXPECT_EQ(Lines(run.out).size(), 3u) << run.out;
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results.at("OVG-SIM-0001")["message"].str(), "OK");
  EXPECT_EQ(results.at("OVG-SIM-0002")["message"].str(), "Biosflash Program Error");
  EXPECT_EQ(results.at("OVG-SIM-0003")["written"].size(), 0u);
  EXPECT_NE(run.err.find("Watching for gauges"), std::string::npos);
  for (const char* serial : {"OVG-SIM-0001: OK", "OVG-SIM-0002: Biosflash Program Error (", "OVG-SIM-0003: OK"}) {
    EXPECT_EQ(CountLines(run.err, serial), 1) << run.err;
  }
  EXPECT_NE(run.err.find("\nRESULT       GAUGES\nupdated           1\nup_to_date        1\nfailed            1\n"),
            std::string::npos)
      << run.err;
}

TEST(SeveralGauges, WatchTakesUpOnlyTheGaugesOfItsAllowList) {
  // The allow-list names one gauge by its port (the one without a serial
  // number) and one by its serial number; the gauge left out is plugged in
  // first, so it has been met by the time the other two have their results.
  BackgroundProgram program(std::string(kPortBench) + " --simulate-interval 200 --json watch --only 1-2,C");
  ASSERT_TRUE(program.AwaitOut([](const std::string& out) { return Lines(out).size() >= 2; }))
      << program.Stop(SIGKILL).err;
  const ProgramRun run = program.Stop(SIGINT);
  EXPECT_EQ(run.status, 0) << run.err;
  const auto results = ResultsBySerial(run.out);
  ASSERT_EQ(Lines(run.out).size(), 2u) << run.out;
  EXPECT_EQ(results.at("SERIAL IS MISSING")["port"].str(), "1-2");
  EXPECT_EQ(results.at("C")["message"].str(), "OK");
  EXPECT_EQ(CountLines(run.err, "A (port 1-1.3): not on the --only list, left alone"), 1) << run.err;
  EXPECT_EQ(CountLines(run.err, "A (port 1-1.3): Writing"), 0) << run.err;
}

TEST(SeveralGauges, WatchWithoutGaugesEndsOnSigtermWithNothingDone) {
  // The watch says it is watching once its stop handlers are in place.
  BackgroundProgram program("--simulate --simulate-delay 60000 watch");
  ASSERT_TRUE(program.AwaitOut([](const std::string& out) { return out.find("Watching for gauges") != std::string::npos; }))
      << program.Stop(SIGKILL).err;
  const ProgramRun run = program.Stop(SIGTERM);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("No gauge was plugged in."), std::string::npos) << run.out;
}
#endif

}  // namespace
