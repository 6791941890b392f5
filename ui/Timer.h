#pragma once
// A repeating timer owned by a control model. The platform decides how ticks
// arrive (SetTimer on Windows, a manual clock in tests); the owner of the
// timer calls the model's tick routine on each of them.
namespace ovg::ui {

class Timer {
 public:
  virtual ~Timer() = default;
  // (Re)starts the timer: the first tick comes `intervalMs` from now.
  virtual void Start(unsigned intervalMs) = 0;
  virtual void Stop() = 0;
};

}  // namespace ovg::ui
