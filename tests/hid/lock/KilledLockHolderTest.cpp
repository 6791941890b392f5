// The gauge lock of the system's HID platform across processes: a child
// holds it, this process is refused in both modes, and once the child is
// killed outright (SIGKILL, TerminateProcess) the lock is free at once, so
// a program that died in the middle of an update never blocks the gauge.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <thread>
#include <vector>

#include "SystemLock.h"
#include "base/ProcessLock.h"
#include "hid/ProcessHidLock.h"
#include "storage/ChildProcess.h"
#include "storage/FileAccess.h"
#include "support/TempFolder.h"

namespace ovg {
namespace {

#ifdef _WIN32
const std::string kHolder = files::ExeDirectory() + "ovg_lock_holder.exe";
#else
const std::string kHolder = files::ExeDirectory() + "ovg_lock_holder";
#endif

bool WaitForFile(const std::string& path) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!std::filesystem::exists(path)) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

TEST(GaugeLock, AKilledHolderLeavesTheGaugeFree) {
  test::TempFolder folder;
  // flock needs something to open; a plain file stands for the node.
  const std::string node = folder.File("hidraw-stand-in");
  std::ofstream(node) << "";
  test::SystemHidPlatform platform;

  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::string marker = folder.File("held-" + std::to_string(round));
    test::ChildProcess holder(kHolder, {node, marker});
    ASSERT_TRUE(WaitForFile(marker)) << "the holder never took the lock";
    EXPECT_EQ(platform.TryLock(node, HidLockMode::Exclusive).outcome, HidLockAttempt::Outcome::Busy);
    EXPECT_EQ(platform.TryLock(node, HidLockMode::Shared).outcome, HidLockAttempt::Outcome::Busy);
    EXPECT_TRUE(holder.Kill()) << "the holder had ended by itself";
    const HidLockAttempt after = platform.TryLock(node, HidLockMode::Exclusive);
    EXPECT_EQ(after.outcome, HidLockAttempt::Outcome::Held);
  }
}

