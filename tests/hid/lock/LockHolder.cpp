// Takes the platform's exclusive lock on a gauge path, says so by creating
// a marker file, and holds it until it is killed: ovg_lock_holder PATH MARKER.
// Exit status 1 when the lock cannot be taken.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "SystemLock.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: ovg_lock_holder PATH MARKER\n");
    return 2;
  }
  ovg::test::SystemHidPlatform platform;
  const ovg::HidLockAttempt held = platform.TryLock(argv[1], ovg::HidLockMode::Exclusive);
  if (held.lock == nullptr) return 1;
  std::ofstream(argv[2]) << "held\n";
  for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
}
