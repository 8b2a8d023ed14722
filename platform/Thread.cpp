/*
 * Runs a worker thread that starts suspended. Resume launches a detached std::thread holding a
 * shared reference that calls Execute. Execute records the kernel thread id, applies the nice
 * value, runs the body, then marks the thread finished. One mutex guards all the state, and one
 * condition variable wakes both WaitFor and PauseGate. The body finds its own object through a
 * thread-local pointer.
 */
#include "platform/Thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

// Set only while Execute runs, so PauseGate called on any other thread returns at once.
thread_local TThread* tCurrentThread = nullptr;

}  // namespace

int NiceValueOf(TThreadPriority priority) {
  switch (priority) {
    case TThreadPriority::tpIdle: return 19;
    case TThreadPriority::tpLowest: return 10;
    case TThreadPriority::tpLower: return 5;
    case TThreadPriority::tpNormal: return 0;
    case TThreadPriority::tpHigher: return -5;
    case TThreadPriority::tpHighest: return -10;
    case TThreadPriority::tpTimeCritical: return -20;
  }
  // Reached only for a value outside the enum, which gets the normal nice value.
  return 0;
}

uint32_t CurrentThreadId() { return static_cast<uint32_t>(syscall(SYS_gettid)); }

// make_shared needs a public constructor; the key keeps that constructor callable only from this
// class.
std::shared_ptr<TThread> TThread::CreateSuspended(std::function<void()> body, TThreadPriority priority) {
  return std::make_shared<TThread>(ConstructionKey(), std::move(body), priority);
}

TThread::TThread(ConstructionKey, std::function<void()> body, TThreadPriority priority)
    : body_(std::move(body)), priority_(priority) {}

TThread::~TThread() = default;

void TThread::Resume() {
  std::unique_lock lock(mutex_);
  suspended_ = false;
  if (!started_) {
    started_ = true;
    // The running body keeps the object alive until it returns.
    std::thread([self = shared_from_this()] { self->Execute(); }).detach();
  }
  // Wakes a body waiting in PauseGate after a Suspend.
  changed_.notify_all();
}

void TThread::Suspend() {
  std::lock_guard lock(mutex_);
  // Before the start or after the end, the flag stays as it is.
  if (started_ && !finished_) suspended_ = true;
}

bool TThread::Suspended() const {
  std::lock_guard lock(mutex_);
  return suspended_;
}

void TThread::SetPriority(TThreadPriority priority) {
  std::lock_guard lock(mutex_);
  priority_ = priority;
  // Raising above normal needs privileges; a refusal leaves the old value.
  if (threadId_ != 0) setpriority(PRIO_PROCESS, threadId_, NiceValueOf(priority));
}

TThreadPriority TThread::Priority() const {
  std::lock_guard lock(mutex_);
  return priority_;
}

uint32_t TThread::ThreadId() const {
  std::lock_guard lock(mutex_);
  return threadId_;
}

bool TThread::Finished() const {
  std::lock_guard lock(mutex_);
  return finished_;
}

void TThread::WaitFor() {
  std::unique_lock lock(mutex_);
  // A thread that never started returns at once; a started one waits for the notify at the end of
  // Execute.
  changed_.wait(lock, [this] { return !started_ || finished_; });
}

void TThread::PauseGate() {
  TThread* self = tCurrentThread;
  if (!self) return;
  std::unique_lock lock(self->mutex_);
  // Waits on the running thread's own mutex until Resume clears the flag.
  self->changed_.wait(lock, [self] { return !self->suspended_; });
}

void TThread::Execute() {
  tCurrentThread = this;
  {
    std::lock_guard lock(mutex_);
    threadId_ = CurrentThreadId();
    // Applied here because the id exists only once the thread runs; a SetPriority before that only
    // stores the value.
    setpriority(PRIO_PROCESS, threadId_, NiceValueOf(priority_));
  }
  body_();
  // Releases the body's captures on the worker before the thread is reported finished.
  body_ = nullptr;
  tCurrentThread = nullptr;
  std::lock_guard lock(mutex_);
  finished_ = true;
  changed_.notify_all();
}

}  // namespace platform
