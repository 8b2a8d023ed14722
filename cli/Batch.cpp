#include "cli/Batch.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <poll.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/StopSignals.h"
#include "cli/UnfinishedMark.h"
#include "profiles/RowTexts.h"

namespace cli {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

struct TBatch::TSlot {
  int Number = 0;             // for the stop signal's list of files being written
  const component::TFFmpeg* Task = nullptr;  // its task in the converter (under mutex_)
  int File = -1;              // the file converting here, -1 when free
  std::string Temporary;      // the name written under until the end
  profiles::TRowTexts Probe;  // the file's probe, made once for the row
  bool Replaces = false;      // an existing file is replaced on "Done"
  bool Copied = false;        // the task copies the input's streams
  TClock::time_point Start;
  // Set by the task's termination notice (under mutex_).
  bool Ended = false, Finished = false, Failed = false;
  std::string Message;
  std::vector<std::string> Warnings;
  component::TVerification Verification;
  int LastMs = -1;
};

namespace {

bool Exists(const std::string& path) {
  std::error_code error;
  return fs::symlink_status(path, error).type() != fs::file_type::not_found && !error;
}

void RemoveFile(const std::string& path) {
  std::error_code ignored;
  fs::remove(path, ignored);
}

// Every occurrence of From in Text replaced by To.
std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

std::string NamePartOf(const std::string& path) { return fs::path(path).filename().string(); }

// The system's reason when the file cannot be opened for reading, else empty.
std::string OpenFailure(const std::string& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return std::strerror(errno);
  if (S_ISDIR(info.st_mode)) return std::strerror(EISDIR);
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::strerror(errno);
  ::close(fd);
  return std::string();
}

}  // namespace

TBatch::TBatch(const profiles::TProfileControls& controls, TBatchSettings settings, std::vector<std::string> inputs,
               IBatchEvents& events)
    : controls_(controls), settings_(std::move(settings)), events_(events), plan_(settings_.Overwrite, inputs) {
  for (auto& input : inputs) {
    rows_.emplace_back();
    rows_.back().Input = std::move(input);
  }
  for (int n = 0; n < settings_.Jobs; ++n) {
    slots_.push_back(std::make_unique<TSlot>());
    slots_.back()->Number = n;
  }
  converter_.VerifyOutputs = settings_.Verify;
  // Non-blocking: the signal handler and the workers never wait on it.
  if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) wake_[0] = wake_[1] = -1;
  Connect();
}

TBatch::~TBatch() {
  converter_.OnProgress = nullptr;
  converter_.OnTerminate = nullptr;
  converter_.OnLog = nullptr;
  SetStopWake(-1);
  for (int fd : wake_)
    if (fd >= 0) ::close(fd);
}

bool TBatch::LoadLibraries(const std::string& path, std::string& error) {
  if (converter_.LoadLibraries(path, true)) return true;
  error = converter_.LastErrMsg();
  return false;
}

TBatch::TSlot* TBatch::SlotOfTask(int index) {
  if (index < 0 || index >= converter_.TaskCount()) return nullptr;
  const component::TFFmpeg* task = &converter_.Task(index);
  for (auto& slot : slots_)
    if (slot->Task == task) return slot.get();
  return nullptr;
}

void TBatch::Wake() {
  if (wake_[1] < 0) return;
  const char byte = 'e';
  const ssize_t ignored = ::write(wake_[1], &byte, 1);
  (void)ignored;
}

void TBatch::WaitForWake() {
  if (wake_[0] < 0) {
    // No pipe (out of descriptors): look again shortly.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return;
  }
  pollfd wait{wake_[0], POLLIN, 0};
  while (::poll(&wait, 1, -1) < 0 && errno == EINTR) {
    // The stop signal interrupted the wait; its byte is in the pipe.
  }
  char bytes[64];
  while (::read(wake_[0], bytes, sizeof bytes) > 0) {
  }
}

