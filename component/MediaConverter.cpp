// The component: properties, the task list operations, running the queue,
// the event dispatchers, stop, pause and resume.
#include "component/MediaConverter.h"

#include <algorithm>
#include <utility>

#include "binding/AVUtilHlpr.h"
#include "binding/Libraries.h"
#include "binding/legacy/Log.h"
#include "component/LogRouting.h"
#include "component/Messages.h"
#include "platform/Cores.h"

namespace component {

platform::TThreadPriority ToThreadPriority(TConvertPriority priority) {
  switch (priority) {
    case TConvertPriority::tpIdle: return platform::TThreadPriority::tpIdle;
    case TConvertPriority::tpLowest: return platform::TThreadPriority::tpLowest;
    case TConvertPriority::tpLower: return platform::TThreadPriority::tpLower;
    case TConvertPriority::tpNormal: return platform::TThreadPriority::tpNormal;
  }
  return platform::TThreadPriority::tpNormal;
}

TCustomMediaConverter::TCustomMediaConverter(IScheduler* scheduler)
    : FProbe(std::make_unique<TAVProbe>()), FScheduler(scheduler ? scheduler : &FDefaultScheduler) {
  RegisterComponent(this);
}

TCustomMediaConverter::~TCustomMediaConverter() { ShutDown(); }

void TCustomMediaConverter::ShutDown() {
  if (FShutDown) return;
  FShutDown = true;
  // No more library lines for this component; then wait for an event in
  // progress, stop the queue and take the tasks out under the lock.
  UnregisterComponent(this);
  FAliveToken.reset();
  std::vector<std::unique_ptr<TFFmpeg>> tasks;
  {
    std::lock_guard lock(FLock);
    FPendingCount = 0;
    FStopped = true;
    ++FGeneration;
    tasks = FTasks.ExtractAll();
  }
  // Outside the lock: a finishing worker still reports (and is ignored, its
  // task being gone) while its task waits for it.
  for (auto& task : tasks) task->StopRequested = true;
  tasks.clear();
}

const char* TCustomMediaConverter::GetVersion() { return msg::kVersion; }

void TCustomMediaConverter::SetLogLevel(TLogLevel level) {
  FLogLevel = level;
  if (binding::LibrariesLoaded()) {
    binding::legacy::av_log_set_level(static_cast<int>(level) - 1);
    binding::LogThreshold = binding::legacy::av_log_get_level();
  }
}

void TCustomMediaConverter::SetProgressInterval(int milliseconds) {
  FProgressInterval = milliseconds <= 100 ? 100 : milliseconds;
}

bool TCustomMediaConverter::LoadLibraries(const std::string& path, bool versioned) {
  if (!binding::LoadLibraries(path, versioned)) {
    FLastErrMsg = binding::LibraryLoadError();
    return false;
  }
  binding::AVUtilHlpr->av_log_set_callback(&LibraryLogCallback);
  binding::legacy::av_log_set_level(static_cast<int>(FLogLevel) - 1);
  binding::LogThreshold = binding::legacy::av_log_get_level();
  return true;
}

void TCustomMediaConverter::ConnectHandlers(TFFmpeg& task) {
  task.LogHandler = [this](engine::TCustomFFmpeg* sender, int level, const std::string& message) {
    DoLog(sender, level, message);
  };
  task.ProgressHandler = [this](engine::TCustomFFmpeg* sender, int frameNumber, int fps, int currentDurationMs,
                                float quality, float bitRate, int64_t currentSize, int totalOutputDurationMs) {
    DoProgress(sender, frameNumber, fps, currentDurationMs, quality, bitRate, currentSize, totalOutputDurationMs);
  };
  task.TerminateHandler = [this](engine::TCustomFFmpeg* sender) { DoTerminate(sender); };
}

int TCustomMediaConverter::AddInputTask(const std::string& fileName, const TInputOptions* options) {
  auto task = std::make_unique<TFFmpeg>();
  task->Verify.Enabled = VerifyOutputs;
  try {
    task->Reset();
    task->SetVerbose(static_cast<int>(FLogLevel) - 1);
    if (options) {
      task->InputOptions = *options;
      if (task->InputOptions.FileName.empty()) task->InputOptions.FileName = fileName;
      task->ParseOptionText(task->InputOptions.ExtraOptions);
      task->ApplyInputOptions();
    } else {
      ResetInputOptions(task->InputOptions);
    }
    if (!task->OpenInputFile(fileName)) {
      FLastErrMsg = task->LastErrorMessage;
      return -1;
    }
  } catch (const std::exception& error) {
    FLastErrMsg = error.what();
    return -1;
  } catch (...) {
    FLastErrMsg = msg::kUnknownError;
    return -1;
  }
  ConnectHandlers(*task);
  std::lock_guard lock(FLock);
  return FTasks.Add(std::move(task));
}

bool TCustomMediaConverter::SetTaskOutput(int index, const std::string& fileName, const TOutputOptions* options) {
  TFFmpeg* task;
  {
    std::lock_guard lock(FLock);
    task = &FTasks.Items(index);  // raises for a bad index
  }
  try {
    if (options) {
      task->OutputOptions = *options;
      if (task->OutputOptions.FileName.empty()) task->OutputOptions.FileName = fileName;
      task->ParseOptionText(task->OutputOptions.ExtraOptions);
      task->ApplyOutputOptions();
      const TOutputOptions& outputOptions = task->OutputOptions;
      if (outputOptions.CustomHook) {
        task->CustomHookHandler = [this](engine::TCustomFFmpeg* sender, platform::TBitmap& bitmap, int frameNumber,
                                         int64_t pts, bool& update, bool& stopHook) {
          DoCustomHook(sender, bitmap, frameNumber, pts, update, stopHook);
        };
      } else if (outputOptions.BeforeHook) {
        task->BeforeHookHandler = [this](engine::TCustomFFmpeg* sender, int64_t pts, THookAction& action) {
          DoBeforeHook(sender, pts, action);
        };
      } else {
        task->Options.HookRanges = ParseHookRanges(outputOptions.HookRangesText);
        task->Counters.HookRangeIndex = 0;
      }
    } else {
      ResetOutputOptions(task->OutputOptions);
    }
    if (!task->OpenOutputFile(fileName)) {
      FLastErrMsg = task->LastErrorMessage;
      return false;
    }
    return true;
  } catch (const std::exception& error) {
    FLastErrMsg = error.what();
    return false;
  } catch (...) {
    FLastErrMsg = msg::kUnknownError;
    return false;
  }
}

void TCustomMediaConverter::DeleteTask(int index) {
  std::unique_ptr<TFFmpeg> task;
  {
    std::lock_guard lock(FLock);
    task = FTasks.Extract(index);
  }
  // Freed outside the lock: a task still running waits here for its worker,
  // which may need the lock to report.
}

void TCustomMediaConverter::ClearTaskList() {
  std::vector<std::unique_ptr<TFFmpeg>> tasks;
  {
    std::lock_guard lock(FLock);
    tasks = FTasks.ExtractAll();
    FLastErrMsg.clear();
    FThreadCount = 0;
    ++FGeneration;
  }
}

int TCustomMediaConverter::TaskCount() const {
  std::lock_guard lock(FLock);
  return FTasks.Count();
}

TFFmpeg& TCustomMediaConverter::Task(int index) const {
  std::lock_guard lock(FLock);
  return FTasks.Items(index);
}

// ---- running the queue ------------------------------------------------------

void TCustomMediaConverter::RunTasks(int threadCount) {
  // Held throughout, so that a task ending at once cannot start the next one
  // before this loop is done with the counters.
  std::lock_guard lock(FLock);
  ClearLogList();
  FNextIndex = 0;
  FFinishedCount = 0;
  FThreadCount = threadCount;
  FPendingCount = FTasks.Count();
  FStopped = false;
  int n = threadCount;
  while (FPendingCount > 0) {
    StartNext();
    if (--n <= 0) break;
  }
}

void TCustomMediaConverter::StartNext() {
  std::lock_guard lock(FLock);
  if (FPendingCount <= 0) return;
  --FPendingCount;
  // The index is taken before the start: a task that ends inside StartTask
  // starts the next one from within, and that one must be the following task.
  const int index = FNextIndex++;
  if (FThreadCount <= 0) {
    std::weak_ptr<int> alive = FAliveToken;
    const unsigned generation = FGeneration;
    FScheduler->Schedule(100, [this, alive, index, generation] {
      if (alive.lock()) StartTaskOnTimer(index, generation);
    });
  } else {
    StartTask(index);
  }
}

int TCustomMediaConverter::CoreShare() const {
  const int machine = platform::UsableCores();
  const int tasksAtOnce = std::clamp(std::min(FThreadCount, FTasks.Count()), 1, machine) * std::max(ConvertersAtOnce, 1);
  return std::max(1, machine / tasksAtOnce);
}

void TCustomMediaConverter::StartTask(int index) {
  std::unique_lock lock(FLock);
  if (FThreadCount <= 0) {
    const unsigned generation = FGeneration;
    lock.unlock();
    StartTaskOnTimer(index, generation);
    return;
  }
  if (FStopped || index < 0 || index >= FTasks.Count()) return;
  TFFmpeg& task = FTasks.Items(index);
  task.ProgressIntervalUs = static_cast<int64_t>(FProgressInterval) * 1000;
  task.SetVerbose(static_cast<int>(FLogLevel) - 1);
  task.CoreShare = CoreShare();
  auto thread = task.Start(true, ToThreadPriority(FThreadPriority));
  task.FWorker = thread;
  if (thread) {
    thread->Resume();  // the worker records its id as its first step
  } else {
    task.ThreadId = 0;
  }
}

void TCustomMediaConverter::StartTaskOnTimer(int index, unsigned generation) {
  TFFmpeg* task = nullptr;
  {
    std::lock_guard lock(FLock);
    if (generation != FGeneration || FStopped || index < 0 || index >= FTasks.Count()) return;
    task = &FTasks.Items(index);
    task->ProgressIntervalUs = static_cast<int64_t>(FProgressInterval) * 1000;
    task->SetVerbose(static_cast<int>(FLogLevel) - 1);
    task->CoreShare = CoreShare();
    task->ThreadId = platform::CurrentThreadId();
  }
  // The whole conversion runs here, on the GUI thread, without the lock: the
  // library may log from helper threads meanwhile, and those lines need it.
  task->Start(false);
}

// ---- dispatchers --------------------------------------------------------------

void TCustomMediaConverter::DoTerminate(engine::TCustomFFmpeg* sender) {
  std::lock_guard lock(FLock);
  if (!sender) {
    if (OnTerminate) OnTerminate(-1, true, false, std::string());
    ClearLogList();
    return;
  }
  const int index = FTasks.IndexOf(sender);
  if (index < 0) return;  // a task taken out of the queue
  TFFmpeg& task = FTasks.Items(index);
  if (OnTerminate) OnTerminate(task.TaskIndex, task.Finished, task.Failed, task.FailMessage, task.Warnings);
  // The thread is done with this task: later lines of that thread (or of the
  // GUI thread, in the GUI-thread mode) belong to no task.
  task.ThreadId = 0;
  ++FFinishedCount;
  if (FPendingCount > 0) {
    StartNext();
  } else if (FFinishedCount >= FTasks.Count()) {
    if (OnTerminate) OnTerminate(-1, true, false, std::string());
    ClearLogList();
  }
}

void TCustomMediaConverter::DoProgress(engine::TCustomFFmpeg* sender, int frameNumber, int fps,
                                       int currentDurationMs, float quality, float bitRate, int64_t currentSize,
                                       int totalOutputDurationMs) {
  std::lock_guard lock(FLock);
  if (!OnProgress) return;
  const int index = FTasks.IndexOf(sender);
  if (index < 0) return;
  OnProgress(index, frameNumber, fps, currentDurationMs, quality, bitRate, currentSize, totalOutputDurationMs);
}

void TCustomMediaConverter::DoLog(engine::TCustomFFmpeg* sender, int level, const std::string& msg) {
  std::lock_guard lock(FLock);
  if (!OnLog) return;
  int index = -1;
  if (sender) {
    index = FTasks.IndexOf(sender);
    if (index < 0) return;  // a task taken out of the queue
  }
  const TLogLevel logLevel = level < 0 ? llQuiet : level >= 4 ? llAll : static_cast<TLogLevel>(level + 1);
  OnLog(index, logLevel, msg);
}

void TCustomMediaConverter::DoBeforeHook(engine::TCustomFFmpeg* sender, int64_t pts, THookAction& hookAction) {
  // Per frame and without the lock: the task's own index, which only changes
  // while no task runs.
  if (OnBeforeHook) OnBeforeHook(static_cast<TFFmpeg*>(sender)->TaskIndex, pts, hookAction);
}

void TCustomMediaConverter::DoCustomHook(engine::TCustomFFmpeg* sender, platform::TBitmap& bitmap, int frameNumber,
                                         int64_t pts, bool& update, bool& stopHook) {
  if (OnCustomHook) OnCustomHook(static_cast<TFFmpeg*>(sender)->TaskIndex, bitmap, frameNumber, pts, update, stopHook);
}

void TCustomMediaConverter::LogLibraryLine(uint32_t threadId, int level, const std::string& line) {
  std::lock_guard lock(FLock);
  DoLog(FTasks.FindByThreadId(threadId), level, line);
}

// ---- stop, pause, resume --------------------------------------------------------

void TCustomMediaConverter::StopAllTasks() {
  std::lock_guard lock(FLock);
  FPendingCount = 0;
  FStopped = true;
  for (int i = 0; i < FTasks.Count(); ++i) FTasks.Items(i).Stop();
}

void TCustomMediaConverter::PauseAllTasks() {
  std::lock_guard lock(FLock);
  for (int i = 0; i < FTasks.Count(); ++i) FTasks.Items(i).Pause();
}

void TCustomMediaConverter::ResumeAllTasks() {
  std::lock_guard lock(FLock);
  for (int i = 0; i < FTasks.Count(); ++i) FTasks.Items(i).Resume();
}

}  // namespace component
