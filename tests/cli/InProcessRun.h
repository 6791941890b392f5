#pragma once
// ovgauge's commands run inside the test process on a thread of their own,
// over simulated gauges the test can look into, pull out and plug in again;
// their output goes to files the test reads.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "front/cli/CommandLine.h"
#include "cli/OvgaugeRun.h"
#include "front/cli/CommandExecution.h"
#include "front/cli/GaugeSources.h"
#include "base/Text.h"
#include "support/Files.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace ovg::cli {

using ovg::test::Json;
using ovg::test::JsonReader;
using ovg::test::Lines;
using ovg::test::ReadBytes;

inline Options Parse(std::vector<std::string> arguments) {
  const ParseResult parsed = ParseCommandLine(arguments);
  EXPECT_TRUE(parsed.ok()) << parsed.error;
  return parsed.options;
}

inline std::string WithoutCr(std::string text) {
  std::erase(text, '\r');
  return text;
}

// RunCommand on a thread of its own, its output in files the test reads.
class BackgroundRun {
 public:
  BackgroundRun(const Options& options, SimulatedHidEnvironment& source) : options_(options) {
    console_.out = std::fopen(folder_.File("out.txt").c_str(), "w");
    console_.err = std::fopen(folder_.File("err.txt").c_str(), "w");
    thread_ = std::thread([this, &source] { status_ = RunCommand(options_, source, console_); });
  }
  // A watch that a failed expectation left running is stopped (twice: its
  // runs end at their next block).
  ~BackgroundRun() {
    if (options_.command == Command::Watch && thread_.joinable()) {
      std::raise(SIGINT);
      std::raise(SIGINT);
    }
    Join();
  }

  // The JSON lines printed so far, once there are at least count of them
  // or the time is up.
  std::vector<Json> WaitForResults(std::size_t count, std::chrono::milliseconds most = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + most;
    for (;;) {
      const auto lines = Lines(ReadBytes(folder_.File("out.txt")));
      if (lines.size() >= count || std::chrono::steady_clock::now() > deadline) {
        std::vector<Json> results;
        for (const auto& line : lines) results.push_back(JsonReader(line).Parse());
        return results;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  bool ErrHas(const std::string& text) const { return Err().find(text) != std::string::npos; }
  // Text mode on Windows ends lines with CR LF; these read them as LF.
  std::string Err() const { return WithoutCr(ReadBytes(folder_.File("err.txt"))); }
  std::string Out() const { return WithoutCr(ReadBytes(folder_.File("out.txt"))); }
  std::string OutPath() const { return folder_.File("out.txt"); }
  // Waits until standard error holds the text or the time is up.
  bool AwaitErr(const std::string& text, std::chrono::milliseconds most = std::chrono::seconds(20)) const {
    return ovg::test::WaitFor([&] { return ErrHas(text); }, most);
  }

  int Join() {
    if (thread_.joinable()) {
      thread_.join();
      std::fclose(console_.out);
      std::fclose(console_.err);
    }
    return status_;
  }

 private:
  ovg::test::TempFolder folder_;
  Options options_;
  Console console_;
  int status_ = -1;
  std::thread thread_;
};

}  // namespace ovg::cli
