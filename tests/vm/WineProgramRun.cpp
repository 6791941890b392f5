// ovg_vm_program_run.exe: works OVGauge_Up.exe inside the VM stage's guest,
// where Wine's own HID stack reaches a virtual gauge through hidraw. It
// starts the program with no gauge plugged, tells the guest script (by a file
// "started" in the work folder) to plug one in, waits until the program has
// identified it, presses START UPDATE, waits for the run to end and for the
// gauge to come back from its restart, printing what the window shows at
// each step. Exit status 0 when every wait held.
// (The gauge has no serial number under Wine: Wine's HidD_GetIndexedString
// fails for the language list, so the program lists "SERIAL IS MISSING".)
//
//   ovg_vm_program_run.exe PROGRAM WORKFOLDER
#include <windows.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "driver/Driver.h"
#include "front/win32/MainWindow.h"

namespace {

using ovg::e2e::ProgramDriver;
using ovg::e2e::WaitUntil;

// Everything is slow under emulation: generous bounds, each one still finite.
constexpr int kStartMs = 180000;
constexpr int kIdentifyMs = 120000;
constexpr int kUpdateMs = 240000;

// A label's text. The program's thread may be busy for seconds with a HID
// call under emulation, which Wine would count as hung: wait for it instead.
std::string Label(const ProgramDriver& app, int id) {
  HWND control = app.Control(id);
  char text[256] = {};
  DWORD_PTR length = 0;
  if (control == nullptr ||
      !SendMessageTimeoutA(control, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 60000,
                           &length)) {
    return "<no answer>";
  }
  return std::string(text, length);
}

void Show(const ProgramDriver& app, const char* when) {
  std::printf("%s:\n", when);
  for (const auto& entry : app.ListEntries(ovg::win32::kIdCbDevices)) std::printf("  list: %s\n", entry.c_str());
  std::printf("  boot: %s\n  bios: %s\n  database: %s\n  status: %s\n", Label(app, ovg::win32::kIdLabSDBoot).c_str(),
              Label(app, ovg::win32::kIdLabSDBios).c_str(), Label(app, ovg::win32::kIdLabSDDb).c_str(),
              app.StatusText().c_str());
  std::fflush(stdout);
}

int Fail(const ProgramDriver& app, const char* why) {
  std::printf("FAILED: %s\n", why);
  if (app.Running()) Show(app, "window at the failure");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ovg_vm_program_run.exe PROGRAM WORKFOLDER\n");
    return 2;
  }
  // Wine starts its desktop process with the first window, and under
  // emulation that may take longer than the window's creation waits for:
  // bring it up first, so the program's main window can be created.
  const bool desktop = WaitUntil(
      [] {
        HWND probe = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        if (probe != nullptr) DestroyWindow(probe);
        return probe != nullptr;
      },
      kStartMs, 1000);
  if (!desktop) {
    std::printf("FAILED: no window can be created\n");
    return 1;
  }
  const std::string work = ovg::e2e::WindowsPath(argv[2]);
  ProgramDriver app({ovg::e2e::WindowsPath(argv[1]), work, work, {}});
  if (!app.Start(kStartMs)) {
    std::printf("FAILED: the program did not start: %s\n", app.Error().c_str());
    return 1;
  }
  Show(app, "started without a gauge");
  if (!app.ListEntries(ovg::win32::kIdCbDevices).empty()) return Fail(app, "a gauge is listed before one was plugged in");
  std::ofstream(work + "\\started") << "started\n";

  // The gauge arrives while the program runs.
  auto identified = [&] {
    return app.Enabled(ovg::win32::kIdButSet) && Label(app, ovg::win32::kIdLabSDBios).starts_with("v");
  };
  if (!WaitUntil(identified, kIdentifyMs, 200)) return Fail(app, "the gauge plugged in was not identified");
  Show(app, "gauge identified");

  if (!app.Click(ovg::win32::kIdButStart)) return Fail(app, app.Error().c_str());
  if (!WaitUntil([&] { return !app.Enabled(ovg::win32::kIdButExit); }, 30000, 100)) {
    return Fail(app, "START UPDATE did not start an update");
  }
  if (!WaitUntil([&] { return app.Enabled(ovg::win32::kIdButExit); }, kUpdateMs, 200)) {
    return Fail(app, "the update did not end");
  }
  Show(app, "after the update");
  // The gauge restarts after the closing command: it leaves the bus and
  // comes back, and the window shows it as after any re-plug, with the
  // versions of the carried images. What it holds is checked by the guest
  // script.
  auto showsCarried = [&] {
    return Label(app, ovg::win32::kIdLabSDBios) == Label(app, ovg::win32::kIdLabBiosVersion) &&
           Label(app, ovg::win32::kIdLabSDDb) == Label(app, ovg::win32::kIdLabDfVersion) &&
           app.Enabled(ovg::win32::kIdButSet);
  };
  if (!WaitUntil(showsCarried, kIdentifyMs, 500)) return Fail(app, "the gauge back from its restart shows no carried versions");
  Show(app, "gauge back from its restart");
  if (!app.Close()) return Fail(app, "the program did not close");
  std::printf("program closed\n");
  return 0;
}
