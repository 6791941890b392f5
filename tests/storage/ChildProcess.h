#pragma once
// A child process the test starts and kills outright (SIGKILL on POSIX
// systems, TerminateProcess on Windows): no handler, no flush, no clean-up
// in the child runs. tests/storage/posix and tests/storage/win32 implement it.
#include <cstdint>
#include <string>
#include <vector>

namespace ovg::test {

class ChildProcess {
 public:
  // Starts program with arguments; throws std::runtime_error when it cannot.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments);
  // Kills the child if it still runs, and waits for it.
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // Kills the child and waits until it is gone. Returns true when it was
  // still running (the kill ended it), false when it had already exited.
  bool Kill();
  // Waits until the child ends by itself; its exit status.
  int Wait();

 private:
  std::intptr_t handle_ = -1;
};

// Waits at least the given number of microseconds.
void SleepMicroseconds(long microseconds);

}  // namespace ovg::test
