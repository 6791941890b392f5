#pragma once
// A control model's timer over a QTimer: each tick calls the model's tick
// routine on the GUI thread.
#include <QTimer>

#include <functional>

#include "ui/Timer.h"

namespace ovg::qt {

class QtTimer final : public ui::Timer {
 public:
  explicit QtTimer(std::function<void()> tick) {
    QObject::connect(&timer_, &QTimer::timeout, [tick = std::move(tick)] { tick(); });
  }
  void Start(unsigned intervalMs) override { timer_.start(static_cast<int>(intervalMs)); }
  void Stop() override { timer_.stop(); }
  bool Running() const { return timer_.isActive(); }

 private:
  QTimer timer_;
};

}  // namespace ovg::qt
