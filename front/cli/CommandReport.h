#pragma once
// Where the gauges of one command tell what is done to them. The command picks
// one: OneGaugeReport for a single gauge (its lines as a technician reads
// them), LiveBoard for several (a live line per running gauge, a result line
// per finished one). Gauge threads call it; each keeps its own lock.
#include <cstdint>
#include <string>

#include "app/GaugeResult.h"

namespace ovg::cli {

// A write's progress: bytes so far of the image's size, and the percentage.
struct Progress {
  std::int64_t position = 0;
  std::int64_t maximum = 0;
  int percent = 0;
};

// Output that is no terminal shows progress once per tenth: the first time
// a percentage reaches a new tenth.
class TenthGate {
 public:
  void Reset(int passedTenth = -1) { lastTenth_ = passedTenth; }
  bool Passes(int percent) {
    if (percent / 10 == lastTenth_) return false;
    lastTenth_ = percent / 10;
    return true;
  }

 private:
  int lastTenth_ = -1;
};

class CommandReport {
 public:
  virtual ~CommandReport() = default;
  // A gauge's run begins; the row it reports to.
  virtual int Begin(const std::string& name) = 0;
  // The gauge's status text (a step, "OK", a message).
  virtual void Status(int row, const std::string& text) = 0;
  virtual void ShowProgress(int row, const Progress& progress) = 0;
  // The step's progress is over (the bar went back to 0).
  virtual void EndProgress(int row) = 0;
  // Identified, about to write: result.before holds what it has.
  virtual void UpdateBegins(int row, const GaugeResult& result) = 0;
  // The run is over; the row is done with.
  virtual void Finish(int row, const GaugeResult& result) = 0;
  // The run is over without a result to show (watch takes the gauge up
  // again later); the row is done with.
  virtual void Drop(int row) { (void)row; }
  // A line of its own.
  virtual void Note(const std::string& line) = 0;
  // Called by the main thread between notices: a live display redraws.
  virtual void Redraw() {}
  // Before the summary: a live display clears its lines.
  virtual void Clear() {}
};

}  // namespace ovg::cli
