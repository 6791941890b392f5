// Ctrl+C and SIGTERM on the real ovgauge, one gauge or several: the first
// request lets the running updates end whole and says so, the second ends
// them at their next block, before the closing command. The program's
// output goes through pipes that the test reads as events: with --trace
// every report is a line, so a program whose pipe the test does not read
// stops a few blocks on, and the requests sent meanwhile reach updates that
// are still in their BIOS.
#ifndef _WIN32
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "cli/OvgaugeRun.h"

namespace {

using ovg::test::CountLines;
using ovg::test::Json;
using ovg::test::JsonReader;
using ovg::test::Lines;

// ovgauge as a child with standard output and error on pipes.
class LiveProgram {
 public:
  explicit LiveProgram(const std::vector<std::string>& args) {
    int outPipe[2], errPipe[2];
    if (pipe(outPipe) != 0 || pipe(errPipe) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(outPipe[1], 1);
      dup2(errPipe[1], 2);
      for (int fd : {outPipe[0], outPipe[1], errPipe[0], errPipe[1]}) close(fd);
      std::vector<char*> argv{const_cast<char*>(OVGAUGE_PATH)};
      for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(OVGAUGE_PATH, argv.data());
      _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    fds_[0] = outPipe[0];
    fds_[1] = errPipe[0];
  }
  ~LiveProgram() {
    if (pid_ > 0 && status_ == kRunning) {
      kill(pid_, SIGKILL);
      Wait();
    }
  }
  LiveProgram(const LiveProgram&) = delete;
  LiveProgram& operator=(const LiveProgram&) = delete;

  // Reads until standard error holds text; false when the program closed
  // its output first.
  bool AwaitErr(const std::string& text) {
    while (err.find(text) == std::string::npos) {
      if (!ReadSome()) return false;
    }
    return true;
  }
  // Sends the signal and waits until the program has taken it (it is no
  // longer pending), whether or not the test reads on meanwhile.
  void Signal(int signal) const {
    kill(pid_, signal);
    const unsigned long long bit = 1ull << (signal - 1);
    while (PendingSignals() & bit) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Reads everything to the end; the exit status, or -1 for a program ended
  // by a signal.
  int Wait() {
    while (ReadSome()) {
    }
    int raw = 0;
    waitpid(pid_, &raw, 0);
    status_ = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return status_;
  }

  std::string out, err;

 private:
  static constexpr int kRunning = -2;

  // The signals sent to the process that no thread has taken yet; none
  // once it has ended (a signal's default action ends it).
  unsigned long long PendingSignals() const {
    std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
    std::string line;
    while (std::getline(status, line)) {
      if (line.rfind("State:", 0) == 0 && line.find('Z') != std::string::npos) return 0;
      if (line.rfind("ShdPnd:", 0) == 0) return std::stoull(line.substr(7), nullptr, 16);
    }
    return 0;
  }

  // Waits for output on either pipe and takes what is there; false once both
  // are closed.
  bool ReadSome() {
    pollfd polls[2] = {{fds_[0], POLLIN, 0}, {fds_[1], POLLIN, 0}};
    if (fds_[0] < 0 && fds_[1] < 0) return false;
    if (poll(polls, 2, -1) < 0) return false;
    std::string* into[2] = {&out, &err};
    for (int i = 0; i < 2; ++i) {
      if (fds_[i] < 0 || polls[i].revents == 0) continue;
      char buffer[65536];
      const ssize_t n = read(fds_[i], buffer, sizeof buffer);
      if (n <= 0) {
        close(fds_[i]);
        fds_[i] = -1;
      } else {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      }
    }
    return true;
  }

  pid_t pid_ = -1;
  int fds_[2] = {-1, -1};
  int status_ = kRunning;
};

// The gauge's closing command as the trace shows it.
constexpr const char* kClosing = "set    8 ok  : 02 01 05 00 00 00 00 00";
constexpr const char* kFinishing = "; Ctrl+C again stops at once and leaves the gauge to be updated again";

struct StopCase {
  const char* name;
  int gauges;
  std::vector<int> signals;
};

TEST(StopRequests, TheFirstLetsTheUpdatesEndWholeTheSecondStopsThemBeforeTheClosingCommand) {
  const StopCase cases[] = {
      {"Ctrl+C once, one gauge", 1, {SIGINT}},
      {"SIGTERM once, one gauge", 1, {SIGTERM}},
      {"Ctrl+C once, two gauges", 2, {SIGINT}},
      {"Ctrl+C twice, one gauge", 1, {SIGINT, SIGINT}},
      {"SIGTERM then Ctrl+C, two gauges", 2, {SIGTERM, SIGINT}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> args{"--simulate=" + std::to_string(c.gauges), "--trace", "--json", "update"};
    if (c.gauges > 1) args.push_back("--every");
    LiveProgram program(args);
    std::vector<std::string> serials;
    for (int i = 1; i <= c.gauges; ++i) serials.push_back("OVG-SIM-000" + std::to_string(i));

    // Every gauge is writing its BIOS when the requests come: the test reads
    // no further until they have been taken.
    for (const auto& serial : serials) {
      ASSERT_TRUE(program.AwaitErr(c.gauges > 1 ? serial + ": Writing Bios" : "Writing Bios")) << program.err;
    }
    for (int signal : c.signals) program.Signal(signal);
    const int status = program.Wait();

    const bool once = c.signals.size() == 1;
    EXPECT_EQ(status, once ? 0 : 1);
    std::map<std::string, Json> results;
    for (const auto& line : Lines(program.out)) {
      const Json json = JsonReader(line).Parse();
      results[json["serial"].str()] = json;
    }
    ASSERT_EQ(results.size(), serials.size()) << program.out;
    for (const auto& serial : serials) {
      SCOPED_TRACE(serial);
      EXPECT_EQ(CountLines(program.err, "finishing the update of " + serial + kFinishing), 1);
      const std::string tracePrefix = c.gauges > 1 ? "trace " + serial + " " : "trace ";
      EXPECT_EQ(CountLines(program.err, tracePrefix + kClosing), once ? 1 : 0);
      const Json& result = results.at(serial);
      if (once) {
        EXPECT_EQ(result["result"].str(), "ok");
        EXPECT_EQ(result["written"].size(), 2u);
      } else {
        EXPECT_EQ(result["message"].str(), "stopped before the run ended");
        // At the next block after the second request, wherever the pipe
        // let the run get to.
        const std::string part = result["failed_in"].str();
        EXPECT_TRUE(part == "bios" || part == "database") << part;
      }
    }
  }
}

TEST(StopRequests, BeforeAnyGaugeIsThereNothingStarts) {
  LiveProgram program({"--simulate", "--simulate-delay", "600000", "--json", "update", "--wait"});
  ASSERT_TRUE(program.AwaitErr("Waiting for a gauge to be plugged in...")) << program.err << program.out;
  program.Signal(SIGINT);
  EXPECT_EQ(program.Wait(), 1);
  EXPECT_NE(program.err.find("stopped before the run ended"), std::string::npos) << program.err;
}

}  // namespace
#endif
