#pragma once
// The platform services the gauge work shares with the window's logic:
// message pump, sleep, beep, Ctrl key and the local clock.

namespace ovg {

struct LocalDateTime {
  int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0, Millisecond = 0;
};

// Error beep type of the platform (MessageBeep's MB_ICONHAND).
constexpr unsigned kBeepError = 16;

class HostPlatform {
 public:
  // Handles the window messages that are waiting, then returns.
  virtual void PumpMessages() = 0;
  virtual void Sleep(unsigned milliseconds) = 0;
  virtual void Beep(unsigned type) = 0;
  // Whether the Ctrl key is down while the current message is handled: an
  // update then writes both images.
  virtual bool CtrlKeyDown() = 0;
  virtual LocalDateTime Now() = 0;

 protected:
  ~HostPlatform() = default;
};

}  // namespace ovg
