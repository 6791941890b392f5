#include "cli/StopSignal.h"

#include <csignal>

namespace ovg::cli {
namespace {

volatile std::sig_atomic_t requests = 0;

void CountStopRequest(int signal) {
  requests = requests + 1;
  // Some platforms reset the handler after each signal.
  std::signal(signal, CountStopRequest);
}

}  // namespace

void InstallStopHandlers() {
  requests = 0;
  std::signal(SIGINT, CountStopRequest);
  std::signal(SIGTERM, CountStopRequest);
}

void RestoreStopHandlers() {
  std::signal(SIGINT, SIG_DFL);
  std::signal(SIGTERM, SIG_DFL);
}

int StopRequests() { return requests; }

}  // namespace ovg::cli
