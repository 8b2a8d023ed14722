// The converter component: a queue of conversion tasks built from two option
// records, run on worker threads (or one after another on the GUI thread),
// with progress, termination, log and hook notifications as events, and the
// media probe the window uses when files are added.
//
// Events are raised on the thread that produced them (normally the task's
// worker thread); OnProgress, OnLog and OnTerminate run one at a time under
// the component's lock, the hook events without it. Assign the events while
// no task runs. A handler must not wait for a task to end, and must not log
// through the media library (the library log callback takes the component
// list's lock first and this component's lock second).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "component/AVProbe.h"
#include "component/OptionRecords.h"
#include "component/Scheduler.h"
#include "engine/FFmpeg.h"
#include "engine/verify/DeviceProfile.h"

namespace component {

enum TLogLevel { llQuiet, llError, llInfo, llDebug, llAll };
enum class TConvertPriority { tpIdle, tpLowest, tpLower, tpNormal };
using engine::THookAction;

using TProgressEvent = std::function<void(int AIndex, int AFrameNumber, int AFPS, int ACurrentDuration,
                                          float AQuality, float ABitRate, int64_t ACurrentSize,
                                          int ATotalOutputDuration)>;
// The warnings of a task that finished all the same (an input that ended
// short: "the input ended at 00:03.2 of 00:06.0"); empty for most runs.
using TWarnings = std::vector<std::string>;

// OnTerminate: the task's index, whether it finished, whether it failed, the
// failure's message and its warnings. A handler takes the first four
// (AIndex, AFinished, AException, AMessage) or all five (..., AWarnings).
class TTerminateEvent {
 public:
  using THandler =
      std::function<void(int AIndex, bool AFinished, bool AException, const std::string& AMessage,
                          const TWarnings& AWarnings)>;

  TTerminateEvent() = default;
  TTerminateEvent(std::nullptr_t) {}
  template <class F>
    requires std::is_invocable_v<F&, int, bool, bool, const std::string&, const TWarnings&>
  TTerminateEvent(F handler) : FHandler(std::move(handler)) {}
  template <class F>
    requires(!std::is_invocable_v<F&, int, bool, bool, const std::string&, const TWarnings&> &&
             std::is_invocable_v<F&, int, bool, bool, const std::string&>)
  TTerminateEvent(F handler) {
    if constexpr (std::is_constructible_v<bool, F&>)
      if (!static_cast<bool>(handler)) return;  // an empty function is no handler
    FHandler = [handler = std::move(handler)](int index, bool finished, bool exception, const std::string& message,
                                              const TWarnings&) mutable {
      handler(index, finished, exception, message);
    };
  }

  explicit operator bool() const { return static_cast<bool>(FHandler); }
  void operator()(int AIndex, bool AFinished, bool AException, const std::string& AMessage,
                  const TWarnings& AWarnings = {}) const {
    FHandler(AIndex, AFinished, AException, AMessage, AWarnings);
  }

 private:
  THandler FHandler;
};

using TLogEvent = std::function<void(int AIndex, TLogLevel ALogLevel, const std::string& AMsg)>;
using TBeforeHookEvent = std::function<void(int AIndex, int64_t APTS, THookAction& AHookAction)>;
using TCustomHookEvent = std::function<void(int AIndex, platform::TBitmap& ABitmap, int AFrameNumber, int64_t APTS,
                                            bool& AUpdate, bool& AStopHook)>;

// Whether a task's output is read back before its termination, and for
// which player (set by whoever builds the task).
struct TVerifySettings {
  bool Enabled = true;
  // The player the output is for (its rules are checked too); none for a
  // format without a player.
  const engine::TDeviceProfile* Device = nullptr;
};

// What the read-back of a task's output found (read it in OnTerminate).
struct TVerification {
  bool Done = false;    // the output was read back to its end
  bool Passed = false;
  std::string Device;   // the player's name ("iPod"); empty for a format without one
  int Checks = 0;       // the rules it was held against
  std::string Failure;  // the first broken rule (also the task's FailMessage)
};

// "verified for iPod", or "verified: plays to its end" for a format without
// a player; empty unless the output passed.
std::string VerifiedText(const TVerification& verification);

// One task: an engine that also keeps its two records and its queue position.
class TFFmpeg : public engine::TCustomFFmpeg {
 public:
  TFFmpeg();
  // Stops a running worker and waits for it before the task's own members go.
  ~TFFmpeg() override;

