#include "cli/StopSignal.h"

#include <atomic>
#include <csignal>

namespace ovg::cli {
namespace {

// The handler may run on any thread (a gauge thread as well), so the count
// is an atomic; a lock-free one may be touched by a signal handler.
std::atomic<int> requests{0};
static_assert(std::atomic<int>::is_always_lock_free);

void CountStopRequest(int signal) {
  requests.fetch_add(1);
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

int StopRequests() { return requests.load(); }

}  // namespace ovg::cli
