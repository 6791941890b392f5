/*
 * Starts, kills and waits for test child processes on Windows, and sleeps for microseconds. A
 * child is started through StartProcess with each argument quoted, and only its process handle is
 * kept in handle_. Kill or Wait closes that handle and sets handle_ to -1.
 */
#include <windows.h>

#include <cstdio>
#include <stdexcept>

#include "ChildProcess.h"
#include "support/win32/StartProcess.h"

namespace ovg::test {

namespace {
// Exit code given to TerminateProcess, so Kill can tell a terminated child from one that had
// exited by itself.
constexpr UINT kKilledExitCode = 0xDEAD;
}

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
  // Each argument is wrapped in double quotes, so spaces stay inside it.
  std::string commandLine = "\"" + program + "\"";
  for (const auto& a : arguments) commandLine += " \"" + a + "\"";
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!StartProcess(program.c_str(), commandLine, false, nullptr, startup, info)) {
    throw std::runtime_error("cannot start " + program + " (error " + std::to_string(GetLastError()) + ")");
  }
  // Only the process handle is needed; the thread handle is closed at once.
  CloseHandle(info.hThread);
  handle_ = reinterpret_cast<std::intptr_t>(info.hProcess);
}

ChildProcess::~ChildProcess() {
  // A child still running when the object goes is terminated.
  if (handle_ != -1) Kill();
}

bool ChildProcess::Kill() {
  const auto process = reinterpret_cast<HANDLE>(handle_);
  TerminateProcess(process, kKilledExitCode);
  // A process that outlives its termination this long is a fault of its
  // own, reported as such rather than as the test's time running out.
  if (WaitForSingleObject(process, 60000) != WAIT_OBJECT_0) {
    std::fprintf(stderr, "the child process did not end within 60 s of its termination\n");
    CloseHandle(process);
    handle_ = -1;
    return false;
  }
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  handle_ = -1;
  // Also false when the child had ended on its own with another code before the termination.
  return code == kKilledExitCode;
}

int ChildProcess::Wait() {
  const auto process = reinterpret_cast<HANDLE>(handle_);
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process, &code);
  CloseHandle(process);
  handle_ = -1;
  // The exit code as it is; a terminated child gives kKilledExitCode.
  return static_cast<int>(code);
}

void SleepMicroseconds(long microseconds) {
  // Sleep counts whole milliseconds; a finer wait spins on the counter.
  LARGE_INTEGER frequency;
  LARGE_INTEGER start;
  LARGE_INTEGER now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  // Counter ticks to wait, e.g. 2500 µs at a 10 MHz counter is 25000 ticks.
  const LONGLONG ticks = frequency.QuadPart * microseconds / 1000000;
  // Sleep covers all but the last millisecond and leaves the spin to finish on time: 2500 µs
  // sleeps 1 ms and spins for the rest. Below 2000 µs the whole wait spins.
  if (microseconds >= 2000) Sleep(static_cast<DWORD>(microseconds / 1000 - 1));
  do {
    QueryPerformanceCounter(&now);
  } while (now.QuadPart - start.QuadPart < ticks);
}

}  // namespace ovg::test
