#pragma once
// Stand-ins for the platform's timers, shared by the control model tests.
#include <functional>

#include "ui/Timer.h"

namespace ovg::ui::test {

// A timer driven by a manual clock: Advance() moves time on millisecond by
// millisecond and calls `tick` whenever the interval has run out.
class ManualTimer final : public Timer {
 public:
  void Start(unsigned intervalMs) override {
    running = true;
    interval = intervalMs;
    elapsed = 0;
    ++starts;
  }
  void Stop() override { running = false; }

  void Advance(unsigned ms, const std::function<void()>& tick) {
    for (unsigned i = 0; i < ms && running; ++i) {
      if (++elapsed >= interval) {
        elapsed = 0;
        tick();
      }
    }
  }

  bool running = false;
  unsigned interval = 0;
  unsigned elapsed = 0;
  int starts = 0;
};

}  // namespace ovg::ui::test
