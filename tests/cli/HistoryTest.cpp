// ovgauge history, run as a technician runs it, on real files: --log files
// under every header ever written, corrupt ones, and (where Debian's
// systemd-journal-remote is installed) journal files made from the export
// format a bench's journal would hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "cli/OvgaugeRun.h"
#include "record/ServiceRecord.h"
#include "record/TextFields.h"
#include "record/history/HistoryTime.h"
#include "record/history/JournalSeals.h"

namespace ovg::record {
namespace {

using test::Ovgauge;
using test::Quoted;
namespace fs = std::filesystem;

template <std::size_t N>
std::string Header(const std::array<std::string_view, N>& names) {
  return CsvLine({names.begin(), names.end()});
}

// A folder of its own per test, under the test program's.
fs::path Folder() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const fs::path folder = test::TempDir() / (std::string(info->test_suite_name()) + "." + info->name());
  fs::create_directories(folder);
  return folder;
}

std::vector<test::Json> JsonLines(const std::string& out) {
  std::vector<test::Json> objects;
  for (const auto& line : test::Lines(out)) {
    if (!line.empty()) objects.push_back(test::JsonReader(line).Parse());
  }
  return objects;
}

std::vector<std::string> Serials(const std::string& jsonOut) {
  std::vector<std::string> serials;
  for (const auto& object : JsonLines(jsonOut)) serials.push_back(object["serial"].str());
  return serials;
}

// One record under each header ever written, oldest first, in one file as a
// bench that was upgraded over the years leaves it: CR LF line ends.
std::string EveryHeaderFile() {
  using namespace record;
  const std::vector<std::string> lines{
      Header(kHeaderResults),
      "2026-03-01 14:02:11,update,OLD-1,v1.0,v1.4,v1.0,v1.5,v1.0,yes,20,OK",
      Header(kHeaderWritten),
      "2026-05-02 09:00:00,update,OLD-2,v1.0,v1.5,v1.0,v1.5,v1.0,yes,20,OK,",
      Header(kHeaderPort),
      "2026-07-03 10:30:00,update,OLD-3,v1.0,v1.4,v1.0,?,?,no,no,Biosflash Program Error,,1-1.3",
      Header(kHeaderCurrent),
      "2026-12-14T07:16:48+01:00,update,NEW-4,v1.0,v1.4,v1.0,v1.5,v1.1,yes,20,OK,bios database,1-2,updated," +
          std::string(64, 'a') + "," + std::string(64, 'b') + ",bench-7,1.4.0,0b5e7c9e-1f6a-4d2b-9c3e-5a7d8f9e0a1b," +
          std::string(64, 'f') + ",carried,",
  };
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

TEST(HistoryCsv, ReadsEveryHeaderEverWrittenAndShowsOldTimesAsWritten) {
  const fs::path log = Folder() / "records.csv";
  test::WriteBytes(log, EveryHeaderFile());
  const auto run = Ovgauge("history --json --log " + Quoted(log));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  const auto records = JsonLines(run.out);
  ASSERT_EQ(records.size(), 4u) << run.out;

  struct Expected {
    const char* time;
    const char* result;
    const char* message;
    bool port;
    std::size_t written;
  };
  // Older headers carry no kind: it is told from what they hold.
  const Expected expected[] = {
      {"2026-03-01 14:02:11", "updated", "OK", false, 0},
      {"2026-05-02 09:00:00", "up_to_date", "OK", false, 0},
      {"2026-07-03 10:30:00", "failed", "Biosflash Program Error", true, 0},
      {"2026-12-14T07:16:48+01:00", "updated", "OK", true, 2},
  };
  for (std::size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(i);
    const auto& r = records[i];
    EXPECT_EQ(r["time"].str(), expected[i].time);
    EXPECT_EQ(r["result"].str(), expected[i].result);
    EXPECT_EQ(r["message"].str(), expected[i].message);
    EXPECT_EQ(r["port"].null(), !expected[i].port);
    EXPECT_EQ(r["written"].size(), expected[i].written);
    EXPECT_EQ(r["command"].str(), "update");
  }
  // A version an older ovgauge wrote as "?" is unknown: null.
  EXPECT_TRUE(records[2]["after"]["bios"].null());
  EXPECT_TRUE(records[2]["after"]["database"].null());
  const auto& newest = records[3];
  EXPECT_EQ(newest["bench"].str(), "bench-7");
  EXPECT_EQ(newest["before"]["bios"].str(), "v1.4");
  EXPECT_EQ(newest["after"]["database"].str(), "v1.1");
  EXPECT_EQ(newest["bios_sha256"].str(), std::string(64, 'a'));
  EXPECT_EQ(newest["program"].str(), "1.4.0");
  EXPECT_EQ(newest["record_id"].str(), "0b5e7c9e-1f6a-4d2b-9c3e-5a7d8f9e0a1b");
  EXPECT_EQ(newest["bios_signer"].str(), std::string(64, 'f'));
  EXPECT_EQ(newest["database_signer"].str(), "carried");
  EXPECT_TRUE(newest["completes"].null());
  EXPECT_TRUE(records[0]["bench"].null());
  EXPECT_TRUE(records[0]["record_id"].null());
  EXPECT_TRUE(records[0]["database_sha256"].null());

  // The table: one row per record under the heads, the columns aligned.
  const auto table = Ovgauge("history --log " + Quoted(log));
  ASSERT_EQ(table.status, 0) << table.err;
  const auto rows = test::Lines(table.out);
  ASSERT_EQ(rows.size(), 5u) << table.out;
  EXPECT_EQ(rows[0].rfind("TIME", 0), 0u) << rows[0];
  const auto serialColumn = rows[0].find("SERIAL");
  for (const char* serial : {"OLD-1", "OLD-2", "OLD-3", "NEW-4"}) {
    EXPECT_EQ(test::CountLines(table.out, serial), 1) << serial;
  }
  EXPECT_EQ(rows[3].find("OLD-3"), serialColumn) << table.out;
  EXPECT_NE(rows[3].find("v1.4/v1.0 -> ?/?"), std::string::npos) << rows[3];
  EXPECT_NE(rows[3].find("Biosflash Program Error"), std::string::npos) << rows[3];
}

// Each bad line is named as FILE:LINE on standard error and skipped; every
// whole record around it is read, and the file is left as it was.
TEST(HistoryCsv, CorruptAndTruncatedLinesAreNamedAndTheRestIsRead) {
  const std::string good = "2026-12-14T07:16:48+01:00,set,S-{},v1.0,v1.5,v1.0,v1.5,v1.0,yes,20,OK,,1-2,set,,,b,1.4.0";
  int next = 0;
  auto record = [&] {
    std::string line = good;
    line.replace(line.find("{}"), 2, std::to_string(++next));
    return line;
  };
  struct Bad {
    std::string line;
    const char* why;
  };
  const std::vector<Bad> bads{
      {"2026-12-14T07:16:48+01:00,set,CUT,v1.0,v1.5", "5 fields where its header (line 2) has 18"},
      {good + ",extra", "19 fields where its header (line 2) has 18"},
      {"2026-12-14T07:16:48+01:00,set,A\"B,v1.0,v1.5,v1.0,v1.5,v1.0,yes,20,OK,,1-2,set,,,b,1.4.0",
       "a quote inside field 3"},
      {"2026-12-14T07:16:48+01:00,set,\"A\"B,v1.0,v1.5,v1.0,v1.5,v1.0,yes,20,OK,,1-2,set,,,b,1.4.0",
       "text after the closing quote of field 3"},
      {"yesterday,set,X,v1.0,v1.5,v1.0,v1.5,v1.0,yes,20,OK,,1-2,set,,,b,1.4.0", "'yesterday' is not a date"},
      // A quote that is never closed: the lines after it are still read.
      {"2026-12-14T07:16:48+01:00,set,\"OPEN,v1.0", "a quoted field is not closed"},
  };
  std::string text = record() + "\r\n" + Header(record::kHeaderBench) + "\r\n";
  const fs::path file = Folder() / "records.csv";
  const std::string name = file.string();
  std::vector<std::string> named{name + ":1: no header line above it"};
  std::size_t line = 2;
  for (const auto& bad : bads) {
    text += record() + "\r\n" + bad.line + "\r\n";
    line += 2;
    named.push_back(name + ":" + std::to_string(line) + ": " + bad.why);
  }
  // The last record, cut short by a power cut: no line end.
  text += record() + "\r\n" + good.substr(0, good.find(",v1.0"));
  named.push_back(name + ":" + std::to_string(line + 2) + ": 3 fields where its header (line 2) has 18");

  test::WriteBytes(file, text);
  const auto run = Ovgauge("history --json --log " + Quoted(file));
  EXPECT_EQ(run.status, 0) << run.err;
  std::vector<std::string> wanted;
  for (int i = 2; i <= next; ++i) wanted.push_back("S-" + std::to_string(i));
  EXPECT_EQ(Serials(run.out), wanted) << run.err;
  for (const auto& message : named) EXPECT_NE(run.err.find("ovgauge: " + message), std::string::npos) << message;
  EXPECT_EQ(test::Lines(run.err).size(), named.size()) << run.err;
  EXPECT_EQ(test::ReadBytes(file), text);
}

// A serial number and a message with commas, quotes and a line end survive
// the round trip --log file -> history --csv -> history --log.
TEST(HistoryCsv, QuotedFieldsRoundTripThroughTheCsvOutput) {
  const std::string serial = "A,\"B\" C";
  const std::string message = "Error, \"write\" failed\nat block 3";
  const std::vector<std::string> fields{"2026-12-14T07:16:48+01:00",
                                        "update",
                                        serial,
                                        "v1.0",
                                        "v1.4",
                                        "v1.0",
                                        "",
                                        "",
                                        "no",
                                        "no",
                                        message,
                                        "",
                                        "",
                                        "failed",
                                        "",
                                        "",
                                        "b",
                                        "1.4.0",
                                        "0b5e7c9e-1f6a-4d2b-9c3e-5a7d8f9e0a1b",
                                        "",
                                        "",
                                        ""};
  const fs::path folder = Folder();
  test::WriteBytes(folder / "in.csv", Header(record::kHeaderCurrent) + "\r\n" + CsvLine(fields) + "\r\n");
  // Read from the file it went to: CR LF line ends, as the --log files.
  const auto csv = Ovgauge("history --csv --log " + Quoted(folder / "in.csv") + " >" + Quoted(folder / "out.csv"));
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(test::ReadBytes(folder / "out.csv"), Header(record::kHeaderCurrent) + "\r\n" + CsvLine(fields) + "\r\n");
  const auto json = Ovgauge("history --json --log " + Quoted(folder / "out.csv"));
  ASSERT_EQ(json.status, 0) << json.err;
  const auto records = JsonLines(json.out);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["serial"].str(), serial);
  EXPECT_EQ(records[0]["message"].str(), message);
}

// The filters over one bench's file: a table of command lines and the
// serial numbers each shows. Times are compared as moments: an offset and
// local time older files wrote.
TEST(HistoryCsv, FiltersChooseTheRecords) {
  const std::string tail = ",v1.0,v1.4,v1.0,v1.5,v1.0,yes,20,OK,bios";
  const std::string fingerprint(64, 'e');
  const std::string text =
      Header(record::kHeaderPort) + "\r\n" + "2026-03-01 14:02:11,update,A" + tail + ",1-1\r\n" +
      Header(record::kHeaderBench) + "\r\n" + "2026-12-14T07:16:48+01:00,update,B" + tail +
      ",1-2,updated,,,north,1.4.0\r\n" + "2026-12-14T08:00:00+01:00,update,A" + tail +
      ",1-2,updated,,,south,1.4.0\r\n" + "2026-12-15T00:30:00Z,update,C" + tail + ",,updated,,,south,1.4.0\r\n" +
      Header(record::kHeaderCurrent) + "\r\n" +
      // D failed half-way with a signed image, E was only identified, F got
      // database v1.6 from a file without signature.
      "2026-12-15T09:00:00Z,update,D,v1.0,v1.4,v1.0,,,no,no,Biosflash Program Error,,1-3,failed,,,south,1.5.0,,"
      + fingerprint + ",,\r\n" +
      "2026-12-15T09:10:00Z,info,E,v1.0,v1.5,v1.0,v1.5,v1.0,no,no,OK,,1-3,identified,,,south,1.5.0,,,,\r\n" +
      "2026-12-15T09:20:00Z,update,F,v1.0,v1.5,v1.0,v1.5,V1.6,yes,20,OK,database,1-3,updated,,,north,1.5.0,,,"
      "unsigned,\r\n";
  const fs::path folder = Folder();
  test::WriteBytes(folder / "bench.csv", text);
  struct Case {
    std::string filter;
    std::vector<std::string> serials;
  };
  const Case cases[] = {
      {"", {"A", "B", "A", "C", "D", "E", "F"}},
      {"--serial A", {"A", "A"}},
      {"--serial A --serial C", {"A", "A", "C"}},
      {"--port 1-2", {"B", "A"}},
      {"--serial C --port 1-1", {"A", "C"}},
      {"--bench south", {"A", "C", "D", "E"}},
      {"--bench south --serial A", {"A"}},
      {"--since 2026-12-13 --until 2026-12-15T08:00:00Z", {"B", "A", "C"}},
      {"--since 2026-12-14T06:16:48Z --until 2026-12-14T06:16:48Z", {"B"}},
      {"--since \"2026-03-01 14:02\" --until \"2026-03-01 14:03\"", {"A"}},
      {"--until 2026-12-14T07:00:00+00:00", {"A", "B", "A"}},
      {"--serial NONE", {}},
      // Outcomes (older headers' told from what they hold), commands.
      {"--result failed", {"D"}},
      {"--result failed,identified", {"D", "E"}},
      {"--result refused", {}},
      {"--command info", {"E"}},
      {"--command update --bench north", {"B", "F"}},
      // The version a gauge was left with, BIOS or database, with or
      // without its v, in any case.
      {"--firmware v1.6", {"F"}},
      {"--firmware 1.5 --since 2026-12-15T01:00:00Z", {"E", "F"}},
      {"--firmware v1.4", {}},
      // Either image's signer.
      {"--signer " + fingerprint, {"D"}},
      {"--signer " + std::string(64, 'E'), {"D"}},
      {"--signer unsigned", {"F"}},
      {"--signer carried", {}},
      // The last N of those chosen; more than there are: all of them.
      {"-n 2", {"E", "F"}},
      {"--bench south -n 1", {"E"}},
      {"--lines 100 --serial A", {"A", "A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.filter);
    const auto run = Ovgauge("history --json --log " + Quoted(folder / "bench.csv") + " " + c.filter);
    // As grep: 0 found, 1 nothing matched.
    EXPECT_EQ(run.status, c.serials.empty() ? 1 : 0) << run.err;
    EXPECT_EQ(Serials(run.out), c.serials);
    EXPECT_EQ(run.err, c.serials.empty() ? "ovgauge: no records found\n" : "");
  }
  // A usage error is one line and where the usage is.
  const auto wrong = Ovgauge("history --log " + Quoted(folder / "bench.csv") + " --result nope");
  EXPECT_EQ(wrong.status, 2);
  EXPECT_EQ(wrong.out, "");
  EXPECT_EQ(test::Lines(wrong.err).size(), 2u) << wrong.err;
  EXPECT_EQ(wrong.err.rfind("ovgauge: --result: 'nope' is not an outcome (updated, ", 0), 0u) << wrong.err;
}

// A record under the current header: date, serial, bench, outcome and id;
// the rest as an update writes it.
std::string CurrentRecord(const std::string& date, const std::string& serial, const std::string& bench,
                          const std::string& outcome = "updated", const std::string& id = "") {
  return CsvLine({date, "update", serial, "v1.0", "v1.4", "v1.0", "v1.5", "v1.0", "yes", "20",
                  outcome == "failed" ? "Biosflash Program Error" : "OK", "bios", "1-1", outcome, "", "", bench,
                  "1.5.0", id, "carried", "", ""}) +
         "\r\n";
}

// Several files: their records oldest first, whatever file holds them, and
// a record in two of them (the same record_id) once. Records without an id
// (older files) cannot be told apart: each is shown.
TEST(HistoryCsv, SeveralFilesGiveEachRecordOnceOldestFirst) {
  const fs::path folder = Folder();
  const std::string header = Header(record::kHeaderCurrent) + "\r\n";
  const std::string shared = "0b7c1f3e-2d4a-4e5b-9c6d-7e8f9a0b1c2d";
  test::WriteBytes(folder / "north.csv", header + CurrentRecord("2026-12-14T08:00:00+01:00", "N-2", "north", "updated", shared) +
                                             CurrentRecord("2026-12-14T09:00:00Z", "N-4", "north"));
  // The same record as copied onto another bench's file, and two of its own;
  // its clock is an hour east.
  test::WriteBytes(folder / "south.csv",
                   header + CurrentRecord("2026-12-14T07:30:00+01:00", "S-1", "south", "failed", "c0ffee00-0000-4000-8000-000000000001") +
                       CurrentRecord("2026-12-14T08:00:00+01:00", "N-2", "north", "updated", shared) +
                       CurrentRecord("2026-12-14T09:30:00+01:00", "S-3", "south") +
                       CurrentRecord("2026-12-14T09:00:00Z", "N-4", "north"));
  const auto run = Ovgauge("history --json --log " + Quoted(folder / "north.csv") + " --log " + Quoted(folder / "south.csv"));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(Serials(run.out), (std::vector<std::string>{"S-1", "N-2", "S-3", "N-4", "N-4"}));
  // The same the other way round; the last N are taken after the copies.
  const auto last = Ovgauge("history --json -n 4 --log " + Quoted(folder / "south.csv") + " --log " +
                            Quoted(folder / "north.csv"));
  EXPECT_EQ(Serials(last.out), (std::vector<std::string>{"N-2", "S-3", "N-4", "N-4"}));
}

// --summary: the records counted per result, per bench and per day (the
// bench's own date), in the three formats.
TEST(HistoryCsv, SummaryCountsPerResultBenchAndDay) {
  const fs::path folder = Folder();
  test::WriteBytes(folder / "bench.csv", Header(record::kHeaderCurrent) + "\r\n" +
                                             CurrentRecord("2026-12-14T23:30:00+01:00", "A", "north") +
                                             CurrentRecord("2026-12-15T00:10:00+01:00", "B", "north", "failed") +
                                             CurrentRecord("2026-12-15T08:00:00+01:00", "C", "Prüfstand-Süd") +
                                             CurrentRecord("2026-12-15T09:00:00+01:00", "D", "Prüfstand-Süd", "refused"));
  const std::string log = " --log " + Quoted(folder / "bench.csv");
  const auto json = Ovgauge("history --summary --json" + log);
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out,
            "{\"records\": 4, \"results\": {\"failed\": 1, \"refused\": 1, \"updated\": 2}, \"benches\": "
            "{\"Prüfstand-Süd\": 2, \"north\": 2}, \"days\": {\"2026-12-14\": 1, \"2026-12-15\": 3}}\n");
  const auto csv = Ovgauge("history --summary --csv --result updated,failed" + log + " >" + Quoted(folder / "summary.csv"));
  ASSERT_EQ(csv.status, 0) << csv.err;
  EXPECT_EQ(test::ReadBytes(folder / "summary.csv"),
            "group,value,records\r\nall,,3\r\nresult,failed,1\r\nresult,updated,2\r\nbench,Prüfstand-Süd,1\r\n"
            "bench,north,2\r\nday,2026-12-14,1\r\nday,2026-12-15,2\r\n");
  const auto table = Ovgauge("history --summary" + log);
  ASSERT_EQ(table.status, 0) << table.err;
  EXPECT_EQ(table.out.rfind("RECORDS  4\n", 0), 0u) << table.out;
  const auto rows = test::Lines(table.out);
  EXPECT_NE(std::find(rows.begin(), rows.end(), "2026-12-15        3"), rows.end()) << table.out;
  EXPECT_NE(std::find(rows.begin(), rows.end(), "Prüfstand-Süd        2"), rows.end()) << table.out;
  // Nothing chosen: nothing counted, as nothing found.
  const auto none = Ovgauge("history --summary --serial NONE" + log);
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out, "");
}

// The table's columns line up by the width the text takes on a terminal,
// not by its bytes: a bench "Prüfstand-Süd" and one in CJK characters.
TEST(HistoryCsv, TableColumnsLineUpByDisplayWidth) {
  const fs::path folder = Folder();
  test::WriteBytes(folder / "bench.csv", Header(record::kHeaderCurrent) + "\r\n" +
                                             CurrentRecord("2026-12-14T08:00:00+01:00", "A", "north") +
                                             CurrentRecord("2026-12-14T09:00:00+01:00", "B", "Prüfstand-Süd") +
                                             CurrentRecord("2026-12-14T10:00:00+01:00", "C", "東京"));
  const auto run = Ovgauge("history --log " + Quoted(folder / "bench.csv"));
  ASSERT_EQ(run.status, 0) << run.err;
  // Columns on screen: a character one, these CJK ones two.
  const auto columns = [](const std::string& text) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      const auto byte = static_cast<unsigned char>(text[i]);
      if ((byte & 0xC0) == 0x80) continue;
      n += byte >= 0xE3 && byte <= 0xE9 ? 2 : 1;
    }
    return n;
  };
  const auto rows = test::Lines(run.out);
  ASSERT_EQ(rows.size(), 4u) << run.out;
  const std::size_t serialColumn = columns(rows[0].substr(0, rows[0].find("SERIAL")));
  for (const auto& [row, serial] : {std::pair{1, "A "}, std::pair{2, "B "}, std::pair{3, "C "}}) {
    SCOPED_TRACE(rows[row]);
    EXPECT_EQ(columns(rows[row].substr(0, rows[row].find(std::string("  ") + serial) + 2)), serialColumn);
  }
}

