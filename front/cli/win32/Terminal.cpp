/*
 * On Windows a descriptor is a live terminal only when it is a console whose virtual-terminal
 * processing is already on or can be switched on.
 */
#include "front/cli/Terminal.h"

#include <windows.h>

#include <io.h>

namespace ovg::cli {

bool IsLiveTerminal(int fd) {
  if (_isatty(fd) == 0) return false;
  HANDLE console = GetStdHandle(fd == 2 ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  if (!GetConsoleMode(console, &mode)) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  return SetConsoleMode(console, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != FALSE;
}

}  // namespace ovg::cli
