#pragma once
// The window's stories, written once and told to every window: the portable
// window program over its fakes, the Linux window under Qt's offscreen
// platform and the Windows program under Wine. A story is a list of steps
// (plug a gauge described in the one language of fake gauges, press a
// button, ask the window to close, look at what it shows and at what the
// gauge holds); each window has a driver that does the steps its own way
// and says so when it cannot do one.
#include <cstddef>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "ui/MainLayout.h"

namespace ovg::test {

enum class WindowButton { Start, Set, Exit };

// The window's control of a button, the same in every window.
ui::MainControlId ControlOf(WindowButton button);

// What the window shows; a field left unset is not looked at.
struct WindowView {
  std::optional<std::string> status;
  std::optional<bool> lamp;
  std::optional<std::vector<std::string>> list;  // the gauge list's entries
  std::optional<std::string> selected;           // the gauge list's selected entry
  std::optional<std::string> boot, bios, database;
  std::optional<bool> start, set, exit;  // enabled
  std::optional<bool> open;              // the window is on the screen
};

// What a gauge holds; a field left unset is not looked at.
struct GaugeView {
  std::optional<bool> carriedBios, carriedDatabase;  // holds the carried image
  std::optional<int> updatesEnded;                   // closing commands 1/5 received
  std::optional<int> dataWrites;                     // data reports received (BIOS blocks, database pages)
  std::optional<int> contrast;                       // the contrast it stored; -1: none
  std::optional<bool> clockSet;
  std::optional<int> restarts;  // times it came back from a restart
};

// What happened when the window was asked to close during a gauge action.
struct CloseDuringAction {
  std::size_t asked = 0;  // how many of the texts at which to ask the status reached
  bool refused = true;    // the window never closed
  bool saidWhy = true;    // its status panel said why each time
};

struct ScenarioStep {
  enum class Kind {
    Settings,      // text: the settings file's content, before Start
    Start,         // the window starts
    Plug,          // gauge, text: its description
    Unplug,        // gauge
    Hold,          // gauge: another program takes its lock, once the window lets it go
    Release,       // gauge: and lets it go
    Press,         // button, ctrl: with the Ctrl key held
    PressAndClose, // button, during: the statuses at which the close is asked
    Close,         // closes: whether the window is expected to close
    Expect,        // view: waited for
    ExpectGauge,   // gauge, holds: waited for
  };
  Kind kind;
  unsigned gauge = 0;
  std::string text;
  std::vector<std::string> during;
  WindowButton button = WindowButton::Start;
  bool ctrl = false;
  bool closes = false;
  WindowView view;
  GaugeView holds;
};

struct WindowScenario {
  std::string name;  // a test name: letters and digits
  std::vector<ScenarioStep> steps;
  bool Uses(ScenarioStep::Kind kind) const;
};

// The table.
const std::vector<WindowScenario>& WindowScenarios();

// The names of the table's rows, for the test names.
struct ScenarioName {
  template <class Param>
  std::string operator()(const Param& info) const {
    return info.param.name;
  }
};
inline void PrintTo(const WindowScenario& scenario, std::ostream* out) { *out << scenario.name; }

class IWindowDriver {
 public:
  virtual ~IWindowDriver() = default;
  // Why this driver cannot tell the story; empty when it can.
  virtual std::string CannotDrive(const WindowScenario& scenario) const = 0;

  virtual void WriteSettings(const std::string& text) = 0;
  virtual void Start() = 0;
  virtual void Plug(unsigned gauge, const std::string& description) = 0;
  virtual void Unplug(unsigned gauge) = 0;
  // Another program tries to take the gauge's lock (a gauge away for its
  // restart: the lock of the node it comes back at); false while the lock is
  // held by someone else.
  virtual bool Hold(unsigned gauge) = 0;
  virtual void Release(unsigned gauge) = 0;
  virtual void Press(WindowButton button, bool ctrl) = 0;
  // Presses the button and, each time the status panel reads the next of
  // `during`, asks the window to close while the action goes on.
  virtual CloseDuringAction PressAndCloseDuring(WindowButton button, const std::vector<std::string>& during) = 0;
  // Asks the window to close as its close box does; true when it closed.
  virtual bool Close() = 0;

  virtual WindowView View() = 0;
  virtual GaugeView Gauge(unsigned gauge) = 0;
  // Lets the window run until done() holds, at most as long as the driver
  // allows for a story's step; the result is done()'s last answer. With
  // `listing`, the window is to show the gauges on the bus now: a driver
  // whose system may drop a device-change notice repeats it.
  virtual bool RunUntil(const std::function<bool()>& done, bool listing) = 0;
};

// Tells the story on the driver, with the test framework's assertions.
void RunScenario(IWindowDriver& driver, const WindowScenario& scenario);

}  // namespace ovg::test
