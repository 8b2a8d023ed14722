// A worker thread in the manner of the desktop toolkit's thread class: created
// suspended, started by Resume, with a priority and a pause gate.
//
// Suspend cannot stop a thread at an arbitrary point here; instead the body
// calls PauseGate() at its safe points and waits there while suspended. The
// thread object is shared between its owner and the running body, so a thread
// that "frees itself" simply drops the last reference when its body returns.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace platform {

enum class TThreadPriority { tpIdle, tpLowest, tpLower, tpNormal, tpHigher, tpHighest, tpTimeCritical };

// The nice value that stands for a priority (tpIdle lowest).
int NiceValueOf(TThreadPriority priority);

// The calling thread's id as the component records it.
uint32_t CurrentThreadId();

class TThread : public std::enable_shared_from_this<TThread> {
 public:
  // Creates a suspended thread that will run Body once resumed.
  static std::shared_ptr<TThread> CreateSuspended(std::function<void()> body,
                                                  TThreadPriority priority = TThreadPriority::tpNormal);
  // Only CreateSuspended makes threads (the key cannot be made elsewhere).
  struct ConstructionKey {
   private:
    friend class TThread;
    ConstructionKey() = default;
  };
  TThread(ConstructionKey, std::function<void()> body, TThreadPriority priority);
  ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // The first Resume starts the body; later ones open the pause gate.
  void Resume();
  // Closes the pause gate: the body waits at its next PauseGate().
  void Suspend();
  bool Suspended() const;
  void SetPriority(TThreadPriority priority);
  TThreadPriority Priority() const;
  // The id of the running thread (0 before it started).
  uint32_t ThreadId() const;
  bool Finished() const;
  // Blocks until the body has returned (returns at once if it never started).
  void WaitFor();

  // Called by the body of the current thread: waits while the thread is suspended.
  // Does nothing on a thread that is not a TThread.
  static void PauseGate();

 private:
  void Execute();

  std::function<void()> body_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  TThreadPriority priority_;
  bool started_ = false;
  bool suspended_ = true;
  bool finished_ = false;
  uint32_t threadId_ = 0;
};

}  // namespace platform