// Programs of earlier versions named their Windows locks so: a new name
// would let an old program write a gauge, or the settings file, under a new
// one. The settings lock's path compares without regard to case or slash.
TEST(GaugeLock, WindowsNamesAreThoseOfEarlierVersions) {
  struct Case {
    ipc::LockTarget target;
    const char* name;
  } cases[] = {
      {{R"(\\?\hid#vid_16c0&pid_2aa6#7&1f2e3d4c&0&0000#{4d1e55b2-f16f-11cf-88cb-001111000030})", "gauge",
        ipc::LockScope::Machine},
       R"(Global\OVGauge_Up.gauge.025d80141f5326eb)"},
      {{R"(C:\Program Files\OVGauge\OVGauge_Up.ini)", "settings", ipc::LockScope::Session},
       R"(Local\OVGauge_Up.settings.cd1ab39fa643c681)"},
      {{"c:/program files/ovgauge/ovgauge_up.ini", "settings", ipc::LockScope::Session},
       R"(Local\OVGauge_Up.settings.cd1ab39fa643c681)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ipc::LockObjectName(c.target), c.name) << c.target.path;
}

// The lock by what survives a gauge's restart has names of its own, the
// same in every program that takes it: by serial number, and by USB port
// for a gauge without one.
TEST(GaugeLock, WindowsNamesOfTheLockByTheGaugesName) {
  struct Case {
    GaugeLockName name;
    const char* object;
  } cases[] = {
      {{GaugeLockName::By::Serial, "OVG-0001234"}, R"(Global\OVGauge_Up.gauge.serial.79850db7ff2ee97c)"},
      {{GaugeLockName::By::Port, "1-1.2"}, R"(Global\OVGauge_Up.gauge.port.9b36a7a004d956ae)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ipc::LockObjectName(GaugeNameLockTarget(c.name)), c.object) << c.name.text;
}

#ifndef _WIN32
// flock: identifications share the lock with each other, never with a writer,
// and two descriptors of one process count as two holders.
TEST(GaugeLock, FlockModesWithinOneProcess) {
  test::TempFolder folder;
  const std::string node = folder.File("hidraw-stand-in");
  std::ofstream(node) << "";
  test::SystemHidPlatform platform;
  HidLockAttempt reader = platform.TryLock(node, HidLockMode::Shared);
  ASSERT_EQ(reader.outcome, HidLockAttempt::Outcome::Held);
  EXPECT_EQ(platform.TryLock(node, HidLockMode::Shared).outcome, HidLockAttempt::Outcome::Held);
  EXPECT_TRUE(platform.TryLock(node, HidLockMode::Exclusive).Busy());
  reader.lock.reset();
  HidLockAttempt writer = platform.TryLock(node, HidLockMode::Exclusive);
  ASSERT_EQ(writer.outcome, HidLockAttempt::Outcome::Held);
  EXPECT_TRUE(platform.TryLock(node, HidLockMode::Shared).Busy());
  EXPECT_TRUE(platform.TryLock(node, HidLockMode::Exclusive).Busy());
  EXPECT_EQ(platform.TryLock(folder.File("missing"), HidLockMode::Exclusive).outcome,
            HidLockAttempt::Outcome::Unavailable);
}

// The lock by the gauge's name: a file made in the lock folder, readable by
// every user, locked like the node.
TEST(GaugeLock, TheNameLockIsAFileInTheLockFolder) {
  test::TempFolder folder;
  linux_hid::LinuxHidPlatform platform(folder.Path().string());
  const GaugeLockName name{GaugeLockName::By::Serial, "OVG-0001234"};
  HidLockAttempt writer = platform.TryLockGauge(name, HidLockMode::Exclusive);
  ASSERT_EQ(writer.outcome, HidLockAttempt::Outcome::Held);
  const std::string file = folder.File("OVGauge_Up.gauge.serial.79850db7ff2ee97c");
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  EXPECT_TRUE(platform.TryLockGauge(name, HidLockMode::Shared).Busy());
  EXPECT_FALSE(platform.TryLockGauge({GaugeLockName::By::Port, "OVG-0001234"}, HidLockMode::Exclusive).Busy());
  writer.lock.reset();
  EXPECT_EQ(platform.TryLockGauge(name, HidLockMode::Exclusive).outcome, HidLockAttempt::Outcome::Held);
}
#endif

// A lock taken, held and let go on a thread of its own, as ovgauge's
// workers hold theirs (a Windows mutex belongs to the thread that took it).
class HeldOnAThread {
 public:
  HeldOnAThread(HidPlatform& platform, const GaugeLockName& name, HidLockMode mode) {
    std::promise<HidLockAttempt::Outcome> taken;
    std::future<HidLockAttempt::Outcome> outcome = taken.get_future();
    thread_ = std::thread([&platform, name, mode, taken = std::move(taken), release = release_.get_future()]() mutable {
      const HidLockAttempt lock = platform.TryLockGauge(name, mode);
      taken.set_value(lock.outcome);
      release.wait();
    });
    outcome_ = outcome.get();
  }
  ~HeldOnAThread() {
    release_.set_value();
    thread_.join();
  }
  HeldOnAThread(const HeldOnAThread&) = delete;
  HeldOnAThread& operator=(const HeldOnAThread&) = delete;
  HidLockAttempt::Outcome Outcome() const { return outcome_; }

 private:
  std::promise<void> release_;
  std::thread thread_;
  HidLockAttempt::Outcome outcome_ = HidLockAttempt::Outcome::Unavailable;
};

// A hub's name, and the one of gauges whose port is unknown, is shared by
// writers of gauges with serial numbers and held alone by a writer of a
// gauge without one, on each system: Windows, whose mutex has no shared
// form, too.
TEST(GaugeLock, AHubsNameIsSharedByWritersOrHeldByOne) {
#ifdef _WIN32
  test::SystemHidPlatform platform;
#else
  test::TempFolder folder;
  test::SystemHidPlatform platform(folder.Path().string());
#endif
  using Outcome = HidLockAttempt::Outcome;
  for (const GaugeLockName& name : {GaugeLockName::GroupOf("1-1.3"), GaugeLockName::GroupOf("")}) {
    SCOPED_TRACE(name.Use());
    {
      std::vector<std::unique_ptr<HeldOnAThread>> sharing;
      for (int i = 0; i < 3; ++i) {
        sharing.push_back(std::make_unique<HeldOnAThread>(platform, name, HidLockMode::Shared));
        EXPECT_EQ(sharing.back()->Outcome(), Outcome::Held) << i;
      }
      EXPECT_EQ(HeldOnAThread(platform, name, HidLockMode::Exclusive).Outcome(), Outcome::Busy);
      EXPECT_EQ(HeldOnAThread(platform, GaugeLockName::GroupOf("1-2.1"), HidLockMode::Exclusive).Outcome(),
                Outcome::Held)
          << "another hub";
    }
    HeldOnAThread alone(platform, name, HidLockMode::Exclusive);
    EXPECT_EQ(alone.Outcome(), Outcome::Held);
    EXPECT_EQ(HeldOnAThread(platform, name, HidLockMode::Shared).Outcome(), Outcome::Busy);
    EXPECT_EQ(HeldOnAThread(platform, name, HidLockMode::Exclusive).Outcome(), Outcome::Busy);
  }
}

}  // namespace
}  // namespace ovg
