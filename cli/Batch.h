// Runs a batch on one converter whose queue runs Jobs tasks at once: each
// file's task is built (input opened, output created) only when one of the
// Jobs slots is free for it, started on the converter's own worker, and freed
// when it ends, so open files and memory stay the same whatever the number of
// files. The batch waits for the tasks' termination events (and the stop
// signal), never on a timer.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cli/BatchEvents.h"
#include "cli/OutputPlan.h"
#include "component/MediaConverter.h"
#include "profiles/Controls.h"
#include "profiles/TaskBuilder.h"

namespace cli {

struct TBatchSettings {
  profiles::TTaskSettings Task;
  std::string OutputFile;  // one named output file (a single input); empty: OutputFolder
  std::string Extension;   // the format's extension, ".mp4"
  bool Overwrite = false;
  bool SkipExisting = false;
  bool Verbose = false;    // engine log lines on stderr
  int Jobs = 1;
  bool Verify = true;      // each output read back before it is "Done"
};

class TBatch {
 public:
  TBatch(const profiles::TProfileControls& controls, TBatchSettings settings, std::vector<std::string> inputs,
         IBatchEvents& events);
  ~TBatch();
  TBatch(const TBatch&) = delete;
  TBatch& operator=(const TBatch&) = delete;

  // Loads the media libraries; false with the reason.
  bool LoadLibraries(const std::string& path, std::string& error);
  // Converts every file, or stops when StopSignal() is set; files that never
  // started then end "Abort".
  void Run();
  bool AnyFailed() const { return anyFailed_; }
  // A file ended with a warning (an input that ended short).
  bool AnyWarned() const { return anyWarned_; }

  // Each row once it has ended and every row before it has been reported,
  // so in input order; the row's texts other than its input are released
  // afterwards, so that a long batch does not grow.
  std::function<void(const TFileRow&)> RowReported;

 private:
  struct TSlot;
  // Builds and starts the task of File in Slot; false when the file ended
  // at once (skipped or failed) and the slot is still free.
  bool StartFile(TSlot& slot, int file);
  // The slot whose task is the converter's task at Index (under mutex_);
  // null for none.
  TSlot* SlotOfTask(int index);
  // Wakes Run: a task ended or the stop signal came.
  void Wake();
  void WaitForWake();
  // Builds the file's task with Task's settings and runs it; false when
  // building failed (the row then ended "Fail" and the slot is free).
  bool Launch(TSlot& slot, int file, const profiles::TTaskSettings& task);
  void FinishFile(TSlot& slot);
  // Takes the slot's task out of the converter and frees it.
  void ForgetTask(TSlot& slot);
  void EndRow(int file);
  void Connect();
  std::string FailReason(const TSlot& slot, const std::string& message) const;

  const profiles::TProfileControls& controls_;
  TBatchSettings settings_;
  std::vector<TFileRow> rows_;
  size_t reported_ = 0;  // rows before this one are reported
  bool anyFailed_ = false;
  bool anyWarned_ = false;
  IBatchEvents& events_;
  TOutputPlan plan_;
  std::vector<std::unique_ptr<TSlot>> slots_;
  component::TOutputOptions outputOptions_;
  std::mutex mutex_;  // the slots' tasks and ending state (taken under the converter's lock)
  int wake_[2] = {-1, -1};  // a pipe: the tasks' ends and the stop signal write, Run reads
  std::mutex logMutex_;
  std::thread::id mainThread_ = std::this_thread::get_id();
  const TSlot* building_ = nullptr;  // main thread only
  // Last, so that it goes first: its workers report into the members above.
  component::TMediaConverter converter_;
};

}  // namespace cli
