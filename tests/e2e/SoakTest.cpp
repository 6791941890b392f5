// The window left open for days, shortened: two gauges are plugged in and
// pulled out again and again (one at a time, each plug a new device
// instance), every plug must be identified, and now and then START UPDATE
// (with Ctrl, so both images) runs to its end. The program is never
// restarted. What the system counts of its process (handles, GDI and USER
// objects, private memory) is sampled after every cycle and must stay flat
// once the first cycles have passed.
//
// OVG_SOAK_CYCLES (default 100) and OVG_SOAK_UPDATES (default 5) set the
// length; OVG_SOAK_CSV names a file for every sample (scripts/soak-window.sh
// runs the long form and writes its figures).
#include <windows.h>
#include <psapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "driver/Driver.h"
#include "front/win32/MainWindow.h"

namespace ovg::e2e {
namespace {

using namespace ovg::win32;

constexpr int kIdentifyMs = 20000;
constexpr int kUpdateMs = 240000;

struct Sample {
  int cycle = 0;
  DWORD handles = 0;
  DWORD gdi = 0;
  DWORD user = 0;
  SIZE_T privateBytes = 0;  // private memory, or what Wine reports instead
  SIZE_T workingSet = 0;
};

// The handles a process holds, from the system's list of every handle:
// Wine answers GetProcessHandleCount with 0, but lists the handles its
// server keeps (as Windows does).
DWORD HandleCount(HANDLE process) {
  struct Entry {
    ULONG pid;
    BYTE type;
    BYTE flags;
    USHORT handle;
    PVOID object;
    ACCESS_MASK access;
  };
  using Query = LONG(NTAPI*)(ULONG, PVOID, ULONG, PULONG);
  const auto query = reinterpret_cast<Query>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQuerySystemInformation")));
  DWORD count = 0;
  if (query != nullptr) {
    constexpr ULONG kSystemHandleInformation = 16;
    constexpr LONG kInfoLengthMismatch = static_cast<LONG>(0xC0000004);
    std::vector<BYTE> buffer(1 << 20);
    ULONG length = 0;
    LONG status;
    while ((status = query(kSystemHandleInformation, buffer.data(), static_cast<ULONG>(buffer.size()), &length)) ==
           kInfoLengthMismatch) {
      buffer.resize(buffer.size() * 2);
    }
    if (status >= 0) {
      const ULONG entries = *reinterpret_cast<const ULONG*>(buffer.data());
      const auto* entry = reinterpret_cast<const Entry*>(buffer.data() + sizeof(ULONG_PTR));
      const DWORD pid = GetProcessId(process);
      for (ULONG i = 0; i < entries; ++i) count += entry[i].pid == pid ? 1 : 0;
    }
  }
  DWORD reported = 0;
  if (GetProcessHandleCount(process, &reported) && reported > 0) count = reported;
  return count;
}

Sample Measure(HANDLE process, int cycle) {
  Sample s;
  s.cycle = cycle;
  s.handles = HandleCount(process);
  s.gdi = GetGuiResources(process, GR_GDIOBJECTS);
  s.user = GetGuiResources(process, GR_USEROBJECTS);
  PROCESS_MEMORY_COUNTERS_EX memory{};
  memory.cb = sizeof memory;
  if (GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory)) {
    // Wine leaves PrivateUsage at 0; its pagefile usage stands in.
    s.privateBytes = memory.PrivateUsage != 0 ? memory.PrivateUsage : memory.PagefileUsage;
    s.workingSet = memory.WorkingSetSize;
  }
  return s;
}

int EnvNumber(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && std::atoi(value) > 0 ? std::atoi(value) : fallback;
}

TEST(WindowSoak, PlugsUpdatesAndNothingGrows) {
  const int cycles = EnvNumber("OVG_SOAK_CYCLES", 100);
  const int updates = std::min(EnvNumber("OVG_SOAK_UPDATES", 5), cycles);
  ScenarioPlace place = MakeScenarioPlace("ovg-soak");
  ASSERT_FALSE(place.program.empty()) << "OVG_E2E_PROGRAM is not set";
  FarmDriver& farm = *place.farm;
  ProgramDriver app(ProgramDriver::Options{place.program, place.work, farm.Root(), {}});
  ASSERT_TRUE(app.Start()) << app.Error();

  auto waitForChange = [](const std::function<bool()>& condition, int timeoutMs) {
    return WaitForDeviceChange(condition, timeoutMs, 20);
  };

  const std::string serials[2] = {"OVG-SOAK-A", "OVG-SOAK-B"};
  std::vector<Sample> samples{Measure(app.Process(), 0)};
  int updatesDone = 0;
  const int updateEvery = cycles / updates;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    const std::string& serial = serials[cycle % 2];
    const auto instance = static_cast<unsigned>(cycle);
    farm.Plug(instance, "serial " + serial + "\nneeds-update\n");
    FarmDriver::AnnounceDeviceChange();
    ASSERT_TRUE(waitForChange(
        [&] {
          const auto entries = app.ListEntries(kIdCbDevices);
          return entries == std::vector<std::string>{serial} && app.Enabled(kIdButSet) &&
                 app.Text(kIdLabSDBios) != "---";
        },
        kIdentifyMs))
        << "cycle " << cycle << ": " << serial << " not identified; status \"" << app.StatusText() << "\"";

    if (cycle % updateEvery == 0 && updatesDone < updates) {
      // The stand-in replaces its state file as the gauge changes: a read
      // that meets the replacement finds nothing, and is read again.
      auto runsEnded = [&] {
        for (;;) {
          const std::string value = farm.Info(serial)["updates_ended"];
          if (!value.empty()) return std::stoi(value);
          Sleep(10);
        }
      };
      const int before = runsEnded();
      ASSERT_TRUE(app.ClickWithCtrl(kIdButStart, [&] { return app.StatusText() == "Writing Bios"; }))
          << app.Error();
      ASSERT_TRUE(WaitUntil([&] { return runsEnded() > before; }, kUpdateMs, 100))
          << "cycle " << cycle << ": the update did not end; status \"" << app.StatusText() << "\"";
      ASSERT_TRUE(WaitUntil([&] { return app.Enabled(kIdButExit); }, kIdentifyMs));
      ++updatesDone;
    }

    farm.Unplug(instance);
    FarmDriver::AnnounceDeviceChange();
    ASSERT_TRUE(waitForChange([&] { return app.ListEntries(kIdCbDevices).empty(); }, kIdentifyMs))
        << "cycle " << cycle << ": the unplug was not noticed";
    samples.push_back(Measure(app.Process(), cycle));
  }
  EXPECT_EQ(updatesDone, updates);

