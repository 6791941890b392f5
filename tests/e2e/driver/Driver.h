#pragma once
// Works the Windows program from outside, as a user would: starts it in a
// folder of its own, finds its window and controls, reads their texts, clicks
// buttons (with Ctrl held if asked), captures the screen, and closes it. The
// device farm side plugs and unplugs gauges and reads back what they hold.
// Every wait is bounded.
#include <windows.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ovg::e2e {

// A Unix path (as CMake passes it) in the form Wine's programs open: Z:\...
std::string WindowsPath(const std::string& path);

// Polls the condition every pollMs until it holds or timeoutMs have passed
// (the tests' one wait, ovg::test::WaitFor); false when the time is up.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs, int pollMs = 50);

// Waits for what a device change leads to. A notice that reaches the program
// while it is still busy with the previous pass is dropped (the system
// repeats its notices while device nodes settle), so while the condition does
// not hold the change is announced again every three seconds. Not for the
// messages of a running update: a notice repeated then is handled right
// after the run and takes the place of its last message.
bool WaitForDeviceChange(const std::function<bool()>& condition, int timeoutMs, int pollMs = 50);

// The test's side of the device farm (see farm/FarmLayout.h).
class FarmDriver {
 public:
  // Creates the folders; devices and state left from an earlier run are removed.
  explicit FarmDriver(std::string root);
  const std::string& Root() const { return root_; }

  // Plugs device N: writes its gauge file (a gauge description).
  // Text the stand-in could not read throws here, before anything is written.
  void Plug(unsigned instance, const std::string& gaugeText);
  void Unplug(unsigned instance);
  bool IsPlugged(unsigned instance) const;
  // From now on a program that meets the gauge with this serial number meets
  // it as the last program left its flash (see the stand-in), not afresh.
  void CarryOver(const std::string& serial);
  // Tells every top-level window that the device tree changed, as the
  // platform does after a plug or an unplug.
  static void AnnounceDeviceChange();

  // What the gauge with this serial number reported last: its .info keys
  // (empty when the stand-in has not written it), its .log lines, and the
  // bytes of its BIOS area and data flash.
  std::map<std::string, std::string> Info(const std::string& serial) const;
  std::vector<std::string> Log(const std::string& serial) const;
  std::vector<std::uint8_t> Bios(const std::string& serial) const;
  std::vector<std::uint8_t> Flash(const std::string& serial) const;

 private:
  std::string root_;
};

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
};

// Screen pixels, top-down.
class Image {
 public:
  Image() = default;
  Image(int width, int height) : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height)) {}
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool Empty() const { return pixels_.empty(); }
  Rgb At(int x, int y) const;
  void Set(int x, int y, Rgb c);
  // Writes a 24-bit BMP file.
  bool SaveBmp(const std::string& path) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<Rgb> pixels_;
};

// Copies a rectangle of the screen.
Image CaptureScreen(const RECT& area);

// The desktop's system colours set to a dark scheme (DarkScheme.h), and the
// visual style off, for as long as this lives; the earlier ones after. Programs started meanwhile
// take it; under Wine a program already running sees it only when it makes
// the change itself (DarkSchemeLibrary.cpp).
class DarkSystemColours {
 public:
  DarkSystemColours();
  ~DarkSystemColours();
  DarkSystemColours(const DarkSystemColours&) = delete;
  DarkSystemColours& operator=(const DarkSystemColours&) = delete;
  // The scheme is in place.
  bool Set() const;

 private:
  std::vector<int> indexes_;
  std::vector<COLORREF> before_, after_;
  std::string themeBefore_;
  bool set_ = false;
};

class ProgramDriver {
 public:
  struct Options {
    std::string program;     // path of OVGauge_Up.exe to copy and start
    std::string workFolder;  // where the copy runs (its settings file lands there)
    std::string farmRoot;    // given to the stand-ins through the environment
    std::vector<std::string> arguments;
  };

  explicit ProgramDriver(Options options);
  // Ends the program if it is still running.
  ~ProgramDriver();
  ProgramDriver(const ProgramDriver&) = delete;
  ProgramDriver& operator=(const ProgramDriver&) = delete;

  // Copies the program into the work folder, starts it and waits until its
  // main window is visible. On failure the result is false and Error() says why.
  bool Start(int timeoutMs = 30000);
  const std::string& Error() const { return error_; }
  bool Running() const;
  // Waits for the program to end; false if it is still running.
  bool WaitForExit(int timeoutMs);
  DWORD ExitCode() const;
  // Closes the main window as the close box does and waits for the end.
  bool Close(int timeoutMs = 15000);
  std::string SettingsFile() const { return options_.workFolder + "\\OVGauge_Up.ini"; }

  HWND Window() const { return window_; }
  // The program's process, for what the system counts of it.
  HANDLE Process() const { return process_.hProcess; }
  // The control with this ID anywhere below the main window; null if none.
  HWND Control(int id) const;
  std::string Caption() const;
  std::string Text(int id) const;
  bool Enabled(int id) const;
  bool Visible(int id) const;
  bool Checked(int id) const;
  // The first panel of the status bar.
  std::string StatusText() const;
  // The gauge list's entries and the selected index (-1 when none).
  std::vector<std::string> ListEntries(int id) const;
  int ListSelection(int id) const;

  // Clicks an enabled button (false, with Error(), when it is missing or
  // disabled). The click is posted: it does not wait for the handler.
  bool Click(int id);
  // Presses and releases a key with the program's window in the foreground.
  void PressKey(WORD key);
  // The control ID of the window that has the keyboard focus in the
  // program (for a control made of child windows, its own ID); 0 if none.
  int FocusedControlId() const;
  // The same with the Ctrl key held down from before the click until the
  // condition holds (the handler has seen the key), at most timeoutMs.
  bool ClickWithCtrl(int id, const std::function<bool()>& holdUntil, int timeoutMs = 30000);
  bool SetChecked(int id, bool checked);
  // Loads a library into the running program (from a thread of its own made
  // there), as a test's hand inside it; false, with Error(), when it did not
  // load.
  bool LoadLibraryInProgram(const std::string& path);

  // A message box of the program (a standard dialog window) that is showing;
  // null if none. Its text, caption, and dismissing it with its OK button.
  HWND MessageBoxWindow() const;
  std::string MessageBoxText() const;
  std::string MessageBoxCaption() const;
  bool DismissMessageBox();

  // Screen rectangles; the window's includes its frame.
  RECT WindowRect() const;
  RECT ControlRect(int id) const;
  RECT ClientRect() const;
  // Brings the window to the front and captures it.
  Image CaptureWindow();

 private:
  bool FindMainWindow();
  // Sends a message whose lParam points to a buffer of bufferSize bytes that
  // the target fills, through memory allocated in the target process.
  std::string RemoteTextMessage(HWND control, UINT message, WPARAM wParam, std::size_t bufferSize) const;

  Options options_;
  std::string error_;
  PROCESS_INFORMATION process_{};
  HWND window_ = nullptr;
};

// The places of one scenario: a gauge farm and a working folder of its own
// (named PREFIX-farm-TAG and PREFIX-run-TAG in the temporary folder, TAG
// unique within the process; no settings file left from an earlier run),
// the program under test (OVG_E2E_PROGRAM, empty when not set) and where
// screenshots go (OVG_E2E_SCREENSHOTS, empty when not set).
struct ScenarioPlace {
  std::unique_ptr<FarmDriver> farm;
  std::string work;
  std::string program;
  std::string screenshots;
};
ScenarioPlace MakeScenarioPlace(const std::string& prefix);

}  // namespace ovg::e2e