// What is no log of records is said so once, and the exit status tells a
// script; the records of the other files are shown all the same.
TEST(HistoryCsv, FilesThatAreNoRecordLogAreSaidOnce) {
  const fs::path folder = Folder();
  test::WriteBytes(folder / "ok.csv", EveryHeaderFile());
  std::string binary = "LPKSHHRH";
  for (int i = 0; i < 4000; ++i) binary += static_cast<char>((i * 37) % 256);
  test::WriteBytes(folder / "system.journal", binary);
  std::string semicolons;
  for (const auto name : record::kHeaderCurrent) semicolons += std::string(semicolons.empty() ? "" : ";") + std::string(name);
  semicolons += "\r\n";
  for (int i = 0; i < 30; ++i) semicolons += "2026-12-14T07:16:48+01:00;update;S-" + std::to_string(i) + ";v1.0\r\n";
  test::WriteBytes(folder / "excel.csv", semicolons);
  test::WriteBytes(folder / "empty.csv", "");
  for (const char* file : {"system.journal", "excel.csv"}) {
    SCOPED_TRACE(file);
    const auto run = Ovgauge("history --json --log " + Quoted(folder / file) + " --log " + Quoted(folder / "ok.csv"));
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(JsonLines(run.out).size(), 4u);
    EXPECT_EQ(run.err, "ovgauge: " + (folder / file).string() +
                           " is no log of ovgauge's records: it has no header line of them (a --log file begins with "
                           "\"date,command,...\")\n");
  }
  // An empty file holds no records, but is no other kind of file.
  const auto empty = Ovgauge("history --log " + Quoted(folder / "empty.csv"));
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "ovgauge: no records found\n");
}

