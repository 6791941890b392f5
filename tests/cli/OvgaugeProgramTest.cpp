// ovgauge run as a separate program against simulated gauges: what a script
// or a technician sees, output and exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#ifndef _WIN32
#include <sys/wait.h>
#endif

#include "support/CarriedFigures.h"

namespace {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
  double seconds = 0;
};

std::filesystem::path TempDir() {
  static const auto dir = [] {
    auto d = std::filesystem::temp_directory_path() /
             ("ovgauge-cli-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(d);
    return d;
  }();
  return dir;
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

ProgramRun Ovgauge(const std::string& args) {
  const auto errFile = TempDir() / "stderr.txt";
  const std::string command = std::string("\"") + OVGAUGE_PATH + "\" " + args + " 2>\"" + errFile.string() + "\"";
  ProgramRun run;
  const auto start = std::chrono::steady_clock::now();
#ifdef _WIN32
  FILE* pipe = _popen(("\"" + command + "\"").c_str(), "rb");
#else
  FILE* pipe = popen(command.c_str(), "r");
#endif
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
#ifdef _WIN32
  run.status = _pclose(pipe);
#else
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.err = ReadFile(errFile);
  // Text mode on Windows ends lines with CR LF.
  std::erase(run.out, '\r');
  std::erase(run.err, '\r');
  return run;
}

int CountLines(const std::string& text, const std::string& part) {
  int count = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) count += line.find(part) != std::string::npos;
  return count;
}

// A small JSON reader, enough to read back what --json prints.
struct Json {
  std::variant<std::nullptr_t, bool, std::string, std::vector<Json>, std::map<std::string, Json>> value;
  const Json& operator[](const std::string& key) const { return std::get<std::map<std::string, Json>>(value).at(key); }
  const Json& operator[](std::size_t i) const { return std::get<std::vector<Json>>(value).at(i); }
  std::size_t size() const { return std::get<std::vector<Json>>(value).size(); }
  const std::string& str() const { return std::get<std::string>(value); }
  bool boolean() const { return std::get<bool>(value); }
};

class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : text_(text) {}
  Json Parse() {
    Json j = Value();
    Skip();
    if (pos_ != text_.size()) throw std::runtime_error("trailing text");
    return j;
  }

 private:
  void Skip() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  void Expect(char c) {
    Skip();
    if (pos_ >= text_.size() || text_[pos_] != c) throw std::runtime_error(std::string("expected ") + c);
    ++pos_;
  }
  Json Value() {
    Skip();
    if (pos_ >= text_.size()) throw std::runtime_error("unexpected end");
    const char c = text_[pos_];
    if (c == '{') {
      ++pos_;
      std::map<std::string, Json> object;
      Skip();
      if (text_[pos_] == '}') return {(++pos_, object)};
      for (;;) {
        std::string key = String();
        Expect(':');
        object[key] = Value();
        Skip();
        if (text_[pos_] == '}') return {(++pos_, object)};
        Expect(',');
      }
    }
    if (c == '[') {
      ++pos_;
      std::vector<Json> array;
      Skip();
      if (text_[pos_] == ']') return {(++pos_, array)};
      for (;;) {
        array.push_back(Value());
        Skip();
        if (text_[pos_] == ']') return {(++pos_, array)};
        Expect(',');
      }
    }
    if (c == '"') return {String()};
    if (text_.compare(pos_, 4, "true") == 0) return {(pos_ += 4, true)};
    if (text_.compare(pos_, 5, "false") == 0) return {(pos_ += 5, false)};
    if (text_.compare(pos_, 4, "null") == 0) return {(pos_ += 4, nullptr)};
    throw std::runtime_error("unexpected character");
  }
  std::string String() {
    Expect('"');
    std::string s;
    while (pos_ < text_.size() && text_[pos_] != '"') {
      if (text_[pos_] == '\\') {
        ++pos_;
        const char e = text_[pos_];
        if (e == 'u') {
          s += static_cast<char>(std::stoi(text_.substr(pos_ + 1, 4), nullptr, 16));
          pos_ += 4;
        } else {
          s += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'r' ? '\r' : e;
        }
      } else {
        s += text_[pos_];
      }
      ++pos_;
    }
    Expect('"');
    return s;
  }
  const std::string& text_;
  std::size_t pos_ = 0;
};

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

TEST(OvgaugeProgram, InfoJsonTellsWhatAnUpdateWouldWrite) {
  struct Case {
    const char* kind;
    std::string bios;
    std::vector<std::string> writes;
  };
  const auto& carried = ovg::test::Carried();
  const Case cases[] = {{"needs-update", "v1.4", {"bios", "database"}},
                        {"up-to-date", carried.BiosLabel(), {}},
                        {"no-bios", "NO BIOS", {"bios"}}};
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
  }
}

TEST(OvgaugeProgram, UpdateWritesBothImagesChecksItsWorkAndTracesTheReports) {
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

TEST(OvgaugeProgram, UpToDateGaugeGetsNoImageButClockAndContrast) {
  const ProgramRun run = Ovgauge("--simulate=up-to-date --trace update --contrast 0");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(CountLines(run.out, "trace set 1025"), 0);
  EXPECT_EQ(CountLines(run.out, "trace set    8 ok  : 02 03 "), 6);
  EXPECT_EQ(CountLines(run.out, "trace set    8 ok  : 02 05 00 24 0A 00 4F 76"), 1);
}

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
  const auto refusal = refused.out.rfind("trace get    5 ok  : 04 00");
  ASSERT_NE(refusal, std::string::npos);
  EXPECT_EQ(refused.out.find("trace set", refusal), std::string::npos);
}

TEST(OvgaugeProgram, WaitReturnsWhenAGaugeIsPluggedIn) {
  ProgramRun run = Ovgauge("--simulate --simulate-delay 800 update --wait 10");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_GE(run.seconds, 0.8);
  EXPECT_NE(run.out.find("Waiting for a gauge"), std::string::npos);
  EXPECT_NE(run.out.find("Update complete."), std::string::npos);

  run = Ovgauge("--simulate --simulate-delay 5000 update --wait 1");
  EXPECT_EQ(run.status, 1);
  EXPECT_LT(run.seconds, 4.0);
  EXPECT_NE(run.err.find("no gauge is connected"), std::string::npos);
}

TEST(OvgaugeProgram, LogAppendsOneServiceRecordPerRun) {
  const auto log = TempDir() / "service.csv";
  std::filesystem::remove(log);
  const std::string logArg = " --log \"" + log.string() + "\"";
  EXPECT_EQ(Ovgauge("--simulate update --no-clock" + logArg).status, 0);
  EXPECT_EQ(Ovgauge("--simulate=refuses-block update" + logArg).status, 1);
  const std::string text = ReadFile(log);
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << text;
  const auto& carried = ovg::test::Carried();
  EXPECT_NE(text.find(",update,OVG-SIM-0001,v1.2,v1.4,v0.9," + carried.BiosLabel() + "," + carried.DatabaseLabel() +
                      ",no,20,OK"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(",update,OVG-SIM-0001,v1.2,v1.4,v0.9,?,?,no,no,Biosflash Program Error"), std::string::npos)
      << text;
}

}  // namespace
