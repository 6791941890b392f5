#pragma once
// The front end of one gauge's run: status texts and progress go to the
// run's report (one gauge's lines, or its row of the board), the choices come
// from the command line, and a request to abort ends the run at its next
// block.
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "app/GaugeHost.h"
#include "app/GaugeIdentity.h"
#include "app/HostPlatform.h"
#include "front/cli/CommandLine.h"
#include "app/GaugeResult.h"
#include "front/cli/CommandReport.h"

namespace ovg::cli {

class WorkerHost final : public GaugeHost, public HostPlatform {
 public:
  WorkerHost(const Options& options, CommandReport& report, int row, const std::atomic<bool>& abort)
      : options_(options), report_(report), row_(row), abort_(abort) {}

  void SetStatusText(const std::string& text) override;
  // The run takes the versions from the updater; there are no labels.
  void SetBootLabel(const std::string&) override {}
  void SetBiosLabel(const std::string&) override {}
  void SetDatabaseLabel(const std::string&) override {}
  void SetProgressMax(std::int64_t maximum) override { maximum_ = maximum; }
  void SetProgressPosition(std::int64_t position) override;
  bool ClockChecked() override { return options_.setClock; }
  bool ContrastChecked() override { return options_.setContrast; }
  int ContrastValue() override { return options_.contrast; }

  // --all stands for the window's Ctrl key; there is nothing to beep on.
  bool CtrlKeyDown() override { return options_.all; }
  void Beep(unsigned) override {}
  LocalDateTime Now() override;
  // Called before every block: the one place where a run may end early
  // without leaving a report half-sent.
  void PumpMessages() override;
  void Sleep(unsigned milliseconds) override;

  // Told when the host sees the request to abort, before the run ends.
  void OnStop(std::function<void()> stopped) { onStop_ = std::move(stopped); }

  const std::string& Status() const { return status_; }
  // Before an identification: the status panel as after a change pass.
  void Clear();

 private:
  const Options& options_;
  CommandReport& report_;
  int row_;
  const std::atomic<bool>& abort_;
  std::string status_;
  std::int64_t maximum_ = 100;
  std::function<void()> onStop_;
};

}  // namespace ovg::cli
