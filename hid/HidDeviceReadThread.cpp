#include <algorithm>
#include <chrono>

#include "hid/HidControllerClass.h"

namespace ovg {

namespace {
// How often StopReadThread looks whether the loop has ended while it serves
// the loop's calls.
constexpr std::int32_t kStopPollMs = 5;
}  // namespace

THidDeviceReadThread::THidDeviceReadThread(THidDevice& device)
    // The input-report length is fetched here, on the owning thread, so the
    // loop itself does not touch the device handle.
    : device_(device), reportBuffer_(device.InputReportLength()) {
  thread_ = std::thread([this] { Execute(); });
}

THidDeviceReadThread::~THidDeviceReadThread() {
  Terminate();
  WaitFor();
}

void THidDeviceReadThread::Terminate() {
  {
    std::lock_guard lock(pauseMutex_);
    terminate_ = true;
  }
  pauseWake_.notify_all();
}

void THidDeviceReadThread::WaitFor() {
  if (!thread_.joinable()) return;
  // The loop may be waiting for a handler call on this thread; serving the
  // calls while waiting keeps the two threads from waiting for each other.
  HidDispatcher* dispatcher = device_.dispatcher_;
  while (!finished_) {
    if (dispatcher != nullptr) {
      dispatcher->ServePending(kStopPollMs);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMs));
    }
  }
  thread_.join();
}

void THidDeviceReadThread::Execute() {
  bool pending = false;
  try {
    Loop(pending);
  } catch (...) {
    // An error raised by a handler ends the loop; the thread object stays
    // with the device until StopReadThread.
  }
  // Leave no read outstanding on a buffer that is about to go away.
  if (pending) device_.CancelPendingRead();
  device_.ReleaseReaderChannel();
  finished_ = true;
}

void THidDeviceReadThread::Loop(bool& pending) {
  while (!terminate_) {
    pending = false;
    std::fill(reportBuffer_.begin(), reportBuffer_.end(), std::uint8_t{0});
    auto length = static_cast<std::int32_t>(reportBuffer_.size());
    if (!device_.ReadInputReport(reportBuffer_.data(), length)) {
      lastError_ = device_.ReadError();
      DeliverError();
      Pause(device_.ThreadSleepTime());
      continue;
    }
    pending = true;
    while (!terminate_) {
      if (device_.WaitForInputReport(device_.ThreadSleepTime())) {
        pending = false;
        break;
      }
    }
    if (terminate_) break;
    bytesRead_ = device_.CompletedReadBytes();
    if (bytesRead_ != 0) DeliverData();
  }
}

void THidDeviceReadThread::Pause(std::int32_t ms) {
  std::unique_lock lock(pauseMutex_);
  pauseWake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return terminate_.load(); });
}

void THidDeviceReadThread::DeliverData() {
  device_.dispatcher_->RunOnOwnerThread([this] {
    const THidDataEvent& handler = device_.DataHandler();
    if (!handler) return;
    auto size = static_cast<std::uint16_t>((bytesRead_ & 0xFFFF) - 1);
    handler(&device_, reportBuffer_[0], reportBuffer_.data() + 1, size);
  });
}

void THidDeviceReadThread::DeliverError() {
  device_.dispatcher_->RunOnOwnerThread([this] {
    const THidDataErrorEvent& handler = device_.DataErrorHandler();
    if (handler) handler(&device_, lastError_);
  });
}

}  // namespace ovg
