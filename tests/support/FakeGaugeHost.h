#pragma once
// The window and the platform as the gauge work sees them, in memory: it
// keeps what the updater shows (status texts, labels, progress, beeps,
// sleeps) and answers its questions (Ctrl key, clock and contrast choices,
// the local time) from fields a test sets. The one fake of GaugeHost and
// HostPlatform for the tests, the fuzzers and the benchmarks.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/GaugeHost.h"
#include "app/HostPlatform.h"

namespace ovg::test {

class FakeGaugeHost : public GaugeHost, public HostPlatform {
 public:
  virtual ~FakeGaugeHost() = default;

  void SetStatusText(const std::string& text) override {
    status = text;
    statuses.push_back(text);
  }
  void SetBootLabel(const std::string& text) override { bootLabel = text; }
  void SetBiosLabel(const std::string& text) override { biosLabel = text; }
  void SetDatabaseLabel(const std::string& text) override { databaseLabel = text; }
  void SetProgressMax(std::int64_t maximum) override { progressMaxima.push_back(maximum); }
  void SetProgressPosition(std::int64_t position) override { progress = position; }
  bool ClockChecked() override { return clock; }
  bool ContrastChecked() override { return contrast; }
  int ContrastValue() override { return contrastValue; }

  void PumpMessages() override {
    ++pumps;
    if (onPump) onPump();
  }
  void Sleep(unsigned milliseconds) override { sleeps.push_back(milliseconds); }
  // An error beep counts 1, any other 100, so a wrong kind shows.
  void Beep(unsigned type) override { beeps += type == kBeepError ? 1 : 100; }
  bool CtrlKeyDown() override { return ctrl; }
  LocalDateTime Now() override { return now; }

  // Forgets the status texts and beeps so far.
  void Reset() {
    status.clear();
    statuses.clear();
    beeps = 0;
  }

  // What the updater showed; the labels start as the window shows them.
  std::string status, bootLabel = "---", biosLabel = "---", databaseLabel = "---";
  std::vector<std::string> statuses;
  std::vector<std::int64_t> progressMaxima;
  std::int64_t progress = 0;
  int pumps = 0, beeps = 0;
  std::vector<unsigned> sleeps;

  // What the updater asks. The time is a millisecond short of the next
  // second: the clock takes whole seconds.
  bool ctrl = false, clock = true, contrast = true;
  int contrastValue = 20;
  LocalDateTime now{2013, 7, 14, 9, 5, 30, 999};
  // Runs at every message pump, as a click handled there would.
  std::function<void()> onPump;
};

}  // namespace ovg::test
