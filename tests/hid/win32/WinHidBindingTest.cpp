/*
 * Tests how the Windows HID binding loads its two libraries and how the platform's notice window
 * starts device scans. Copies of a recognisable library are planted beside the executable under
 * both library names, and the tests check that the bound modules still come from the system
 * directory. The controller tests pump the message loop as the program would, counting scans and
 * change events as device-change messages arrive. The last test checks that leaving the
 * controller's scope removes the window and releases both libraries.
 */
#include <gtest/gtest.h>
#include <windows.h>

#include <dbt.h>

#include <algorithm>
#include <functional>
#include <string>

#include "hid/HidControllerClass.h"
#include "hid/win32/HidLibraries.h"
#include "hid/win32/WinHidPlatform.h"

namespace ovg::test {
namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
  return text;
}

std::string ModulePath(HMODULE module) {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  // The returned count excludes the terminating null; a failed call returns 0, which yields an
  // empty string.
  return std::string(path, length);
}

// With no separator, find_last_of gives npos and substr returns the whole path; "C:\a\b.exe" gives
// "C:\a".
std::string Directory(const std::string& path) { return path.substr(0, path.find_last_of("\\/")); }

std::string SystemDirectory() {
  char directory[MAX_PATH] = {};
  UINT length = GetSystemDirectoryA(directory, MAX_PATH);
  return std::string(directory, length);
}

// Runs the message loop for a while, as the program's main loop would.
void PumpMessages(DWORD ms) {
  DWORD end = GetTickCount() + ms;
  // The signed difference survives tick-count wraparound: with the tick at 0xFFFFFF00 and ms
  // 0x200, end wraps to 0x100, yet end minus now is still 0x200 and positive.
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(5);
  }
}

// Runs the message loop until pred holds or two seconds passed.
bool PumpUntil(const std::function<bool()>& pred) {
  const DWORD end = GetTickCount() + 2000;
  while (!pred()) {
    if (static_cast<LONG>(end - GetTickCount()) <= 0) return false;
    PumpMessages(5);
  }
  return true;
}

// Copies the planted library beside the executable under both library names
// for the duration of a test.
class PlantedLibraries {
 public:
  PlantedLibraries() {
    std::string exeDir = Directory(ModulePath(nullptr));
    std::string source = exeDir + "\\planted\\ovg_planted.dll";
    for (const char* name : {"\\hid.dll", "\\setupapi.dll"}) {
      std::string target = exeDir + name;
      // The call comes before ok_ so that every copy is tried even after one fails; every target
      // is recorded, so the destructor deletes whatever was made.
      ok_ = CopyFileA(source.c_str(), target.c_str(), FALSE) && ok_;
      copies_.push_back(target);
    }
  }
  ~PlantedLibraries() {
    for (const std::string& copy : copies_) DeleteFileA(copy.c_str());
  }
  bool Ok() const { return ok_; }
  const std::vector<std::string>& Copies() const { return copies_; }

 private:
  bool ok_ = true;
  std::vector<std::string> copies_;
};

struct ChangeCounter {
  int changes = 0;
  int gauges = 0;
  void Change(void*) { ++changes; }
  bool Enumerate(THidDevice* dev, std::int32_t) {
    if (dev->Attributes().VendorID == 0x16C0 && dev->Attributes().ProductID == 0x2AA6) ++gauges;
    return true;
  }
};

TEST(WinHidBinding, BothLibrariesBindFromTheSystemDirectoryNotBesideTheExecutable) {
  PlantedLibraries planted;
  ASSERT_TRUE(planted.Ok());
  // The planted file is a loadable library that is recognisable as ours.
  HMODULE direct = LoadLibraryExA(planted.Copies()[0].c_str(), nullptr, 0);
  ASSERT_NE(direct, nullptr);
  EXPECT_NE(GetProcAddress(direct, "OvgPlantedLibrary"), nullptr);
  FreeLibrary(direct);

  // Both bindings succeed while the planted copies sit beside the executable, so the checks below
  // show they were passed over.
  ASSERT_TRUE(win32::BindSetupLibrary());
  ASSERT_TRUE(win32::BindHidLibrary());
  EXPECT_TRUE(win32::HidLibraryBound());
  std::string system = Lower(SystemDirectory());
  for (HMODULE module : {win32::SetupLibraryModule(), win32::HidLibraryModule()}) {
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(GetProcAddress(module, "OvgPlantedLibrary"), nullptr);
    EXPECT_EQ(Lower(Directory(ModulePath(module))), system) << ModulePath(module);
  }
  EXPECT_NE(win32::Hid().GetAttributes, nullptr);
  EXPECT_NE(win32::SetupApi().GetClassDevsA, nullptr);

  // The setup library counts its references; the HID library does not.
  ASSERT_TRUE(win32::BindSetupLibrary());
  // Bound twice now: the first release only drops the count, and the second unloads the module and
  // clears its function table.
  win32::ReleaseSetupLibrary();
  EXPECT_NE(win32::SetupLibraryModule(), nullptr);
  win32::ReleaseSetupLibrary();
  EXPECT_EQ(win32::SetupLibraryModule(), nullptr);
  EXPECT_EQ(win32::SetupApi().GetClassDevsA, nullptr);
  win32::ReleaseHidLibrary();
  EXPECT_FALSE(win32::HidLibraryBound());
  EXPECT_EQ(win32::Hid().GetAttributes, nullptr);
}

