// The gauge lock of the system's HID platform across processes: a child
// holds it, this process is refused in both modes, and once the child is
// killed outright (SIGKILL, TerminateProcess) the lock is free at once, so
// a program that died in the middle of an update never blocks the gauge.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "SystemLock.h"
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
#endif

}  // namespace
}  // namespace ovg