  int TaskIndex = -1;
  // The thread that runs the task (0 when none); library log lines are routed by it.
  std::atomic<uint32_t> ThreadId{0};
  TInputOptions InputOptions;
  TOutputOptions OutputOptions;
  TVerifySettings Verify;
  TVerification Verification;
  // Applies FileFormat, StartTimeMs and ProgramId of InputOptions.
  void ApplyInputOptions();
  // Applies OutputOptions from FileFormat to Genre, then the target preset.
  void ApplyOutputOptions();

 protected:
  // Records the worker's id before the conversion starts, so that library log
  // lines of the whole run reach this task.
  void Transcode() override;
  // Reads the finished output back (on the worker thread, before the
  // termination notice); a failed check fails the task with its reason.
  void CheckOutputs() override;

 private:
  friend class TCustomMediaConverter;
  std::shared_ptr<engine::TFFmpegThread> FWorker;  // set when started threaded
};

// Owns its tasks; TaskIndex follows each task's position.
class TFFmpegList {
 public:
  int Count() const { return static_cast<int>(FItems.size()); }
  // Raises std::out_of_range for a bad index.
  TFFmpeg& Items(int index) const;
  int Add(std::unique_ptr<TFFmpeg> task);
  void Delete(int index);
  void Clear();
  TFFmpeg* FindByThreadId(uint32_t threadId) const;
  // The position of a task of this list, -1 for any other engine.
  int IndexOf(const engine::TCustomFFmpeg* engine) const;
  // Removes the task at index (or all) without freeing it.
  std::unique_ptr<TFFmpeg> Extract(int index);
  std::vector<std::unique_ptr<TFFmpeg>> ExtractAll();

 private:
  std::vector<std::unique_ptr<TFFmpeg>> FItems;
};

class TCustomMediaConverter {
 public:
  // Scheduler: runs the one-shot timer of RunTasks(0) on the GUI thread;
  // none uses the component's own TLoopScheduler (see DefaultScheduler).
  explicit TCustomMediaConverter(IScheduler* scheduler = nullptr);
  virtual ~TCustomMediaConverter();
  TCustomMediaConverter(const TCustomMediaConverter&) = delete;
  TCustomMediaConverter& operator=(const TCustomMediaConverter&) = delete;

  std::string About;  // free text, no effect
  // Converters of this process that run their tasks beside this one's (a
  // batch of several converters): each task's codecs get their share of the
  // machine's cores, so that tasks at once do not crowd each other out.
  int ConvertersAtOnce = 1;
  // Each new task's output is read back before its termination notice
  // (TVerifySettings::Enabled of the tasks added from now on).
  bool VerifyOutputs = true;

  bool LoadLibraries(const std::string& path, bool versioned);
  // The new task's index, or -1 with LastErrMsg set.
  int AddInputTask(const std::string& fileName, const TInputOptions* options);
  // False with LastErrMsg set; the task stays in the queue.
  bool SetTaskOutput(int index, const std::string& fileName, const TOutputOptions* options);
  void DeleteTask(int index);
  void ClearTaskList();
  const std::string& LastErrMsg() const { return FLastErrMsg; }
  TAVProbe& Probe() { return *FProbe; }
  int TaskCount() const;
  // The task at index (std::out_of_range when there is none).
  TFFmpeg& Task(int index) const;

  void RunTasks(int threadCount);
  // Starts the task at Index, added after RunTasks (ThreadCount > 0), on a
  // worker of its own at once. A batch that builds each task only when one of
  // its ThreadCount slots frees adds it and starts it here, so open files and
  // memory stay those of ThreadCount tasks whatever the batch's length; the
  // caller frees each task (DeleteTask) once it has ended. The final notice
  // (-1) then follows each moment no such task runs. False, and nothing
  // starts, when the queue was stopped, runs on the GUI thread, Index is bad
  // or the task's worker was refused.
  bool RunAddedTask(int index);
  void StopAllTasks();
  void PauseAllTasks();
  void ResumeAllTasks();

  // The component's own plain-loop scheduler (pumped by its owner when no
  // scheduler was given).
  TLoopScheduler& DefaultScheduler() { return FDefaultScheduler; }