// The converter's events run on the tasks' workers under the converter's
// lock; they find their file's slot under mutex_ (taken after that lock).
void TBatch::Connect() {
  converter_.OnProgress = [this](int index, int frames, int fps, int currentMs, float, float, int64_t size,
                                 int totalMs) {
    int file;
    {
      std::lock_guard lock(mutex_);
      TSlot* slot = SlotOfTask(index);
      if (!slot) return;
      slot->LastMs = currentMs;
      file = slot->File;
    }
    events_.Progress(file, rows_[static_cast<size_t>(file)], {frames, fps, currentMs, totalMs, size});
  };
  converter_.OnTerminate = [this](int index, bool finished, bool exception, const std::string& message,
                                  const component::TWarnings& warnings) {
    if (index < 0) return;  // the queue ran dry; the batch counts its files itself
    {
      std::lock_guard lock(mutex_);
      TSlot* slot = SlotOfTask(index);
      if (!slot) return;
      slot->Finished = finished;
      slot->Failed = exception;
      slot->Message = message;
      slot->Warnings = warnings;
      slot->Verification = converter_.Task(index).Verification;
      slot->Ended = true;
    }
    Wake();
  };
  if (!settings_.Verbose) return;
  converter_.OnLog = [this](int index, component::TLogLevel, const std::string& line) {
    const TSlot* slot = nullptr;
    if (std::this_thread::get_id() == mainThread_ && building_) {
      // A line of the file being built: its task may not be in a slot yet.
      slot = building_;
    } else if (index >= 0) {
      std::lock_guard lock(mutex_);
      slot = SlotOfTask(index);
    }
    if (!slot || slot->File < 0) return;
    const TFileRow& row = rows_[static_cast<size_t>(slot->File)];
    std::string text = ReplaceAll(line, NamePartOf(slot->Temporary), NamePartOf(row.Output));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::lock_guard lock(logMutex_);
    std::fprintf(stderr, "%s: %s\n", row.Input.c_str(), text.c_str());
  };
}

std::string TBatch::FailReason(const TSlot& slot, const std::string& message) const {
  const TFileRow& row = rows_[static_cast<size_t>(slot.File)];
  std::string reason = ReplaceAll(message, slot.Temporary, row.Output);
  // Engine texts often start with the file's name, which the report shows anyway.
  if (reason.rfind(row.Input + ": ", 0) == 0) reason.erase(0, row.Input.size() + 2);
  return reason.empty() ? "the conversion failed" : reason;
}

bool TBatch::StartFile(TSlot& slot, int file) {
  TFileRow& row = rows_[static_cast<size_t>(file)];
  slot.File = file;
  slot.Start = TClock::now();
  slot.Temporary.clear();
  const std::string plain = settings_.OutputFile.empty()
                                ? TOutputPlan::PlainName(settings_.Task.OutputFolder, row.Input, settings_.Extension)
                                : settings_.OutputFile;
  const std::string earlier = plan_.EarlierName(plain);
  // The row's one probe of its input: its length for the skip check (when
  // its packets cannot be read), its frame rate, picture and sound for the
  // task, and with --copy-fitting the streams' facts the copy is decided
  // from (its library lines are the row's).
  building_ = &slot;
  slot.Probe = profiles::ProbeRow(converter_.Probe(), row.Input, settings_.Task.CopyFitting);
  building_ = nullptr;
  if (settings_.SkipExisting && IsCompleteOutput(row.Input, slot.Probe.Source.DurationUs, earlier)) {
    plan_.Reserve(earlier);
    row.Output = earlier;
    row.Status = "Skip";
    EndRow(file);
    slot.File = -1;
    return false;
  }
  row.Output = plan_.Claim(plain);
  slot.Replaces = Exists(row.Output);
  slot.Temporary = TOutputPlan::TemporaryName(row.Output);
  return Launch(slot, file, settings_.Task);
}

