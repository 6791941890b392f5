/*
 * Gives the window's logic fake controls and a fake system it can drive as if they were real. A
 * test sets os.hid to its in-memory HID platform before anything pumps, because PumpMessages calls
 * through that pointer. Screen owns one fake of each control and lends their addresses to a
 * MainControls that TMain is built on. Tests then read the plain public fields that the setters
 * wrote, and use onPump and onClose to act in the middle of a run or at closing.
 */
#pragma once
// The main window's controls and the operating system in memory, for the
// tests that drive the window's logic without a screen: each control keeps
// what it was last given, the system records what it was asked to do and
// answers from fields a test sets. The notices of the in-memory HID
// platform arrive at every message pump, as a window's message loop
// delivers them.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/MainControls.h"
#include "app/MainPlatform.h"
#include "app/uMain.h"
#include "hid/inmemory/InMemoryHidPlatform.h"

namespace ovg::test {

// --- The screen ----------------------------------------------------------------

struct Label final : ITextControl {
  void SetText(const std::string& text) override { value = text; }
  std::string Text() const override { return value; }
  std::string value;
};

struct Button final : IButton {
  void SetEnabled(bool enabled) override { on = enabled; }
  bool Enabled() const override { return on; }
  void SetFocus() override { ++focused; }
  bool on = true;
  int focused = 0;
};

struct CheckBox final : ICheckBox {
  void SetChecked(bool checked) override { value = checked; }
  bool Checked() const override { return value; }
  bool value = false;
};

struct DeviceList final : IDeviceList {
  void Clear() override {
    items.clear();
    // With no items left, nothing can be selected, so the selection goes back to -1.
    index = -1;
  }
  int Add(const std::string& text, void* object) override {
    items.push_back({text, object});
    // Returns the new item's index: the third Add returns 2.
    return static_cast<int>(items.size()) - 1;
  }
  int Count() const override { return static_cast<int>(items.size()); }
  // at() throws std::out_of_range for a bad index instead of reading past the vector.
  std::string ItemText(int i) const override { return items.at(static_cast<std::size_t>(i)).first; }
  void* ItemObject(int i) const override { return items.at(static_cast<std::size_t>(i)).second; }
  void SetItemObject(int i, void* object) override { items.at(static_cast<std::size_t>(i)).second = object; }
  int ItemIndex() const override { return index; }
  // An index outside 0..Count()-1 clears the selection: with 3 items, both 5 and -2 give -1, and
  // Text() then returns an empty string.
  void SetItemIndex(int i) override { index = i >= 0 && i < Count() ? i : -1; }
  std::string Text() const override { return index >= 0 ? ItemText(index) : std::string(); }
  std::vector<std::pair<std::string, void*>> items;
  int index = -1;
};

struct Progress final : IProgressBar {
  void SetMaximum(std::int32_t m) override { maximum = m; }
  void SetPosition(std::int32_t p) override { position = p; }
  std::int32_t Maximum() const override { return maximum; }
  std::int32_t Position() const override { return position; }
  std::int32_t maximum = 100, position = 0;
};

struct Lamp final : ILamp {
  void SetStatus(bool on) override { lit = on; }
  bool Status() const override { return lit; }
  bool lit = false;
};

struct Spin final : ISpinValue {
  void SetValue(double v) override { value = v; }
  double Value() const override { return value; }
  // The cast truncates toward zero, so 20.9 gives 20.
  std::int32_t AsInteger() const override { return static_cast<std::int32_t>(value); }
  double value = 0;
};

// The window as its description creates it: SET enabled, check boxes clear,
// contrast 0.
struct Screen {
  Screen() {
    // The pointers refer to this Screen's own members, so controls is valid only for the object
    // that built it.
    controls = {&caption, &labBios, &labDf,    &labBoot,  &labSDBios,   &labSDDb,     &status, &devices,
                &led,     &bar,     &butStart, &butSet,   &butExit,     &chkClock,    &chkContrast, &spin};
    // These three labels start as "---", the text the tests expect before any gauge is identified.
    labBoot.value = labSDBios.value = labSDDb.value = "---";
  }
  Label caption, labBios, labDf, labBoot, labSDBios, labSDDb, status;
  DeviceList devices;
  Lamp led;
  Progress bar;
  Button butStart, butSet, butExit;
  CheckBox chkClock, chkContrast;
  Spin spin;
  MainControls controls;
};

// --- The operating system ----------------------------------------------------------

struct Os final : IMainPlatform {
  void PumpMessages() override {
    ++pumps;
    // Pending HID notices are delivered before onPump runs, so the hook already sees the devices
    // they announce.
    hid->DispatchPending();
    if (onPump) onPump();
  }
  void Sleep(unsigned ms) override { sleeps.push_back(ms); }
  void Beep(unsigned type) override { beeps.push_back(type); }
  bool CtrlKeyDown() override { return ctrl; }
  // A fixed moment keeps the clock values sent to a gauge the same in every run.
  LocalDateTime Now() override { return {2013, 7, 14, 9, 5, 30, 0}; }
  std::string ExecutablePath() override { return exePath; }
  std::vector<std::string> Arguments() override { return arguments; }
  bool TopLevelWindowExists(const std::string& windowClass) override { return windows.count(windowClass) > 0; }
  bool CopyFileReplacing(const std::string& from, const std::string& to) override {
    copies.emplace_back(from, to);
    // Every copy is recorded and reported as successful.
    return true;
  }
  bool DirectoryExists(const std::string& path) override { return folders.count(path) > 0; }
  void ShowErrorBox(const std::string& text, const std::string& caption) override {
    // Stored as caption, colon, text, for example Title() + ": Clock set error.", the exact string
    // the tests compare.
    errorBoxes.push_back(caption + ": " + text);
  }
  void CloseMainWindow() override {
    ++closes;
    // onClose lets the test run FormClose, as closing a real window would.
    if (onClose) onClose();
  }
  void StartRetryTimer(unsigned ms) override { retryTimerMs = ms; }
  // Stopping sets the interval back to 0, the value the tests check for "timer off".
  void StopRetryTimer() override { retryTimerMs = 0; }

  InMemoryHidPlatform* hid = nullptr;
  int pumps = 0, closes = 0;
  unsigned retryTimerMs = 0;  // 0 while the retry timer is off
  std::vector<unsigned> sleeps, beeps;
  bool ctrl = false;
  std::string exePath;
  std::vector<std::string> arguments;
  std::set<std::string> windows, folders;
  std::vector<std::pair<std::string, std::string>> copies;
  std::vector<std::string> errorBoxes;
  std::function<void()> onPump, onClose;
};

struct Debug final : IDebugWindow {
  void Show() override { shown = true; }
  void AddLine(const std::string& text) override { lines.push_back(text); }
  bool shown = false;
  std::vector<std::string> lines;
};

}  // namespace ovg::test
