#pragma once
// How a read thread reaches the owning (GUI) thread.
//
// A device's read thread hands every input report and every read error to
// the owning thread and waits until the handler there has returned, so the
// report buffer is never refilled while a handler reads it. The front end
// decides how the call travels: the Windows program serves the queue from its
// message loop, tests and the command line pump it themselves.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>

namespace ovg {

class HidDispatcher {
 public:
  virtual ~HidDispatcher() = default;

  // Called on a read thread: runs call on the owning thread and returns once
  // it has run. An exception the call raised is rethrown here.
  virtual void RunOnOwnerThread(const std::function<void()>& call) = 0;
  // Called on the owning thread while it waits for a read thread to end:
  // runs the calls that are waiting, or waits up to timeoutMs for one.
  virtual void ServePending(std::int32_t timeoutMs) = 0;
};

// A dispatcher built on a queue that the owning thread serves. The owner
// calls ServePending from its loop; Wake, if set, is called (on the read
// thread) each time a call is queued, so a message loop or a poll can be
// woken up to serve it.
class HidCallQueue : public HidDispatcher {
 public:
  HidCallQueue() = default;
  HidCallQueue(const HidCallQueue&) = delete;
  HidCallQueue& operator=(const HidCallQueue&) = delete;

  void SetWake(std::function<void()> wake);

  void RunOnOwnerThread(const std::function<void()>& call) override;
  void ServePending(std::int32_t timeoutMs) override;

  // Runs every queued call without waiting; the number run.
  int RunPending();

 private:
  struct Item {
    const std::function<void()>* call;
    bool done = false;
    std::exception_ptr error;
  };

  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable finished_;
  std::deque<Item*> items_;
  std::function<void()> wake_;
};

}  // namespace ovg