bool TBatch::Launch(TSlot& slot, int file, const profiles::TTaskSettings& task) {
  TFileRow& row = rows_[static_cast<size_t>(file)];
  {
    std::lock_guard lock(mutex_);
    slot.Task = nullptr;
    slot.Ended = slot.Finished = slot.Failed = false;
    slot.Message.clear();
    slot.Warnings.clear();
    slot.Verification = {};
    slot.LastMs = -1;
  }
  building_ = &slot;
  SetWritingFile(slot.Number, slot.Temporary.c_str());
  const profiles::TBuiltTask built = profiles::BuildConversionTask(
      converter_, controls_, {row.Input, slot.Probe.VideoSize, slot.Temporary, slot.Probe.Source}, task,
      outputOptions_);
  building_ = nullptr;
  slot.Copied = built.Copied;
  // Values lowered to the player's limits are said without -v too (with it,
  // the engine's log has them).
  if (!settings_.Verbose) {
    std::lock_guard lock(logMutex_);
    for (const std::string& note : built.Notes) std::fprintf(stderr, "%s: %s\n", row.Input.c_str(), note.c_str());
  }
  std::string reason = built.Message;
  if (built.Result == profiles::TBuildResult::Added) {
    const component::TFFmpeg* added = &converter_.Task(built.TaskIndex);
    {
      std::lock_guard lock(mutex_);
      slot.Task = added;
    }
    events_.Started(file, row);
    if (converter_.RunAddedTask(built.TaskIndex)) return true;
    // Not started: the batch was stopped meanwhile; the file never ran.
    ForgetTask(slot);
    RemoveFile(slot.Temporary);
    SetWritingFile(slot.Number, nullptr);
    row.Output.clear();
    row.Status = "Abort";
    EndRow(file);
    slot.File = -1;
    return false;
  }
  // Nothing runs: a task made before a building error has no output.
  if (built.TaskIndex >= 0) converter_.DeleteTask(built.TaskIndex);
  RemoveFile(slot.Temporary);
  SetWritingFile(slot.Number, nullptr);
  if (built.Result == profiles::TBuildResult::InputRefused)
    if (const std::string system = OpenFailure(row.Input); !system.empty()) reason = system;
  row.Message = FailReason(slot, reason);
  row.Output.clear();
  row.Status = "Fail";
  EndRow(file);
  slot.File = -1;
  return false;
}

void TBatch::ForgetTask(TSlot& slot) {
  const component::TFFmpeg* task;
  {
    std::lock_guard lock(mutex_);
    task = slot.Task;
    slot.Task = nullptr;
  }
  // Frees the engine (its worker is done and its files are closed); the
  // other tasks move up in the queue.
  for (int index = 0; task && index < converter_.TaskCount(); ++index) {
    if (&converter_.Task(index) == task) {
      converter_.DeleteTask(index);
      break;
    }
  }
}

