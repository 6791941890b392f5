#pragma once
// Waiting for what a test watches: the condition is asked again every
// `every` (20 ms unless told) until it holds, or until the time is up (false
// then).
#include <chrono>
#include <functional>
#include <thread>

namespace ovg::test {

inline bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds most,
                    std::chrono::milliseconds every = std::chrono::milliseconds(20)) {
  const auto deadline = std::chrono::steady_clock::now() + most;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(every);
  }
  return true;
}

}  // namespace ovg::test
