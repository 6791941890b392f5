/*
 * Carries calls from read threads to the owning thread. RunOnOwnerThread queues a pointer to an
 * item on its own stack, wakes the owner and blocks until RunPending has run the call and marked
 * it done, rethrowing any exception it caught. ServePending waits up to timeoutMs for a queued
 * item, then drains the queue.
 */
#include "hid/HidDispatcher.h"

#include <chrono>
#include <utility>

namespace ovg {

void HidCallQueue::SetWake(std::function<void()> wake) {
  std::lock_guard lock(mutex_);
  wake_ = std::move(wake);
}

void HidCallQueue::RunOnOwnerThread(const std::function<void()>& call) {
  // The item lives on this stack; that holds only because this call returns only after done is
  // set.
  Item item{&call, false, nullptr};
  std::function<void()> wake;
  {
    std::lock_guard lock(mutex_);
    items_.push_back(&item);
    wake = wake_;
  }
  queued_.notify_all();
  // Wake runs after the mutex is released.
  if (wake) wake();
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return item.done; });
  if (item.error) std::rethrow_exception(item.error);
}

int HidCallQueue::RunPending() {
  int run = 0;
  for (;;) {
    Item* item = nullptr;
    {
      std::lock_guard lock(mutex_);
      if (items_.empty()) break;
      item = items_.front();
      items_.pop_front();
    }
    std::exception_ptr error;
    // The call runs unlocked, so other threads can queue meanwhile.
    try {
      (*item->call)();
    } catch (...) {
      error = std::current_exception();
    }
    {
      // Once done is set the waiting thread may return and free the item,
      // so nothing touches it afterwards.
      std::lock_guard lock(mutex_);
      item->error = error;
      item->done = true;
    }
    finished_.notify_all();
    ++run;
  }
  return run;
}

void HidCallQueue::ServePending(std::int32_t timeoutMs) {
  {
    std::unique_lock lock(mutex_);
    queued_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return !items_.empty(); });
  }
  RunPending();
}

}  // namespace ovg