  // Dispatchers called by the engines (Sender first).
  virtual void DoBeforeHook(engine::TCustomFFmpeg* sender, int64_t pts, THookAction& hookAction);
  virtual void DoCustomHook(engine::TCustomFFmpeg* sender, platform::TBitmap& bitmap, int frameNumber, int64_t pts,
                            bool& update, bool& stopHook);
  virtual void DoLog(engine::TCustomFFmpeg* sender, int level, const std::string& msg);
  virtual void DoProgress(engine::TCustomFFmpeg* sender, int frameNumber, int fps, int currentDurationMs,
                          float quality, float bitRate, int64_t currentSize, int totalOutputDurationMs);
  virtual void DoTerminate(engine::TCustomFFmpeg* sender);

 protected:
  TLogLevel GetLogLevel() const { return FLogLevel; }
  void SetLogLevel(TLogLevel level);
  int GetProgressInterval() const { return FProgressInterval; }
  // Values <= 100 are stored as 100.
  void SetProgressInterval(int milliseconds);
  TConvertPriority GetThreadPriority() const { return FThreadPriority; }
  void SetThreadPriority(TConvertPriority priority) { FThreadPriority = priority; }
  static const char* GetVersion();

  void StartNext();
  void StartTask(int index);
  // The cores each task of this queue run may use.
  int CoreShare() const;
  // Stops every task and waits for its worker, once. The workers call this
  // object's virtual dispatchers, so the most derived class's destructor
  // calls it before its own part of the object goes.
  void ShutDown();

  TProgressEvent OnProgress;
  TTerminateEvent OnTerminate;
  TLogEvent OnLog;
  TBeforeHookEvent OnBeforeHook;
  TCustomHookEvent OnCustomHook;

 private:
  friend void RouteLibraryLine(uint32_t threadId, int level, const std::string& line);
  // One library log line of ThreadId: to this component's task on that thread, or with no task.
  void LogLibraryLine(uint32_t threadId, int level, const std::string& line);
  void ConnectHandlers(TFFmpeg& task);
  // Runs a task on the calling (GUI) thread, from the one-shot timer.
  void StartTaskOnTimer(int index, unsigned generation);

  mutable std::recursive_mutex FLock;
  TFFmpegList FTasks;
  std::unique_ptr<TAVProbe> FProbe;
  std::string FLastErrMsg;
  int FThreadCount = 0;
  int FNextIndex = -1;
  int FPendingCount = 0;
  int FFinishedCount = 0;
  // StopAllTasks ran: nothing of this queue run starts any more.
  bool FStopped = false;
  // RunAddedTask started a task: the queue grows as it runs, so ThreadCount,
  // not the tasks now in the list, says how many run at once.
  bool FAddedWhileRunning = false;
  // Tasks started by RunAddedTask and not yet terminated; the final notice
  // (-1) of a growing queue comes when it falls to 0 (the queue ran dry).
  int FAddedRunning = 0;
  // Increased whenever the queue is replaced, so a timer of an old queue does nothing.
  unsigned FGeneration = 0;
  TLogLevel FLogLevel = llInfo;
  int FProgressInterval = 500;
  TConvertPriority FThreadPriority = TConvertPriority::tpNormal;
  TLoopScheduler FDefaultScheduler;
  IScheduler* FScheduler;
  // Pending timers hold a weak reference: after destruction they do nothing.
  std::shared_ptr<int> FAliveToken = std::make_shared<int>(0);
  bool FShutDown = false;
};

// Publishes the properties and events.
class TMediaConverter : public TCustomMediaConverter {
 public:
  using TCustomMediaConverter::TCustomMediaConverter;
  ~TMediaConverter() override { ShutDown(); }

  TLogLevel LogLevel() const { return GetLogLevel(); }
  void LogLevel(TLogLevel level) { SetLogLevel(level); }
  int ProgressInterval() const { return GetProgressInterval(); }
  void ProgressInterval(int milliseconds) { SetProgressInterval(milliseconds); }
  TConvertPriority ThreadPriority() const { return GetThreadPriority(); }
  void ThreadPriority(TConvertPriority priority) { SetThreadPriority(priority); }
  static std::string Version() { return GetVersion(); }

  using TCustomMediaConverter::OnBeforeHook;
  using TCustomMediaConverter::OnCustomHook;
  using TCustomMediaConverter::OnLog;
  using TCustomMediaConverter::OnProgress;
  using TCustomMediaConverter::OnTerminate;
};

// The engine's priority of a worker thread.
platform::TThreadPriority ToThreadPriority(TConvertPriority priority);

}  // namespace component