TEST(WinHidBinding, MissingLibraryLeavesNothingBound) {
  // Setting mode 0 first means the value read back shows any error mode LoadSystemLibrary left
  // behind.
  UINT previous = SetErrorMode(0);
  EXPECT_EQ(win32::LoadSystemLibrary("OvgNoSuchLibrary.dll"), nullptr);
  EXPECT_EQ(SetErrorMode(previous), 0u);  // the suppression was undone
}

TEST(WinHidBinding, FirstPassRunsFromTheLoopAndBroadcastsStartPasses) {
  PlantedLibraries planted;
  ASSERT_TRUE(planted.Ok());
  win32::WinHidPlatform platform;
  ChangeCounter counter;
  THidDeviceController controller(platform, nullptr, true);
  controller.SetOnDeviceChange(TNotifyEvent::Bind<&ChangeCounter::Change>(&counter));
  controller.SetOnEnumerate(THidEnumerateEvent::Bind<&ChangeCounter::Enumerate>(&counter));
  controller.EndLoading();
  ASSERT_TRUE(controller.HidLibraryBound());
  ASSERT_NE(platform.NotifyWindow(), nullptr);
  EXPECT_EQ(platform.ScanCount(), 0);  // nothing ran inside the constructor

  // The first pass arrives only through the pumped loop after EndLoading; its parameter of -1
  // marks it as forced.
  ASSERT_TRUE(PumpUntil([&] { return counter.changes == 1; }));
  EXPECT_EQ(platform.ScanCount(), 1);  // forced, even without any device
  EXPECT_EQ(controller.ChangeParam(), -1);
  controller.EnumerateDevices();
  EXPECT_EQ(counter.gauges, 0);

  // The broadcast the system sends when the device tree changes.
  DWORD_PTR result = 0;
  // The timeout with SMTO_ABORTIFHUNG keeps a hung top-level window from stalling the test. The
  // scan count reaches 2 only while messages are pumped, so the pass runs from the loop and not
  // inside the broadcast.
  SendMessageTimeoutA(HWND_BROADCAST, WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0, SMTO_ABORTIFHUNG, 2000, &result);
  ASSERT_TRUE(PumpUntil([&] { return platform.ScanCount() == 2; }));
  EXPECT_EQ(controller.ChangeParam(), 0);

  // Other device-change events start nothing.
  SendMessageA(platform.NotifyWindow(), WM_DEVICECHANGE, DBT_DEVICEARRIVAL, 0);
  // SendMessageA is handled before it returns, so the count can be checked at once.
  EXPECT_EQ(platform.ScanCount(), 2);
  EXPECT_EQ(platform.TakeNoticeError(), nullptr);

  // A -1 notice forces the change event again.
  PostMessageA(platform.NotifyWindow(), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, -1);
  EXPECT_TRUE(PumpUntil([&] { return counter.changes == 2; }));
}

TEST(WinHidBinding, DestroyingTheControllerRemovesTheWindowAndReleasesTheLibraries) {
  HWND window = nullptr;
  {
    win32::WinHidPlatform platform;
    THidDeviceController controller(platform);
    window = platform.NotifyWindow();
    ASSERT_NE(window, nullptr);
  }
  // The platform and controller are destroyed at the closing brace above, so the window handle is
  // stale here.
  EXPECT_FALSE(IsWindow(window));
  EXPECT_FALSE(win32::HidLibraryBound());
  EXPECT_EQ(win32::SetupLibraryModule(), nullptr);
  PumpMessages(50);  // the posted notice finds no window
}

}  // namespace
}  // namespace ovg::test
