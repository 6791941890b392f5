#pragma once
// Runs ovgauge as a separate program, as a script or a technician would, and
// reads back what it printed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "support/Files.h"
#include "support/TempFolder.h"
#include "support/Wait.h"

namespace ovg::test {

struct ProgramRun {
  int status = -1;
  std::string out;
  std::string err;
  double seconds = 0;
};

// The test program's own folder for what the runs leave, removed when the
// program ends.
inline const std::filesystem::path& TempDir() {
  static const TempFolder folder;
  return folder.Path();
}

// launcher goes before the program on the command line (e.g. "timeout 2").
inline ProgramRun Ovgauge(const std::string& args, const std::string& launcher = "") {
  const auto errFile = TempDir() / "stderr.txt";
  const std::string command =
      launcher + std::string("\"") + OVGAUGE_PATH + "\" " + args + " 2>\"" + errFile.string() + "\"";
  ProgramRun run;
  const auto start = std::chrono::steady_clock::now();
#ifdef _WIN32
  // Under Wine on a loaded machine the command's start now and then fails
  // for reasons of Wine's own (no pipe, or -1 with nothing written): tried
  // up to three times a second apart, as the tests' other child processes
  // are (support/win32/StartProcess.h).
  for (int attempt = 1;; ++attempt) {
    run = {};
    std::filesystem::remove(errFile);
    FILE* pipe = _popen(("\"" + command + "\"").c_str(), "rb");
    if (pipe != nullptr) {
      char buffer[4096];
      std::size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
      run.status = _pclose(pipe);
    }
    // ovgauge's own statuses are never -1, and it always writes a line.
    const bool notStarted = run.status == -1 && run.out.empty() && ReadBytes(errFile).empty();
    if (!notStarted || attempt == 3) break;
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
#else
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int raw = pclose(pipe);
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
#endif
  run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.err = ReadBytes(errFile);
  // Text mode on Windows ends lines with CR LF.
  std::erase(run.out, '\r');
  std::erase(run.err, '\r');
  return run;
}

#ifndef _WIN32
// ovgauge running in the background with its output in files, so that a
// test can send it a signal once its output shows what the signal must find.
class BackgroundProgram {
 public:
  // launcher goes before the program (e.g. "env TZ=UTC").
  explicit BackgroundProgram(const std::string& args, const std::string& launcher = "")
      : out_(TempDir() / "background-out.txt"), err_(TempDir() / "background-err.txt") {
    const std::string command = "exec " + launcher + " \"" + OVGAUGE_PATH + "\" " + args + " >\"" + out_.string() +
                                "\" 2>\"" + err_.string() + "\"";
    std::filesystem::remove(out_);
    std::filesystem::remove(err_);
    start_ = std::chrono::steady_clock::now();
    pid_ = fork();
    if (pid_ == 0) {
      execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~BackgroundProgram() {
    if (pid_ > 0) Stop(SIGKILL);
  }

  // Waits until standard output satisfies ready or the time is up.
  bool AwaitOut(const std::function<bool(const std::string&)>& ready,
                std::chrono::seconds most = std::chrono::seconds(30)) const {
    return ovg::test::WaitFor([&] { return ready(ReadBytes(out_)); }, most);
  }

  // The same for standard error.
  bool AwaitErr(const std::function<bool(const std::string&)>& ready,
                std::chrono::seconds most = std::chrono::seconds(30)) const {
    return ovg::test::WaitFor([&] { return ready(ReadBytes(err_)); }, most);
  }

  // Sends the signal and waits for the program to end.
  ProgramRun Stop(int signal) {
    ProgramRun run;
    if (pid_ <= 0) return run;
    kill(pid_, signal);
    int raw = 0;
    waitpid(pid_, &raw, 0);
    pid_ = -1;
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    run.out = ReadBytes(out_);
    run.err = ReadBytes(err_);
    return run;
  }

 private:
  std::filesystem::path out_, err_;
  std::chrono::steady_clock::time_point start_;
  pid_t pid_ = -1;
};
#endif

// A path as one argument of the command lines above.
inline std::string Quoted(const std::filesystem::path& path) { return "\"" + path.string() + "\""; }

// How many lines of the text contain part.
inline int CountLines(const std::string& text, const std::string& part) {
  const auto lines = Lines(text);
  return static_cast<int>(std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// A small JSON reader, enough to read back what --json prints.
struct Json {
  std::variant<std::nullptr_t, bool, double, std::string, std::vector<Json>, std::map<std::string, Json>> value;
  const Json& operator[](const std::string& key) const { return std::get<std::map<std::string, Json>>(value).at(key); }
  const Json& operator[](std::size_t i) const { return std::get<std::vector<Json>>(value).at(i); }
  std::size_t size() const { return std::get<std::vector<Json>>(value).size(); }
  const std::string& str() const { return std::get<std::string>(value); }
  bool boolean() const { return std::get<bool>(value); }
  double number() const { return std::get<double>(value); }
  bool null() const { return std::holds_alternative<std::nullptr_t>(value); }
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
    if (c == '-' || std::isdigit(static_cast<unsigned char>(c))) {
      std::size_t used = 0;
      const double number = std::stod(text_.substr(pos_), &used);
      pos_ += used;
      return {number};
    }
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

}  // namespace ovg::test
