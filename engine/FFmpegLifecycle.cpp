// The engine's life cycle: start checks, the run on a worker thread or the
// caller's, termination, stop, pause and resume.
#include "engine/FFmpeg.h"
#include "engine/Messages.h"

namespace engine {

TFFmpegThread::TFFmpegThread(TCustomFFmpeg& engine, platform::TThreadPriority priority)
    : thread_(platform::TThread::CreateSuspended([&engine] { engine.Run(); }, priority)) {}

void TCustomFFmpeg::Log(int level, const std::string& message) const {
  if (LogHandler) LogHandler(const_cast<TCustomFFmpeg*>(this), level, message);
}

std::shared_ptr<TFFmpegThread> TCustomFFmpeg::Start(bool threaded, platform::TThreadPriority priority) {
  // A task stopped before it ever ran has its termination on the way: it
  // must neither start nor terminate a second time.
  if (Running || Terminated || StopRequested) return nullptr;
  const char* refusal = Options.OutputFileCount <= 0  ? msg::kNoOutputFile
                        : Options.InputFileCount <= 0 ? msg::kNoInputFile
                                                      : nullptr;
  if (refusal) {
    FreeResources();
    Log(-1, refusal);
    Failed = true;
    FailMessage = refusal;
    NotifyTerminate();
    return nullptr;
  }
  Running = true;
  StopRequested = Finished = Terminated = InputReadError = false;
  Warnings.clear();
  WrittenFiles.clear();
  if (!threaded) {
    Run();
    return nullptr;
  }
  auto thread = std::make_shared<TFFmpegThread>(*this, priority);
  std::lock_guard lock(workerMutex_);
  WorkerThread = thread;
  return thread;
}

void TCustomFFmpeg::Run() {
  Finished = false;
  try {
    Transcode();
  } catch (const std::exception& error) {
    Log(-1, error.what());
    Failed = true;
    FailMessage = error.what();
  } catch (...) {
    Log(-1, "Unknown error");
    Failed = true;
    FailMessage = "Unknown error";
  }
  CloseOpenCodecs();
  FreeResources();
  if (Finished && !Failed) {
    try {
      CheckOutputs();
    } catch (const std::exception& error) {
      Log(-1, error.what());
      Failed = true;
      FailMessage = error.what();
    }
  }
  NotifyTerminate();
}

void TCustomFFmpeg::NotifyTerminate() {
  Running = false;
  Terminated = true;
  {
    std::lock_guard lock(workerMutex_);
    WorkerThread.reset();
  }
  if (TerminateHandler) TerminateHandler(this);
}

void TCustomFFmpeg::Stop() {
  std::lock_guard lock(workerMutex_);
  if (Running) {
    StopRequested = true;
    if (WorkerThread && WorkerThread->Suspended()) WorkerThread->Resume();
    return;
  }
  // A queued task that never started: its termination is delivered from a
  // thread of its own, once, however often Stop is called. The stop request
  // marks it (Reset clears it, so a reset engine can be stopped again).
  if (!Terminated && !StopRequested) {
    StopRequested = true;
    terminateThread_ =
        platform::TThread::CreateSuspended([this] { NotifyTerminate(); }, platform::TThreadPriority::tpIdle);
    terminateThread_->Resume();
  }
}

void TCustomFFmpeg::Pause() {
  std::lock_guard lock(workerMutex_);
  if (WorkerThread && !WorkerThread->Suspended()) WorkerThread->Suspend();
}

void TCustomFFmpeg::Resume() {
  std::lock_guard lock(workerMutex_);
  if (WorkerThread && WorkerThread->Suspended()) WorkerThread->Resume();
}

}  // namespace engine