// A later ovgauge adds columns at the end: read under the known ones. A
// header that changes the known columns is not guessed at: its records are
// counted and skipped, once.
TEST(HistoryCsv, NewerHeadersAreReadWhereTheyOnlyAddColumns) {
  const std::string record = "2026-12-14T07:16:48+01:00,set,{},v1.0,v1.5,v1.0,v1.5,v1.0,yes,20,OK,,1-2,set,,,b,1.4.0";
  auto with = [&](const char* serial) {
    return record.substr(0, record.find("{}")) + serial + record.substr(record.find("{}") + 2);
  };
  const std::string text =
      Header(record::kHeaderCurrent) + ",operator\r\n" + with("LATER") + ",,,,,anna\r\n" +
      "date,who,serial\r\n2026-12-14T08:00:00+01:00,x,SKIPPED-1\r\n2026-12-14T08:00:01+01:00,x,SKIPPED-2\r\n" +
      Header(record::kHeaderBench) + "\r\n" + with("NOW") + "\r\n";
  const fs::path file = Folder() / "newer.csv";
  test::WriteBytes(file, text);
  const auto run = Ovgauge("history --json --log " + Quoted(file));
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Serials(run.out), (std::vector<std::string>{"LATER", "NOW"}));
  EXPECT_EQ(run.err, "ovgauge: " + file.string() +
                         ": 2 records under a header this ovgauge does not know (line 3) skipped; a newer ovgauge "
                         "reads them\n");
}

