#pragma once
// The window as the benchmarks need it: the progress bar is the real model
// (so its off-screen rebuilds are counted as in the program), everything
// else does nothing. Sleeps are real only when asked for.
#include <chrono>
#include <string>
#include <thread>

#include "app/GaugeHost.h"
#include "app/HostPlatform.h"
#include "ui/SpecialProgress.h"

namespace ovg::bench {

class BenchHost final : public GaugeHost, public HostPlatform {
 public:
  explicit BenchHost(bool realSleeps = false) : realSleeps_(realSleeps), progress_(ui::TSpecialProgress::Platform{}) {
    // The main window's bar: 91 x 15, navy to blue, solid.
    progress_.BeginLoading();
    progress_.SetClientSize(91, 15);
    progress_.SetStartColor(ui::clNavy);
    progress_.SetEndColor(ui::clBlue);
    progress_.SetSolid(true);
    progress_.EndLoading();
  }

  void SetStatusText(const std::string&) override {}
  void SetBootLabel(const std::string&) override {}
  void SetBiosLabel(const std::string&) override {}
  void SetDatabaseLabel(const std::string&) override {}
  void SetProgressMax(std::int64_t maximum) override { progress_.SetMaximum(static_cast<int>(maximum)); }
  void SetProgressPosition(std::int64_t position) override { progress_.SetPosition(static_cast<int>(position)); }
  bool CtrlKeyDown() override { return ctrl; }
  bool ClockChecked() override { return clock; }
  bool ContrastChecked() override { return contrast; }
  int ContrastValue() override { return 20; }
  LocalDateTime Now() override { return {2013, 7, 14, 9, 5, 30, 0}; }
  void PumpMessages() override {}
  void Sleep(unsigned milliseconds) override {
    sleptMs += milliseconds;
    if (realSleeps_) std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  }
  void Beep(unsigned) override {}

  int Rebuilds() const { return progress_.RebuildCount(); }

  bool ctrl = false, clock = true, contrast = true;
  unsigned sleptMs = 0;

 private:
  bool realSleeps_;
  ui::TSpecialProgress progress_;
};

}  // namespace ovg::bench
