#pragma once
// The window as the benchmarks need it: the tests' fake window and platform,
// with the real progress bar model (so its off-screen rebuilds are counted
// as in the program). Sleeps are counted, and real only when asked for.
#include <chrono>
#include <thread>

#include "support/FakeGaugeHost.h"
#include "ui/MainLayout.h"
#include "ui/SpecialProgress.h"

namespace ovg::bench {

class BenchHost final : public test::FakeGaugeHost {
 public:
  explicit BenchHost(bool realSleeps = false) : realSleeps_(realSleeps), progress_(ui::TSpecialProgress::Platform{}) {
    // The main window's bar, at its size in the status bar.
    using Design = ui::MainWindowDesign;
    progress_.BeginLoading();
    progress_.SetClientSize(Design::kProgressWidth, Design::kStatusBarHeight - Design::kHostedHeightLess);
    progress_.SetStartColor(ui::kMainProgress.startColor);
    progress_.SetEndColor(ui::kMainProgress.endColor);
    progress_.SetSolid(ui::kMainProgress.solid);
    progress_.EndLoading();
  }

  void SetProgressMax(std::int64_t maximum) override { progress_.SetMaximum(static_cast<int>(maximum)); }
  void SetProgressPosition(std::int64_t position) override { progress_.SetPosition(static_cast<int>(position)); }
  void Sleep(unsigned milliseconds) override {
    sleptMs += milliseconds;
    if (realSleeps_) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }

  int Rebuilds() const { return progress_.RebuildCount(); }

  unsigned sleptMs = 0;

 private:
  bool realSleeps_;
  ui::TSpecialProgress progress_;
};

}  // namespace ovg::bench
