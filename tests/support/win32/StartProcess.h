#pragma once
// Starting a test's child process. Under Wine on a loaded machine a start
// now and then fails for reasons of Wine's own, the program being sound
// (seen: error 1359, an internal error, for the window's program; and a
// settings writer refused once that the same test had started many times).
// Such a start is tried again; a program that is not there or is no program
// fails at once.
#include <windows.h>

#include <string>

namespace ovg::test {

// CreateProcessA, tried up to three times a second apart. With false, the
// last attempt's error is the system's error.
inline bool StartProcess(const char* application, const std::string& commandLine, bool inheritHandles,
                         const char* folder, STARTUPINFOA& startup, PROCESS_INFORMATION& process) {
  constexpr int kAttempts = 3;
  for (int attempt = 1;; ++attempt) {
    // CreateProcessA may write into the command line it is given.
    std::string line = commandLine;
    if (CreateProcessA(application, line.data(), nullptr, nullptr, inheritHandles ? TRUE : FALSE, 0, nullptr, folder,
                       &startup, &process)) {
      return true;
    }
    const DWORD error = GetLastError();
    const bool definite = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
                          error == ERROR_BAD_EXE_FORMAT || error == ERROR_ACCESS_DENIED;
    if (definite || attempt == kAttempts) {
      process = {};
      SetLastError(error);
      return false;
    }
    Sleep(1000);
  }
}

}  // namespace ovg::test
