#pragma once
// The gauge work's front end on a console: status texts become lines, the
// progress bar a line that rewrites itself on a terminal (or a plain line
// every tenth when the output is a file or a pipe), and the choices come from
// the command line.
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/GaugeHost.h"
#include "app/GaugeIdentity.h"
#include "app/HostPlatform.h"
#include "cli/CommandLine.h"

namespace ovg::cli {

class ConsoleHost final : public GaugeHost, public HostPlatform {
 public:
  ConsoleHost(const Options& options, std::FILE* out, bool terminal);

  void SetStatusText(const std::string& text) override;
  void SetBootLabel(const std::string& text) override { boot_ = text; }
  void SetBiosLabel(const std::string& text) override { bios_ = text; }
  void SetDatabaseLabel(const std::string& text) override { database_ = text; }
  void SetProgressMax(std::int64_t maximum) override;
  void SetProgressPosition(std::int64_t position) override;
  bool ClockChecked() override { return options_.setClock; }
  bool ContrastChecked() override { return options_.setContrast; }
  int ContrastValue() override { return options_.contrast; }

  // There are no window messages and no beeps on a console; --all stands
  // for the Ctrl key of the window.
  void PumpMessages() override {}
  void Sleep(unsigned milliseconds) override;
  void Beep(unsigned) override {}
  bool CtrlKeyDown() override { return options_.all; }
  LocalDateTime Now() override;

  // Stops printing status lines (for --json, where only JSON goes out).
  void SetQuiet(bool quiet) { quiet_ = quiet; }
  // What the gauge labels and the status panel show now.
  const std::string& Boot() const { return boot_; }
  const std::string& Bios() const { return bios_; }
  const std::string& Database() const { return database_; }
  const std::string& Status() const { return status_; }
  void ClearLabels();

 private:
  void EndProgressLine();

  const Options& options_;
  std::FILE* out_;
  bool terminal_;
  bool quiet_ = false;
  std::string boot_ = gauge::kNoVersion, bios_ = gauge::kNoVersion, database_ = gauge::kNoVersion, status_;
  std::string phase_;  // the last status text, shown beside the progress
  std::int64_t maximum_ = 100;
  int lastTenth_ = -1;
  bool progressLineOpen_ = false;
};

}  // namespace ovg::cli