TEST(HistoryCsv, SourcesThatCannotBeReadAreNamedAndTheOthersRead) {
  const fs::path folder = Folder();
  test::WriteBytes(folder / "ok.csv", EveryHeaderFile());
  const auto run = Ovgauge("history --json --log " + Quoted(folder / "missing.csv") + " --log " +
                           Quoted(folder / "ok.csv") + " --log " + Quoted(folder));
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(JsonLines(run.out).size(), 4u);
  EXPECT_NE(run.err.find("ovgauge: cannot read " + (folder / "missing.csv").string() + ": "), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("ovgauge: cannot read " + folder.string() + ": "), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(folder / "missing.csv"));
}

TEST(HistoryTime, WhatAUserTypesIsAMomentOrRefused) {
  // 2026-12-14T06:16:48Z.
  const std::int64_t moment = 1797229008;
  struct Case {
    const char* text;
    std::optional<std::int64_t> seconds;
  };
  const Case cases[] = {
      {"2026-12-14T07:16:48+01:00", moment},
      {"2026-12-14T07:16:48+0100", moment},
      {"2026-12-14 06:16:48Z", moment},
      {"2026-12-14T06:16:48.250Z", moment},
      {"2026-12-14T01:16:48-05:00", moment},
      {"2026-12-14T06:16Z", moment - 48},
      {"now", 12345},
      {"2026-02-30", std::nullopt},
      {"2026-12-14T24:00Z", std::nullopt},
      {"2026-12-14T07:16:48+01", std::nullopt},
      {"14.12.2026", std::nullopt},
      {"", std::nullopt},
      // Relative to now, as journalctl takes them.
      {"-2h", 12345 - 7200},
      {"+1d", 12345 + 86400},
      {"-1h 30min", 12345 - 5400},
      {"-1h30min", 12345 - 5400},
      {"3 days ago", 12345 - 3 * 86400},
      {"-2w", 12345 - 14 * 86400},
      {"-90s", 12345 - 90},
      {"2h", std::nullopt},
      {"-2", std::nullopt},
      {"-h", std::nullopt},
      {"-2 fortnights", std::nullopt},
      {"-2h ago", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(history::UserMoment(c.text, 12345), c.seconds) << c.text;
  }
  // Local times: read in this machine's zone, as the bench that wrote them.
  const auto day = history::UserMoment("2026-12-14", moment);
  ASSERT_TRUE(day);
  EXPECT_EQ(history::UserMoment("2026-12-14 00:00", 0), day);
  EXPECT_EQ(history::UserMoment("2026-12-14 00:00:00", 0), day);
  const std::string localDay = history::LocalIsoTime(moment).substr(0, 10);
  const auto today = history::UserMoment("today", moment);
  EXPECT_EQ(today, history::UserMoment(localDay, 0));
  EXPECT_EQ(history::UserMoment("yesterday", moment), history::UserMoment("yesterday", *today));
  EXPECT_LT(*history::UserMoment("yesterday", moment), *today);
  EXPECT_GT(*history::UserMoment("tomorrow", moment), moment);
  EXPECT_EQ(history::UserMoment("tomorrow", moment), history::UserMoment(localDay, 0).value() + 86400);
  EXPECT_EQ(history::RecordMoment(history::LocalIsoTime(moment)), moment);
  // A record's date has seconds; a date alone is not one.
  EXPECT_FALSE(history::RecordMoment("2026-12-14"));
}

// A verification key is the line journalctl --setup-keys prints, and
// nothing near it.
TEST(HistoryVerify, AKeyHasTheFormSetupKeysPrints) {
  struct Case {
    const char* text;
    bool key;
  };
  const Case cases[] = {
      {"1a2b3c-4d5e6f-7a8b9c-0d1e2f/1c9a2b4-35a4e900", true},
      {"1A2B3C-4D5E6F-7A8B9C-0D1E2F/1C9A2B4-35A4E900", true},
      {"1a2b3c-4d5e6f-7a8b9c/1c9a2b4-35a4e900", false},           // a group short
      {"1a2b3c-4d5e6f-7a8b9c-0d1e2f-00aa11/1c9a2b4-35a4e900", false},  // one too many
      {"1a2b3c-4d5e6f-7a8b9c-0d1e2/1c9a2b4-35a4e900", false},     // a digit short
      {"1a2b3c-4d5e6f-7a8b9c-0d1e2f/1c9a2b4", false},             // no interval
      {"1a2b3c-4d5e6f-7a8b9c-0d1e2f/1c9a2b4-0", false},           // an interval of 0
      {"1a2b3c-4d5e6f-7a8b9c-0d1e2g/1c9a2b4-35a4e900", false},    // not hex
      {"1a2b3c-4d5e6f-7a8b9c-0d1e2f/1c9a2b4-35a4e900 ", false},   // text after it
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(history::IsVerificationKey(c.text), c.key) << c.text;
}

// What --verify-key cannot work with: one line (and the usage hint for the
// command line's own errors), exit status 2, nothing checked nor listed.
TEST(HistoryVerify, BadRequestsAreRefusedBeforeAnythingIsChecked) {
  const fs::path folder = Folder();
  const std::string key = "1a2b3c-4d5e6f-7a8b9c-0d1e2f/1c9a2b4-35a4e900";
  test::WriteBytes(folder / "not-a-key", "1a2b3c-4d5e6f/1c9a2b4-35a4e900\n");
  test::WriteBytes(folder / "key", key + "\n");
  test::WriteBytes(folder / "x.journal", "not a journal\n");
  fs::create_directories(folder / "keys");
  const std::string file = " --file " + Quoted(folder / "x.journal");
  struct Case {
    std::string args;
    std::string message;
    std::string launcher = {};
  };
#ifdef _WIN32
  const Case cases[] = {
      {"--verify-key " + Quoted(folder / "key") + file,
       "ovgauge: --verify-key is not available on this system: it checks the seals of systemd's journal files with "
       "journalctl\n"},
  };
#else
  const std::string form = "(the line journalctl --setup-keys printed, like 1a2b3c-4d5e6f-7a8b9c-0d1e2f/1c9a2b4-35a4e900)";
  const std::string hint = "Try 'ovgauge --help' for the commands and their options.\n";
  const Case cases[] = {
      {"--verify-key", "ovgauge: --verify-key needs a key file or a key\n" + hint},
      {"--verify-key 1a2b3c-4d5e6f/1c9a2b4-35a4e900" + file,
       "ovgauge: --verify-key: '1a2b3c-4d5e6f/1c9a2b4-35a4e900' is neither a verification key nor a file that holds "
       "one " + form + "\n"},
      {"--verify-key " + Quoted(folder / "not-a-key") + file,
       "ovgauge: --verify-key: " + (folder / "not-a-key").string() +
           " holds no verification key: it should hold the line journalctl --setup-keys printed, like "
           "1a2b3c-4d5e6f-7a8b9c-0d1e2f/1c9a2b4-35a4e900\n"},
      {"--verify-key " + Quoted(folder / "keys") + file,
       "ovgauge: --verify-key: cannot read the key file " + (folder / "keys").string() + ": it is a directory\n"},
      {"--verify-key " + Quoted(folder / "key") + " --log " + Quoted(folder / "records.csv"),
       "ovgauge: --verify-key and --log exclude each other (a CSV file carries no seals)\n" + hint},
      {"--verify-key " + Quoted(folder / "key") + file,
       "ovgauge: --verify-key needs journalctl, which is not on PATH (Debian's package systemd); nothing was "
       "checked\n",
       "env PATH=" + Quoted(folder / "keys") + " "},
  };
#endif
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto run = Ovgauge("history " + c.args, c.launcher);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, c.message);
  }
  EXPECT_FALSE(fs::exists(folder / "records.csv"));
}

