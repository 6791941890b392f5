// The --log file as a bench relies on it: each record on disk before its
// result line, with its own moment; whole lines however many programs
// append; a file begun under another header kept whole beside a new one;
// and a log that cannot be written told once per gauge while the updates go
// on, the next record tried again.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif
#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#endif

#include "cli/LogRecords.h"
#include "cli/OvgaugeRun.h"
#include "front/cli/ImageFiles.h"
#include "record/RecordLines.h"
#include "record/ServiceLog.h"
#include "record/ServiceRecord.h"
#include "support/Files.h"
#include "support/Wait.h"

namespace ovg::record {
namespace {

using namespace ovg::test;
namespace fs = std::filesystem;

// A folder of its own for each test, so that the files set aside beside a
// log can be counted.
fs::path FreshFolder(const std::string& name) {
  const fs::path folder = TempDir() / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

std::vector<fs::path> FilesIn(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

#ifndef _WIN32
// Killed as the OOM killer, a crash or a power cut would end it, right after
// its third result line: the three gauges shown done are on disk, each
// stamped when its own run ended, in the zone the bench runs in. Three whole
// updates take a while in the sanitizer's build on a loaded machine: the
// wait ends at the third line, its bound is generous.
TEST(ServiceLogProgram, WatchKilledAfterItsThirdResultLeavesThreeWholeRecords) {
  const fs::path log = FreshFolder("killed") / "w.csv";
  const auto started = std::chrono::system_clock::now();
  BackgroundProgram program("--simulate=3 --simulate-interval 500 watch --log " + Quoted(log), "env TZ=OVG-5:30");
  std::vector<std::chrono::system_clock::time_point> shown;  // when each result line was seen
  ASSERT_TRUE(program.AwaitOut([&](const std::string& out) {
    while (shown.size() < static_cast<std::size_t>(CountLines(out, ": OK, BIOS "))) {
      shown.push_back(std::chrono::system_clock::now());
    }
    return shown.size() >= 3;
  }, std::chrono::seconds(120))) << program.Stop(SIGKILL).err;
  const ProgramRun run = program.Stop(SIGKILL);
  EXPECT_EQ(run.status, -1) << "killed, not ended";

  const LogContents written = ReadLog(log);
  EXPECT_EQ(written.header, CurrentHeader());
  EXPECT_TRUE(written.broken.empty()) << ReadBytes(log);
  ASSERT_EQ(written.records.size(), 3u) << ReadBytes(log);
  for (std::size_t i = 0; i < 3; ++i) {
    const LogRecord& record = written.records[i];
    SCOPED_TRACE(record.at("date"));
    EXPECT_EQ(record.at("serial"), "OVG-SIM-000" + std::to_string(i + 1));
    EXPECT_EQ(record.at("outcome"), "updated");
    const auto moment = ParseRecordTime(record.at("date"));
    ASSERT_TRUE(moment);
    EXPECT_EQ(moment->offsetMinutes, 5 * 60 + 30);
    // Written before its line was shown; the record keeps whole seconds.
    EXPECT_GE(moment->utc, std::chrono::floor<std::chrono::seconds>(started));
    EXPECT_LE(moment->utc, shown[i]);
  }
}
#endif

// Two programs append 1,000 records each to one file at the same time: one
// header, 2,000 whole records, none lost, none doubled.
TEST(ServiceLogProgram, TwoProgramsAppendingAtOnceLeaveEveryRecordWhole) {
  const fs::path log = FreshFolder("two") / "shared.csv";
  const std::string appender = std::string("\"") + OVG_LOG_APPENDER + "\" " + Quoted(log) + " 1000 ";
#ifdef _WIN32
  FILE* first = _popen(("\"" + appender + "FIRST\"").c_str(), "r");
  FILE* second = _popen(("\"" + appender + "SECOND\"").c_str(), "r");
#else
  FILE* first = popen((appender + "FIRST").c_str(), "r");
  FILE* second = popen((appender + "SECOND").c_str(), "r");
#endif
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
#ifdef _WIN32
  EXPECT_EQ(_pclose(first), 0);
  EXPECT_EQ(_pclose(second), 0);
#else
  EXPECT_EQ(pclose(first), 0);
  EXPECT_EQ(pclose(second), 0);
#endif

  const LogContents written = ReadLog(log);
  EXPECT_EQ(written.header, CurrentHeader());
  EXPECT_TRUE(written.broken.empty()) << written.broken.size() << " broken, the first: " << written.broken.front();
  std::set<std::string> serials;
  for (const auto& record : written.records) serials.insert(record.at("serial"));
  EXPECT_EQ(written.records.size(), 2000u);
  EXPECT_EQ(serials.size(), 2000u) << "a record doubled";
  EXPECT_TRUE(serials.contains("FIRST-1000") && serials.contains("SECOND-1000"));
}

// A file begun under a header that does not describe the records written
// now is kept whole under a dated name beside it, said once, and a new file
// is begun; the next run appends to the new one. (info keeps a record too,
// and is quick.)
TEST(ServiceLogProgram, AFileUnderAnotherHeaderIsSetAsideWhole) {
  const std::string oldRecord = "2026-03-01 14:02:11,update,OVG-OLD-1,v1.2,v1.4,v0.9,v1.5,v1.0,yes,20,OK";
  struct Case {
    const char* name;
    std::string content;
    const char* why;
  };
  const Case cases[] = {
      {"results", ServiceRecordHeader(record::kHeaderResults) + oldRecord + "\r\n", "has the columns of an earlier ovgauge"},
      {"written", ServiceRecordHeader(record::kHeaderWritten) + oldRecord + ",bios database\r\n",
       "has the columns of an earlier ovgauge"},
      {"port", ServiceRecordHeader(record::kHeaderPort) + oldRecord + ",bios database,1-2\r\n",
       "has the columns of an earlier ovgauge"},
      {"foreign", "name,telephone\r\nJo,555\r\n", "does not begin with the header of ovgauge's records"},
      {"no line end", "date,command,serial", "does not begin with the header of ovgauge's records"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = FreshFolder("headers");
    const fs::path log = folder / "bench.csv";
    WriteBytes(log, c.content);
    ProgramRun run = Ovgauge("--simulate info --log " + Quoted(log));
    EXPECT_EQ(run.status, 0) << run.err;
    const auto files = FilesIn(folder);
    ASSERT_EQ(files.size(), 2u);
    const fs::path aside = files[0] == log ? files[1] : files[0];
    EXPECT_EQ(ReadBytes(aside), c.content) << "kept whole";
    EXPECT_EQ(aside.extension(), ".csv");
    EXPECT_EQ(CountLines(run.err, "ovgauge: the log file "), 1) << run.err;
    EXPECT_NE(run.err.find("ovgauge: the log file " + log.string() + " " + c.why + "; it is kept as " +
                           aside.string() + " and a new one is begun\n"),
              std::string::npos)
        << run.err;
    run = Ovgauge("--simulate info --log " + Quoted(log));
    EXPECT_EQ(run.err.find("ovgauge: the log file "), std::string::npos) << run.err;
    const LogContents written = ReadLog(log);
    EXPECT_EQ(written.header, CurrentHeader());
    EXPECT_EQ(written.records.size(), 2u);
    EXPECT_TRUE(written.broken.empty());
    EXPECT_EQ(FilesIn(folder).size(), 2u);
  }
}

// A line cut off at the file's end (a crash of some other writer) stays as
// it was; the next record begins a line of its own.
TEST(ServiceLogProgram, ARecordNeverJoinsALineCutOff) {
  const fs::path log = FreshFolder("cut") / "bench.csv";
  const std::string cut = "2026-12-14T07:16:48+01:00,update,OVG-CUT";
  WriteBytes(log, ServiceRecordHeader(record::kHeaderCurrent) + cut);
  EXPECT_EQ(Ovgauge("--simulate update --no-clock --log " + Quoted(log)).status, 0);
  const LogContents written = ReadLog(log);
  EXPECT_EQ(written.broken, std::vector<std::string>{cut});
  ASSERT_EQ(written.records.size(), 1u);
  EXPECT_EQ(written.records[0].at("serial"), "OVG-SIM-0001");
}

#ifndef _WIN32
// A log that cannot take the records as the gauges are done: a disk that is
// full (a file that may grow no further: the record is cut short, and taken
// back), or a device that takes nothing. Each gauge's record is missed
// loudly, once, naming the file, the gauge and the system's reason; every
// update still ends as it would have, and what the file held is unchanged.
TEST(ServiceLogProgram, ALogThatCannotTakeARecordIsToldForEachGaugeAndTheUpdatesGoOn) {
  const fs::path log = FreshFolder("full") / "bench.csv";
  std::string before = ServiceRecordHeader(record::kHeaderCurrent);
  while (before.size() < 900) before += "2026-12-14T07:16:48+01:00,update,OVG-EARLIER\r\n";
  struct Case {
    fs::path file;
    std::string launcher;
    const char* reason;
  };
  const Case cases[] = {
      // The records begin below the file size limit and would end above it.
      {log, "prlimit --fsize=1024:1024 ", "File too large"},
      {"/dev/full", "", "No space left on device"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file.string());
    if (c.file == log) WriteBytes(log, before);
    const ProgramRun run = Ovgauge("--simulate=2 update --every --no-clock --log " + Quoted(c.file), c.launcher);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(CountLines(run.out, ": OK, BIOS "), 2) << run.out;
    for (const char* serial : {"OVG-SIM-0001", "OVG-SIM-0002"}) {
      EXPECT_EQ(CountLines(run.err, std::string("ovgauge: the record of ") + serial + " could not be written to the log file " +
                                        c.file.string() + ": " + c.reason),
                1)
          << run.err;
    }
    if (c.file == log) {
      EXPECT_EQ(ReadBytes(log), before) << "no part of a record stays";
    }
  }
}
#endif

// The writer in this process, its file changed between two records as a
// technician or a cleaning job might: the folder removed and made again, the
// file removed, the file made read-only and writable again.
class ServiceLogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = FreshFolder("changed") / "logs";
    fs::create_directories(folder_);
    file_ = folder_ / "bench.csv";
    err_ = std::tmpfile();
    ASSERT_NE(err_, nullptr);
    log_ = std::make_unique<ServiceLog>(file_.string(), cli::ProgramVersion(), err_);
  }
  void TearDown() override { std::fclose(err_); }

  // Records one gauge's result; what the writer said on its error stream.
  std::string Record(const std::string& serial) {
    GaugeResult result;
    result.command = GaugeAction::Update;
    result.listedName = serial;
    result.Conclude(ResultKind::UpToDate, "OK");
    const long at = std::ftell(err_);
    log_->Record(result);
    std::fseek(err_, at, SEEK_SET);
    std::string said;
    for (int c; (c = std::fgetc(err_)) != EOF;) said += static_cast<char>(c);
    return said;
  }

  std::vector<std::string> Serials() const {
    std::vector<std::string> serials;
    for (const auto& record : ReadLog(file_).records) serials.push_back(record.at("serial"));
    return serials;
  }

  std::string CannotWrite(const std::string& serial) const {
    return "ovgauge: the record of " + serial + " could not be written to the log file " + file_.string() + ": ";
  }
  std::string WrittenAgain() const { return "ovgauge: records are written to the log file " + file_.string() + " again\n"; }

  fs::path folder_, file_;
  std::FILE* err_ = nullptr;
  std::unique_ptr<ServiceLog> log_;
};

// A serial number a spreadsheet would run as a formula is written so that it
// opens as text, and one with a comma or a line end stays one field; history
// gives back each as recorded, and its --csv writes them as the log does.
TEST_F(ServiceLogFile, SerialsThatLookLikeFormulasOrHoldSeparatorsComeBackAsRecorded) {
  struct Case {
    std::string serial;
    std::string inFile;  // as the line holds it
  };
  const Case cases[] = {
      {"=1+2", "'=1+2"},
      {"+49 30", "'+49 30"},
      {"-5", "'-5"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"'=quoted", "''=quoted"},
      {"A,B", "\"A,B\""},
      {"=HYPERLINK(\"x\",\"y\")", "\"'=HYPERLINK(\"\"x\"\",\"\"y\"\")\""},
      {"line\nend", "\"line\nend\""},
      {"it's", "it's"},
  };
  for (const auto& c : cases) EXPECT_EQ(Record(c.serial), "") << c.serial;
  const std::string text = test::ReadBytes(file_);
  for (const auto& c : cases) {
    EXPECT_NE(text.find("," + c.inFile + ","), std::string::npos) << c.inFile << "\n" << text;
  }
  const auto json = Ovgauge("history --json --log " + Quoted(file_));
  ASSERT_EQ(json.status, 0) << json.err;
  std::vector<std::string> serials;
  for (const auto& line : Lines(json.out)) serials.push_back(JsonReader(line).Parse()["serial"].str());
  std::vector<std::string> expected;
  for (const auto& c : cases) expected.push_back(c.serial);
  EXPECT_EQ(serials, expected);
  // history --csv writes the file's own lines (the bench column aside, all
  // of each record).
  const fs::path out = folder_ / "out.csv";
  ASSERT_EQ(Ovgauge("history --csv --log " + Quoted(file_) + " >" + Quoted(out)).status, 0);
  EXPECT_EQ(test::ReadBytes(out), text);
}

TEST_F(ServiceLogFile, ItsFolderRemovedEachRecordIsMissedAloudUntilTheFolderIsBack) {
  EXPECT_EQ(Record("G-1"), "");
  fs::remove_all(folder_);
  for (const char* serial : {"G-2", "G-3"}) {
    const std::string said = Record(serial);
    EXPECT_EQ(said.rfind(CannotWrite(serial), 0), 0u) << said;
    EXPECT_EQ(Lines(said).size(), 1u) << said;
    EXPECT_GT(Lines(said)[0].size(), CannotWrite(serial).size()) << "the system's reason";
  }
  fs::create_directories(folder_);
  EXPECT_EQ(Record("G-4"), WrittenAgain());
  EXPECT_EQ(Record("G-5"), "");
  EXPECT_EQ(Serials(), (std::vector<std::string>{"G-4", "G-5"}));
}

TEST_F(ServiceLogFile, ItsFileRemovedTheNextRecordBeginsANewOne) {
  EXPECT_EQ(Record("G-1"), "");
  fs::remove(file_);
  EXPECT_EQ(Record("G-2"), "");
  EXPECT_EQ(ReadLog(file_).header, CurrentHeader());
  EXPECT_EQ(Serials(), std::vector<std::string>{"G-2"});
}

#ifdef __linux__
// Sets or clears the immutable flag, which stops root too; false where the
// file system has no such flag.
bool SetImmutable(const fs::path& file, bool immutable) {
  const int fd = open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
  done = done && ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  close(fd);
  return done;
}
#endif

TEST_F(ServiceLogFile, MadeReadOnlyEachRecordIsMissedAloudUntilItIsWritableAgain) {
  EXPECT_EQ(Record("G-1"), "");
  // Permissions do not stop root: root's file is made immutable instead.
#ifdef __linux__
  const bool root = geteuid() == 0;
  if (root && !SetImmutable(file_, true)) GTEST_SKIP() << "root, and the file system has no immutable flag";
#else
  const bool root = false;
#endif
  if (!root) MakeReadOnly(file_);
  if (std::ofstream(file_, std::ios::app).is_open()) {
    // Wine run by root keeps the read-only attribute in the permissions.
    fs::permissions(file_, fs::perms::owner_write, fs::perm_options::add);
    GTEST_SKIP() << "this user writes the file whatever it is marked";
  }
  const std::string said = Record("G-2");
#ifdef __linux__
  if (root) SetImmutable(file_, false);
#endif
  if (!root) fs::permissions(file_, fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ(said.rfind(CannotWrite("G-2"), 0), 0u) << said;
  EXPECT_EQ(Record("G-3"), WrittenAgain());
  EXPECT_EQ(Serials(), (std::vector<std::string>{"G-1", "G-3"}));
}

}  // namespace
}  // namespace ovg::record
