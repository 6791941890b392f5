#pragma once
// What the gauge work shows and asks of its front end: the status panel, the
// three gauge labels, the progress bar and the clock and contrast choices.
// The window maps them onto its controls, the command line onto its options
// and console. The buttons stay the front end's own business: the updater
// tells what a run did (UpdateOutcome) and the front end decides what follows.
#include <cstdint>
#include <string>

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

  virtual bool ClockChecked() = 0;
  virtual bool ContrastChecked() = 0;
  virtual int ContrastValue() = 0;

 protected:
  ~GaugeHost() = default;
};

}  // namespace ovg