#ifdef _WIN32
TEST(HistoryJournal, WindowsAsksForTheCsvFile) {
  for (const char* args : {"history", "history --directory C:\\logs", "history --file a.journal"}) {
    SCOPED_TRACE(args);
    const auto run = Ovgauge(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_NE(run.err.find("systemd journal, which Windows does not keep; give the records' CSV file with --log FILE"),
              std::string::npos)
        << run.err;
  }
}
#else
constexpr const char* kJournalRemote = "/lib/systemd/systemd-journal-remote";

// A journal entry as journald would store it for a bench: its own fields and
// the record's.
using Entry = std::map<std::string, std::string>;

Entry Record(const std::string& host, const std::string& serial, std::int64_t seconds,
             const std::string& format = "1") {
  return {{"__REALTIME_TIMESTAMP", std::to_string(seconds * 1000000)},
          {"_HOSTNAME", host},
          {"MESSAGE", serial + ": OK"},
          {"OVGAUGE_RECORD_FORMAT", format},
          {"OVGAUGE_SERIAL", serial},
          {"OVGAUGE_PORT", "1-1"},
          {"OVGAUGE_COMMAND", "update"},
          {"OVGAUGE_RESULT", "updated"},
          {"OVGAUGE_MESSAGE", "OK"},
          {"OVGAUGE_BOOTLOADER", "v1.0"},
          {"OVGAUGE_BIOS_BEFORE", "v1.4"},
          {"OVGAUGE_DATABASE_BEFORE", "v1.0"},
          {"OVGAUGE_BIOS_AFTER", "v1.5"},
          {"OVGAUGE_DATABASE_AFTER", "v1.0"},
          {"OVGAUGE_WRITTEN", "bios"},
          {"OVGAUGE_BIOS_SHA256", std::string(64, 'c')},
          {"OVGAUGE_VERSION", "1.4.0"}};
}

// Writes the entries as a journal file through systemd-journal-remote, as a
// collector receives them.
// Each bench has booted once: its own boot ID, so the journal orders the
// benches' entries by their time.
void MakeJournal(const fs::path& file, char bench, const std::vector<Entry>& entries) {
  std::string text;
  int monotonic = 0;
  for (const auto& entry : entries) {
    text += "__MONOTONIC_TIMESTAMP=" + std::to_string(++monotonic) + "\n_BOOT_ID=" + std::string(32, bench) + "\n";
    for (const auto& [name, value] : entry) text += name + "=" + value + "\n";
    text += "\n";
  }
  const fs::path exported = file.string() + ".export";
  test::WriteBytes(exported, text);
  const std::string command =
      std::string(kJournalRemote) + " --output=" + Quoted(file) + " - <" + Quoted(exported) + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

class HistoryJournal : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!fs::exists(kJournalRemote)) {
      GTEST_SKIP() << "systemd-journal-remote (Debian package systemd-journal-remote) is not installed: the journal "
                      "files cannot be made";
    }
  }
};

