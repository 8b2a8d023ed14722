/*
 * Keeps one-shot callbacks in a mutex-guarded vector, each with its due time and a sequence
 * number. Schedule may run on any thread: it appends an entry and wakes any waiter. The pumping
 * thread calls RunNext or RunUntil, which take the earliest due entry under the lock and run it
 * after releasing the lock. Pending and RequestedDelays let a caller inspect what is still queued
 * and every delay asked for.
 */
#include "component/Scheduler.h"

#include <algorithm>

namespace component {

void TLoopScheduler::Schedule(int delayMs, std::function<void()> callback) {
  {
    std::lock_guard lock(mutex_);
    // A negative delay is clamped to zero, so the entry is due at once. The increasing order
    // number makes equal due times run in the order they were scheduled.
    entries_.push_back({TClock::now() + std::chrono::milliseconds(std::max(delayMs, 0)), nextOrder_++,
                        std::move(callback)});
    // The raw request is recorded, so Schedule(-5, f) appears as -5 here even though it ran as 0.
    delays_.push_back(delayMs);
  }
  changed_.notify_all();
}

bool TLoopScheduler::RunNext(std::chrono::milliseconds maxWait) {
  const auto deadline = TClock::now() + maxWait;
  std::function<void()> callback;
  {
    std::unique_lock lock(mutex_);
    for (;;) {
      // A linear scan on every pass; ties on due time go to the lower order number.
      auto earliest = std::min_element(entries_.begin(), entries_.end(), [](const TEntry& a, const TEntry& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
      });
      const auto now = TClock::now();
      if (earliest != entries_.end() && earliest->due <= now) {
        callback = std::move(earliest->callback);
        entries_.erase(earliest);
        break;
      }
      if (now >= deadline) return false;
      const auto wake = earliest != entries_.end() ? std::min(earliest->due, deadline) : deadline;
      // Wakes on a new Schedule, on a timeout or spuriously; the loop then searches again, so any
      // of these is harmless.
      changed_.wait_until(lock, wake);
    }
  }
  // Run outside the lock: the callback may schedule the next one.
  callback();
  return true;
}

bool TLoopScheduler::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = TClock::now() + timeout;
  while (!done()) {
    const auto now = TClock::now();
    // done() is checked once more at the deadline, so a condition that became true during the last
    // slice still counts as success.
    if (now >= deadline) return done();
    // Short slices, so that a condition set by another thread is seen soon.
    RunNext(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                     std::chrono::milliseconds(20)));
  }
  return true;
}

size_t TLoopScheduler::Pending() const {
  std::lock_guard lock(mutex_);
  return entries_.size();
}

std::vector<int> TLoopScheduler::RequestedDelays() const {
  std::lock_guard lock(mutex_);
  return delays_;
}

}  // namespace component
