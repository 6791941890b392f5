// SIGINT and SIGTERM counted by a handler that touches only an atomic and
// sigaction, both safe in a signal handler.
#include <signal.h>

#include "front/cli/StopSignal.h"

namespace ovg::cli {
namespace {

void SetDisposition(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // A gauge thread interrupted in a write to the terminal or the device goes
  // on with it.
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void CountStopSignal(int) {
  if (detail::CountStopRequest() >= 2) SetDisposition(SIG_DFL);
}

}  // namespace

void InstallStopHandlers() {
  detail::ResetStopRequests();
  SetDisposition(CountStopSignal);
}

void RestoreStopHandlers() { SetDisposition(SIG_DFL); }

}  // namespace ovg::cli
