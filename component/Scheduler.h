// The one-shot timer that the component's GUI-thread mode needs, as a small
// interface the front end provides: the window hands in one backed by its
// event loop; the command line and the tests use TLoopScheduler, a plain loop
// that the owning thread pumps.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace component {

class IScheduler {
 public:
  virtual ~IScheduler() = default;
  // Runs Callback once, DelayMs milliseconds from now, on the scheduler's own
  // thread (the GUI thread). May be called from any thread.
  virtual void Schedule(int delayMs, std::function<void()> callback) = 0;
};

// A plain loop: callbacks run on whichever thread calls RunNext or RunUntil.
class TLoopScheduler final : public IScheduler {
 public:
  using TClock = std::chrono::steady_clock;

  void Schedule(int delayMs, std::function<void()> callback) override;

  // Waits until the earliest callback is due (at most MaxWait, woken early by
  // a new Schedule) and runs it. True when a callback ran.
  bool RunNext(std::chrono::milliseconds maxWait);
  // Runs callbacks as they fall due until Done() holds or Timeout passes.
  // True when Done() held.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout);
  // Callbacks scheduled and not yet run.
  size_t Pending() const;
  // Every delay that Schedule was asked for, in call order.
  std::vector<int> RequestedDelays() const;

 private:
  struct TEntry {
    TClock::time_point due;
    unsigned long long order;
    std::function<void()> callback;
  };
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<TEntry> entries_;
  std::vector<int> delays_;
  unsigned long long nextOrder_ = 0;
};

}  // namespace component
