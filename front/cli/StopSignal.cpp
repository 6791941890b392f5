#include "front/cli/StopSignal.h"

#include <atomic>

namespace ovg::cli {
namespace {

// The handler may run on any thread (a gauge thread as well), so the count
// is an atomic; a lock-free one may be touched by a signal handler.
std::atomic<int> requests{0};
static_assert(std::atomic<int>::is_always_lock_free);

}  // namespace

int StopRequests() { return requests.load(); }

namespace detail {

int CountStopRequest() { return requests.fetch_add(1) + 1; }

int CountUrgentStopRequest() {
  int seen = requests.load();
  while (seen < 2 && !requests.compare_exchange_weak(seen, 2)) {
  }
  return requests.load();
}

void ResetStopRequests() { requests = 0; }

}  // namespace detail
}  // namespace ovg::cli