TEST_F(HistoryJournal, ACollectorsFilesListEveryBenchsGaugesWithTheirBench) {
  const std::int64_t t = 1797229008;  // 2026-12-14T06:16:48Z
  Entry other{{"__REALTIME_TIMESTAMP", std::to_string((t + 1) * 1000000)},
              {"_HOSTNAME", "north"},
              {"MESSAGE", "not ovgauge's"},
              {"OVGAUGE_SERIAL_NOT", "X"}};
  Entry newer = Record("south", "FUTURE", t + 5, "2");
  const fs::path folder = Folder();
  fs::create_directories(folder / "remote");
  MakeJournal(folder / "remote" / "remote-north.journal", 'a',
              {Record("north", "A", t), other, Record("north", "B", t + 60), Record("north", "A", t + 86400)});
  MakeJournal(folder / "remote" / "remote-south.journal", 'b', {Record("south", "C", t + 30), newer});

  struct Case {
    std::string args;
    std::vector<std::string> serials;
  };
  const std::string directory = "--directory " + Quoted(folder / "remote");
  const std::string files = "--file " + Quoted(folder / "remote" / "remote-north.journal") + " --file " +
                            Quoted(folder / "remote" / "remote-south.journal");
  const Case cases[] = {
      {directory, {"A", "C", "B", "A"}},
      {files, {"A", "C", "B", "A"}},
      {directory + " --serial A", {"A", "A"}},
      {directory + " --bench south", {"C"}},
      {directory + " --serial A --bench south", {}},
      {directory + " --since 2026-12-14T06:17:00Z", {"C", "B", "A"}},
      {directory + " --since 2026-12-14T06:17:00Z --until 2026-12-14T06:17:30Z", {"C"}},
      {directory + " --port 1-1 --serial B", {"A", "C", "B", "A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto run = Ovgauge("history --json " + c.args);
    EXPECT_EQ(run.status, c.serials.empty() ? 1 : 0) << run.err;
    EXPECT_EQ(Serials(run.out), c.serials);
  }
  // The journal's own fields fill what the CSV record keeps beside.
  const auto run = Ovgauge("history --json " + directory + " --bench south");
  const auto records = JsonLines(run.out);
  ASSERT_EQ(records.size(), 1u) << run.out;
  EXPECT_EQ(records[0]["bench"].str(), "south");
  EXPECT_EQ(records[0]["result"].str(), "updated");
  EXPECT_EQ(records[0]["written"][0].str(), "bios");
  EXPECT_EQ(records[0]["bios_sha256"].str(), std::string(64, 'c'));
  EXPECT_EQ(history::RecordMoment(records[0]["time"].str()), t + 30) << records[0]["time"].str();
  // The newer record is counted once, not misread.
  EXPECT_EQ(test::CountLines(run.err, "1 record of a newer format (OVGAUGE_RECORD_FORMAT=2) skipped"), 1) << run.err;
  EXPECT_EQ(test::Lines(run.err).size(), 1u) << run.err;
}

// A record delivered twice (an upload sent again) stands twice in the
// collector's files, and a bench's --log file read beside them holds it
// once more: history lists it once, the sources' records oldest first.
TEST_F(HistoryJournal, ARecordDeliveredTwiceOrKeptInACsvFileIsListedOnce) {
  const std::int64_t t = 1797229008;  // 2026-12-14T06:16:48Z
  const std::string id = "5a1d3c2b-9e8f-4a7b-8c6d-5e4f3a2b1c0d";
  Entry first = Record("north", "TWICE", t + 10);
  first["OVGAUGE_RECORD_ID"] = id;
  Entry other = Record("north", "ONCE", t + 20);
  other["OVGAUGE_RECORD_ID"] = "00000000-0000-4000-8000-000000000002";
  const fs::path folder = Folder();
  fs::create_directories(folder / "remote");
  MakeJournal(folder / "remote" / "remote-north.journal", 'a', {first, other});
  // The upload sent again after the collector lost its place.
  MakeJournal(folder / "remote" / "remote-north@again.journal", 'a', {first});
  test::WriteBytes(folder / "north.csv",
                   Header(record::kHeaderCurrent) + "\r\n" +
                       CsvLine({"2026-12-14T07:16:58+01:00", "update", "TWICE", "v1.0", "v1.4", "v1.0", "v1.5", "v1.0",
                                "yes", "20", "OK", "bios", "1-1", "updated", "", "", "north", "1.4.0", id, "", "", ""}) +
                       "\r\n" +
                       CsvLine({"2026-12-14T06:16:00Z", "info", "EARLIER", "v1.0", "v1.4", "v1.0", "v1.4", "v1.0", "no",
                                "no", "OK", "", "1-1", "identified", "", "", "north", "1.4.0", "", "", "", ""}) +
                       "\r\n");
  const auto collector = Ovgauge("history --json --directory " + Quoted(folder / "remote"));
  EXPECT_EQ(collector.status, 0) << collector.err;
  EXPECT_EQ(Serials(collector.out), (std::vector<std::string>{"TWICE", "ONCE"}));
  const auto both = Ovgauge("history --json --directory " + Quoted(folder / "remote") + " --log " +
                            Quoted(folder / "north.csv"));
  EXPECT_EQ(both.status, 0) << both.err;
  EXPECT_EQ(Serials(both.out), (std::vector<std::string>{"EARLIER", "TWICE", "ONCE"}));
  const auto records = JsonLines(both.out);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[1]["record_id"].str(), id);
}

// A collector's file this user may not read is named, once, and the exit
// status says the history is not whole; the other files' records are shown.
TEST_F(HistoryJournal, FilesThisUserMayNotReadAreNamed) {
  const std::int64_t t = 1797229008;
  const fs::path folder = Folder();
  fs::create_directories(folder / "remote");
  MakeJournal(folder / "remote" / "remote-north.journal", 'a', {Record("north", "A", t)});
  MakeJournal(folder / "remote" / "remote-south.journal", 'b', {Record("south", "B", t + 1)});
  // (systemd-journal-remote makes its files readable by their group only.)
  fs::permissions(folder / "remote" / "remote-north.journal",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
  fs::permissions(folder / "remote" / "remote-south.journal", fs::perms::owner_read | fs::perms::owner_write);
  // root reads every file: the program runs as nobody then.
  const std::string as = geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  if (!as.empty() && std::system("setpriv --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv to run as nobody";
  const auto run = Ovgauge("history --json --directory " + Quoted(folder / "remote"), as);
  EXPECT_EQ(run.status, 2) << run.err;
  EXPECT_EQ(Serials(run.out), (std::vector<std::string>{"A"}));
  EXPECT_EQ(run.err, "ovgauge: cannot read the journal file " + (folder / "remote" / "remote-south.journal").string() +
                         ": this user may not read it (members of the group systemd-journal or adm read the system's "
                         "journal); its records are not shown\n");
}

TEST_F(HistoryJournal, EmptyAndMissingSourcesAreToldApart) {
  const fs::path folder = Folder();
  fs::create_directories(folder / "empty");
  MakeJournal(folder / "good.journal", 'a', {Record("north", "A", 1797229008)});
  test::WriteBytes(folder / "records.csv", Header(record::kHeaderCurrent) + "\r\n");
  struct Case {
    std::string args;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"--directory " + Quoted(folder / "empty"), 1,
       "ovgauge: no journal files in " + (folder / "empty").string() + "\novgauge: no records found\n"},
      {"--directory " + Quoted(folder / "nowhere"), 2,
       "ovgauge: " + (folder / "nowhere").string() + ": no such directory\n"},
      {"--file " + Quoted(folder / "none.journal"), 2,
       "ovgauge: " + (folder / "none.journal").string() + ": no such file\n"},
      // A --log file given as a journal file: said in plain words.
      {"--file " + Quoted(folder / "good.journal") + " --file " + Quoted(folder / "records.csv"), 2,
       "ovgauge: cannot open " + (folder / "records.csv").string() +
           " as a journal file: it is no journal file, or a damaged one\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto run = Ovgauge("history " + c.args);
    EXPECT_EQ(run.status, c.status);
    EXPECT_EQ(run.out, "");
    // The system's reason ends the last message.
    EXPECT_EQ(run.err.substr(0, c.message.size()), c.message);
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'),
              std::count(c.message.begin(), c.message.end(), '\n') + (c.message.back() == '\n' ? 0 : 1))
        << run.err;
  }
  EXPECT_FALSE(fs::exists(folder / "nowhere"));
  EXPECT_TRUE(fs::is_empty(folder / "empty"));
}

// --verify-key's verdict on each file, with the real journalctl: a file
// without seals, a copy with a byte of a record changed, one cut short in a
// record, a file that is no journal, one that is not there. Each is named
// once with why, its records are not shown, and the files are left as they
// were. (A sealed file needs journald's sealing key: the systemd guest's
// benches scenario shows the files that verify.)
TEST_F(HistoryJournal, EachFileThatDoesNotVerifyIsNamedAndItsRecordsLeftOut) {
  if (std::system("journalctl --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no journalctl";
  const std::int64_t t = 1797229008;
  const fs::path folder = Folder();
  fs::create_directories(folder / "bench");
  const fs::path plain = folder / "bench" / "plain.journal";
  MakeJournal(plain, 'a', {Record("north", "A-0001", t), Record("north", "A-0002", t + 60)});
  const std::string bytes = test::ReadBytes(plain);
  std::string changed = bytes;
  const auto at = changed.find("OVGAUGE_SERIAL=A-0002");
  ASSERT_NE(at, std::string::npos);
  changed[at + 20] = '3';
  test::WriteBytes(folder / "bench" / "changed.journal", changed);
  test::WriteBytes(folder / "bench" / "cut.journal", bytes.substr(0, at + 8));
  test::WriteBytes(folder / "bench" / "none.journal", "2026-12-14T07:16:48+01:00,update,A-0001\r\n");
  test::WriteBytes(folder / "key", "1a2b3c-4d5e6f-7a8b9c-0d1e2f/1c9a2b4-35a4e900\n");
  const auto name = [&](const char* file) { return (folder / "bench" / file).string(); };
  const std::string shown = "; its records are not shown\n";
  const std::string notSealed = ": not sealed (it carries no seals to check)" + shown;
  struct Case {
    std::string args;
    int status;
    std::vector<std::string> lines;  // on standard error, in this order
  };
  const std::string key = "history --json --verify-key " + Quoted(folder / "key");
  const Case cases[] = {
      {key + " --file " + Quoted(plain), 3,
       {"ovgauge: " + name("plain.journal") + notSealed, "ovgauge: 0 journal files verified, 1 not\n"}},
      {key + " --directory " + Quoted(folder / "bench"), 3,
       {"ovgauge: " + name("changed.journal") + ": altered or damaged (journalctl --verify: ",
        "ovgauge: " + name("cut.journal") + ": altered or damaged (it is cut short: " +
            std::to_string(at + 8) + " of its ",
        "ovgauge: " + name("none.journal") + ": altered or damaged (it is no journal file)" + shown,
        "ovgauge: " + name("plain.journal") + notSealed, "ovgauge: 0 journal files verified, 4 not\n"}},
      // A file that is not there: said as a file that cannot be read, as
      // history says of its sources (status 2).
      {key + " --file " + Quoted(plain) + " --file " + Quoted(folder / "bench" / "gone.journal"), 2,
       {"ovgauge: " + name("plain.journal") + notSealed,
        "ovgauge: " + name("gone.journal") + ": cannot be read (there is no such file)" + shown,
        "ovgauge: 0 journal files verified, 2 not\n"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const auto run = Ovgauge(c.args);
    EXPECT_EQ(run.status, c.status) << run.err;
    EXPECT_EQ(run.out, "");
    const auto lines = test::Lines(run.err);
    ASSERT_EQ(lines.size(), c.lines.size()) << run.err;
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ((lines[i] + "\n").rfind(c.lines[i], 0), 0u) << lines[i];
  }
  // The changed copy reads as another serial number: journalctl's reason is
  // the hash that no longer matches.
  const auto run = Ovgauge(key + " --file " + Quoted(folder / "bench" / "changed.journal"));
  EXPECT_NE(run.err.find("Invalid hash"), std::string::npos) << run.err;
  // Without --verify-key the same file is listed, the change unseen.
  const auto unchecked = Ovgauge("history --json --file " + Quoted(folder / "bench" / "changed.journal"));
  EXPECT_EQ(Serials(unchecked.out), (std::vector<std::string>{"A-0001", "A-0003"})) << unchecked.err;
  EXPECT_EQ(test::ReadBytes(plain), bytes);
  EXPECT_EQ(test::ReadBytes(folder / "bench" / "changed.journal"), changed);
}
#endif

}  // namespace
}  // namespace ovg::record
