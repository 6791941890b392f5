/*
 * Starts, kills and waits for test child processes on POSIX, and sleeps for microseconds. A child
 * is started by posix_spawn, and its pid stays in handle_ until Kill or Wait reaps it and sets
 * handle_ to -1.
 */
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

#include <cerrno>
#include <stdexcept>

#include "ChildProcess.h"

extern char** environ;

namespace ovg::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // argv[0] is the program path; the const_cast only fits posix_spawn's signature.
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn takes the path as given, without searching PATH.
  const int error = posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
  if (error != 0) throw std::runtime_error("cannot start " + program);
  handle_ = pid;
}

ChildProcess::~ChildProcess() {
  if (handle_ >= 0) Kill();
}

bool ChildProcess::Kill() {
  const auto pid = static_cast<pid_t>(handle_);
  kill(pid, SIGKILL);
  int status = 0;
  // Reaping after SIGKILL leaves no zombie behind; a wait cut short by a signal is retried.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  handle_ = -1;
  // False when the child had already exited before the kill.
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

int ChildProcess::Wait() {
  const auto pid = static_cast<pid_t>(handle_);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  handle_ = -1;
  // -1 when the child ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void SleepMicroseconds(long microseconds) {
  // e.g. 1500000 µs becomes 1 s and 500000000 ns; nanosleep's remainder lets an interrupted sleep
  // resume where it stopped.
  timespec wait{microseconds / 1000000, (microseconds % 1000000) * 1000};
  while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
  }
}

}  // namespace ovg::test