  if (const char* csv = std::getenv("OVG_SOAK_CSV")) {
    if (FILE* out = std::fopen(csv, "w")) {
      std::fprintf(out, "cycle,handles,gdi_objects,user_objects,private_bytes,working_set_bytes\n");
      for (const Sample& s : samples) {
        std::fprintf(out, "%d,%lu,%lu,%lu,%llu,%llu\n", s.cycle, s.handles, s.gdi, s.user,
                     static_cast<unsigned long long>(s.privateBytes), static_cast<unsigned long long>(s.workingSet));
      }
      std::fclose(out);
    }
  }
  // Flat after the first cycles: the warm-up is the first tenth, at least
  // ten cycles and the first update (whose buffers stay); from there on
  // nothing may grow beyond a small margin.
  const std::size_t warm = std::max({std::size_t{10}, samples.size() / 10, static_cast<std::size_t>(updateEvery)});
  ASSERT_GT(samples.size(), warm);
  const Sample& base = samples[warm];
  Sample most = base;
  for (std::size_t i = warm; i < samples.size(); ++i) {
    most.handles = std::max(most.handles, samples[i].handles);
    most.gdi = std::max(most.gdi, samples[i].gdi);
    most.user = std::max(most.user, samples[i].user);
    most.privateBytes = std::max(most.privateBytes, samples[i].privateBytes);
    most.workingSet = std::max(most.workingSet, samples[i].workingSet);
  }
  const Sample& last = samples.back();
  std::printf("%d cycles, %d updates; start / after %zu cycles / end / most after warm-up:\n", cycles, updatesDone,
              warm);
  std::printf("  handles       %lu / %lu / %lu / %lu\n", samples[0].handles, base.handles, last.handles, most.handles);
  std::printf("  GDI objects   %lu / %lu / %lu / %lu\n", samples[0].gdi, base.gdi, last.gdi, most.gdi);
  std::printf("  USER objects  %lu / %lu / %lu / %lu\n", samples[0].user, base.user, last.user, most.user);
  std::printf("  private KiB   %llu / %llu / %llu / %llu\n",
              static_cast<unsigned long long>(samples[0].privateBytes / 1024),
              static_cast<unsigned long long>(base.privateBytes / 1024),
              static_cast<unsigned long long>(last.privateBytes / 1024),
              static_cast<unsigned long long>(most.privateBytes / 1024));
  std::printf("  working set KiB %llu / %llu / %llu / %llu\n",
              static_cast<unsigned long long>(samples[0].workingSet / 1024),
              static_cast<unsigned long long>(base.workingSet / 1024),
              static_cast<unsigned long long>(last.workingSet / 1024),
              static_cast<unsigned long long>(most.workingSet / 1024));
  EXPECT_GT(base.handles, 0u) << "the handle count is not reported";
  EXPECT_LE(most.handles, base.handles + 8) << "handles grow";
  EXPECT_LE(most.gdi, base.gdi + 4) << "GDI objects grow";
  EXPECT_LE(most.user, base.user + 4) << "USER objects grow";
  EXPECT_LE(most.privateBytes, base.privateBytes + 2 * 1024 * 1024) << "private memory grows";
  ASSERT_TRUE(app.Close());
}

}  // namespace
}  // namespace ovg::e2e