void TBatch::FinishFile(TSlot& slot) {
  ForgetTask(slot);
  const int file = slot.File;
  TFileRow& row = rows_[static_cast<size_t>(file)];
  bool finished, failed;
  std::string message;
  component::TVerification verification;
  {
    std::lock_guard lock(mutex_);
    finished = slot.Finished;
    failed = slot.Failed;
    message = slot.Message;
    row.DurationMs = slot.LastMs;
    row.Warnings = std::move(slot.Warnings);
    slot.Warnings.clear();
    verification = slot.Verification;
  }
  if (failed && slot.Copied && !StopSignal()) {
    // A copy that failed (its read-back too) is converted after all:
    // copying is a speed-up, and a speed-up never fails a file.
    {
      std::lock_guard lock(logMutex_);
      std::fprintf(stderr, "%s: the copy failed (%s); converting\n", row.Input.c_str(), FailReason(slot, message).c_str());
    }
    RemoveFile(slot.Temporary);
    row.Warnings.clear();
    profiles::TTaskSettings plain = settings_.Task;
    plain.CopyFitting = false;
    Launch(slot, file, plain);
    return;
  }
  const bool done = !failed && finished;
  row.Status = failed ? "Fail" : done ? profiles::DoneText(slot.Copied) : "Abort";
  // A stopped file stays, short but playable, unless it would replace one;
  // so does a file that failed its read-back, for the user to look into.
  const bool unverified = failed && verification.Done && !verification.Passed;
  bool keep = done || ((row.Status == "Abort" || unverified) && !slot.Replaces);
  // Such a file is marked unfinished before it takes the output's name, so a
  // later --skip-existing converts it again, however close to the end it
  // stopped; one that cannot be marked is not kept.
  if (keep && !done && Exists(slot.Temporary) && !MarkUnfinished(slot.Temporary, row.Output)) {
    keep = false;
    std::lock_guard lock(logMutex_);
    std::fprintf(stderr, "%s: %s could not be marked unfinished; removed\n", row.Input.c_str(), row.Output.c_str());
  }
  if (keep && Exists(slot.Temporary)) {
    if (std::rename(slot.Temporary.c_str(), row.Output.c_str()) != 0) {
      message = row.Output + ": " + std::strerror(errno);
      row.Status = "Fail";
      failed = true;
      if (!done) RemoveUnfinishedMark(row.Output);
    } else if (done) {
      RemoveUnfinishedMark(row.Output);
    }
  }
  RemoveFile(slot.Temporary);
  SetWritingFile(slot.Number, nullptr);
  if (failed) row.Message = FailReason(slot, message);
  std::error_code error;
  const bool made = keep && (!failed || unverified) && fs::is_regular_file(row.Output, error);
  if (!made) row.Output.clear();
  row.OutputSize = made ? static_cast<int64_t>(fs::file_size(row.Output, error)) : -1;
  row.Verified = done && verification.Passed;
  row.VerifiedDevice = verification.Device;
  row.VerifiedChecks = verification.Checks;
  row.ElapsedSeconds = std::chrono::duration<double>(TClock::now() - slot.Start).count();
  EndRow(file);
  slot.File = -1;
  // The engine's buffers went back to the allocator; hand the free pages
  // back to the system, so a long batch does not keep the high-water mark of
  // every heap its workers used.
  ::malloc_trim(0);
}

void TBatch::EndRow(int file) {
  const TFileRow& row = rows_[static_cast<size_t>(file)];
  anyFailed_ = anyFailed_ || row.Status == "Fail";
  anyWarned_ = anyWarned_ || !row.Warnings.empty();
  events_.Ended(file, row);
  for (; reported_ < rows_.size() && !rows_[reported_].Status.empty(); ++reported_) {
    TFileRow& done = rows_[reported_];
    if (RowReported) RowReported(done);
    std::string().swap(done.Output);
    std::string().swap(done.Message);
    std::vector<std::string>().swap(done.Warnings);
  }
}

void TBatch::Run() {
  size_t next = 0;
  bool stopping = false;
  SetStopWake(wake_[1]);
  // The converter's queue runs at most Jobs tasks at once; each is added
  // when a slot frees and started on its own worker.
  converter_.RunTasks(settings_.Jobs);
  for (;;) {
    if (StopSignal() && !stopping) {
      stopping = true;
      converter_.StopAllTasks();
    }
    bool busy = false;
    for (auto& slot : slots_) {
      bool ended;
      {
        std::lock_guard lock(mutex_);
        ended = slot->File >= 0 && slot->Ended;
      }
      if (ended) FinishFile(*slot);
      while (slot->File < 0 && !stopping && next < rows_.size() && !StopSignal())
        StartFile(*slot, static_cast<int>(next++));
      busy = busy || slot->File >= 0;
    }
    if (!busy && (stopping || StopSignal() || next >= rows_.size())) break;
    if (!busy) continue;
    WaitForWake();
  }
  SetStopWake(-1);
  for (; next < rows_.size(); ++next) {
    rows_[next].Status = "Abort";
    EndRow(static_cast<int>(next));
  }
}

}  // namespace cli
