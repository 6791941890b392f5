// The console's events. Ctrl+C and Ctrl+Break count as stop requests; the
// third is left to the system's handler, which ends the program. Closing the
// console window (and logging off or shutting down) gives the program only a
// few seconds before the system ends it, too few to finish an update: it
// counts as the second request, so the runs end at their next block with no
// report half-sent, and the handler holds the system off until they have
// (at most kCloseWaitMs, inside the system's own limit of 5 s). SIGINT and
// SIGTERM raised inside the program count as well.
#include <windows.h>

#include <csignal>

#include "front/cli/StopSignal.h"

namespace ovg::cli {
namespace {

constexpr DWORD kCloseWaitMs = 4000;

// Set when the handlers are removed: the runs have ended.
HANDLE runsEnded = nullptr;

BOOL WINAPI CountConsoleEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return detail::CountStopRequest() <= 2 ? TRUE : FALSE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      detail::CountUrgentStopRequest();
      if (runsEnded != nullptr) WaitForSingleObject(runsEnded, kCloseWaitMs);
      return TRUE;
    default:
      return FALSE;
  }
}

void CountRaisedSignal(int signal) {
  // The C library resets the handler before calling it.
  std::signal(signal, detail::CountStopRequest() >= 2 ? SIG_DFL : CountRaisedSignal);
}

}  // namespace

void InstallStopHandlers() {
  detail::ResetStopRequests();
  if (runsEnded == nullptr) runsEnded = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (runsEnded != nullptr) ResetEvent(runsEnded);
  std::signal(SIGINT, CountRaisedSignal);
  std::signal(SIGTERM, CountRaisedSignal);
  // After the C library's own console handler (which std::signal installs):
  // the last one installed is asked first, and takes the console's events.
  SetConsoleCtrlHandler(CountConsoleEvent, TRUE);
}

void RestoreStopHandlers() {
  SetConsoleCtrlHandler(CountConsoleEvent, FALSE);
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
  if (runsEnded != nullptr) SetEvent(runsEnded);
}

}  // namespace ovg::cli
