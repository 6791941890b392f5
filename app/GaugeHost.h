#pragma once
// What the gauge work needs from its front end: the window (status panel,
// the three gauge labels, progress bar, START UPDATE / EXIT, the clock and
// contrast choices) and the platform (message pump, sleep, error beep, Ctrl
// key, local clock). The window drives it with its controls, the command
// line with its options and console.
#include <cstdint>
#include <string>

#include "app/MainControls.h"  // LocalDateTime

namespace ovg {

class GaugeHost {
 public:
  // The first panel of the status bar.
  virtual void SetStatusText(const std::string& text) = 0;
  // The gauge's boot-loader, BIOS and database versions as shown.
  virtual void SetBootLabel(const std::string& text) = 0;
  virtual void SetBiosLabel(const std::string& text) = 0;
  virtual void SetDatabaseLabel(const std::string& text) = 0;
  virtual void SetProgressMax(std::int64_t maximum) = 0;
  virtual void SetProgressPosition(std::int64_t position) = 0;
  virtual void SetStartEnabled(bool enabled) = 0;
  virtual void SetExitEnabled(bool enabled) = 0;

  // Whether the Ctrl key is down: an update then writes both images.
  virtual bool CtrlDown() = 0;
  virtual bool ClockChecked() = 0;
  virtual bool ContrastChecked() = 0;
  virtual int ContrastValue() = 0;
  virtual LocalDateTime Now() = 0;

  // Lets the window repaint and handle queued input between steps.
  virtual void PumpMessages() = 0;
  virtual void Sleep(unsigned milliseconds) = 0;
  virtual void ErrorBeep() = 0;

 protected:
  ~GaugeHost() = default;
};

}  // namespace ovg
