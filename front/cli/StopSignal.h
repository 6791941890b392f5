#pragma once
// Ctrl+C and SIGTERM (on Windows the console's Ctrl+C, Ctrl+Break and close
// events) for every command that works on gauges, one gauge or many: the
// first request asks the runs in progress to end whole, the second to end at
// their next block, so no report is left half-sent. After the second the
// system's own handling is back: a third request ends the program at once,
// even one stuck in a transfer. The handlers only count; the main loop
// looks.
namespace ovg::cli {

void InstallStopHandlers();
// Also tells a handler that waits for the runs to end (the console's close
// event) that they have.
void RestoreStopHandlers();
// How many stop requests have arrived since the handlers were installed.
int StopRequests();

// One scope with the handlers installed.
class StopHandlerScope {
 public:
  StopHandlerScope() { InstallStopHandlers(); }
  ~StopHandlerScope() { RestoreStopHandlers(); }
  StopHandlerScope(const StopHandlerScope&) = delete;
  StopHandlerScope& operator=(const StopHandlerScope&) = delete;
};

namespace detail {
// For the system's handlers: counts a request and returns the count.
int CountStopRequest();
// A request that cannot wait for the runs to end whole: counts as the second.
int CountUrgentStopRequest();
void ResetStopRequests();
}  // namespace detail

}  // namespace ovg::cli
