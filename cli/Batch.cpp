#include "cli/Batch.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cli/StopSignals.h"
#include "profiles/RowTexts.h"

namespace cli {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

struct TBatch::TSlot {
  int Number = 0;
  component::TMediaConverter Converter;
  int File = -1;              // the file converting here, -1 when free
  std::string Temporary;      // the name written under until the end
  bool Replaces = false;      // an existing file is replaced on "Done"
  bool Copied = false;        // the task copies the input's streams
  TClock::time_point Start;
  // Set by the worker's notices, read after the final one (under mutex_).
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
    slots_.back()->Converter.ConvertersAtOnce = settings_.Jobs;
    slots_.back()->Converter.VerifyOutputs = settings_.Verify;
    Connect(*slots_.back());
  }
}

TBatch::~TBatch() {
  for (auto& slot : slots_) {
    slot->Converter.OnProgress = nullptr;
    slot->Converter.OnTerminate = nullptr;
    slot->Converter.OnLog = nullptr;
  }
}

bool TBatch::LoadLibraries(const std::string& path, std::string& error) {
  for (auto& slot : slots_) {
    if (!slot->Converter.LoadLibraries(path, true)) {
      error = slot->Converter.LastErrMsg();
      return false;
    }
  }
  return true;
}

void TBatch::Connect(TSlot& slot) {
  slot.Converter.OnProgress = [this, &slot](int index, int frames, int fps, int currentMs, float, float,
                                            int64_t size, int totalMs) {
    if (index != 0) return;
    {
      std::lock_guard lock(mutex_);
      slot.LastMs = currentMs;
    }
    events_.Progress(slot.File, rows_[static_cast<size_t>(slot.File)], {frames, fps, currentMs, totalMs, size});
  };
  slot.Converter.OnTerminate = [this, &slot](int index, bool finished, bool exception, const std::string& message,
                                             const component::TWarnings& warnings) {
    std::lock_guard lock(mutex_);
    if (index < 0) {
      slot.Ended = true;
      slotEnded_.notify_all();
      return;
    }
    slot.Finished = finished;
    slot.Failed = exception;
    slot.Message = message;
    slot.Warnings = warnings;
    slot.Verification = slot.Converter.Task(index).Verification;
  };
  if (!settings_.Verbose) return;
  slot.Converter.OnLog = [this, &slot](int index, component::TLogLevel, const std::string& line) {
    const TFileRow* row = nullptr;
    if (index >= 0) {
      row = &rows_[static_cast<size_t>(slot.File)];
    } else if (std::this_thread::get_id() == mainThread_ && building_ == &slot) {
      // A library line of the file being built (every converter hears it).
      row = &rows_[static_cast<size_t>(slot.File)];
    }
    if (!row) return;
    std::string text = ReplaceAll(line, NamePartOf(slot.Temporary), NamePartOf(row->Output));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    std::lock_guard lock(logMutex_);
    std::fprintf(stderr, "%s: %s\n", row->Input.c_str(), text.c_str());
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
  const std::string plain = settings_.OutputFile.empty()
                                ? TOutputPlan::PlainName(settings_.Task.OutputFolder, row.Input, settings_.Extension)
                                : settings_.OutputFile;
  const std::string earlier = plan_.EarlierName(plain);
  if (settings_.SkipExisting && IsCompleteOutput(slot.Converter.Probe(), row.Input, earlier)) {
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
  slot.Ended = slot.Finished = slot.Failed = false;
  slot.Message.clear();
  slot.Warnings.clear();
  slot.Verification = {};
  slot.LastMs = -1;
  building_ = &slot;
  const profiles::TRowTexts texts = profiles::ProbeRow(slot.Converter.Probe(), row.Input);
  slot.Converter.ClearTaskList();
  SetWritingFile(slot.Number, slot.Temporary.c_str());
  const profiles::TBuiltTask built = profiles::BuildConversionTask(
      slot.Converter, controls_, {row.Input, texts.VideoSize, slot.Temporary}, task, outputOptions_);
  building_ = nullptr;
  slot.Copied = built.Copied;
  // Values lowered to the player's limits are said without -v too (with it,
  // the engine's log has them).
  if (!settings_.Verbose) {
    std::lock_guard lock(logMutex_);
    for (const std::string& note : built.Notes) std::fprintf(stderr, "%s: %s\n", row.Input.c_str(), note.c_str());
  }
  if (built.Result == profiles::TBuildResult::Added) {
    events_.Started(file, row);
    slot.Converter.RunTasks(1);
    return true;
  }
  // Nothing runs: a task made before a building error has no output.
  slot.Converter.ClearTaskList();
  RemoveFile(slot.Temporary);
  SetWritingFile(slot.Number, nullptr);
  std::string reason = built.Message;
  if (built.Result == profiles::TBuildResult::InputRefused)
    if (const std::string system = OpenFailure(row.Input); !system.empty()) reason = system;
  row.Message = FailReason(slot, reason);
  row.Output.clear();
  row.Status = "Fail";
  EndRow(file);
  slot.File = -1;
  return false;
}

void TBatch::FinishFile(TSlot& slot) {
  // Frees the engine: its worker is done and its files are closed.
  slot.Converter.ClearTaskList();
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
  const bool keep = done || ((row.Status == "Abort" || unverified) && !slot.Replaces);
  if (keep && Exists(slot.Temporary)) {
    if (std::rename(slot.Temporary.c_str(), row.Output.c_str()) != 0) {
      message = row.Output + ": " + std::strerror(errno);
      row.Status = "Fail";
      failed = true;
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
  std::unique_lock lock(mutex_);
  for (;;) {
    if (StopSignal() && !stopping) {
      stopping = true;
      lock.unlock();
      for (auto& slot : slots_)
        if (slot->File >= 0) slot->Converter.StopAllTasks();
      lock.lock();
    }
    bool busy = false;
    for (auto& slot : slots_) {
      if (slot->File >= 0 && slot->Ended) {
        lock.unlock();
        FinishFile(*slot);
        lock.lock();
      }
      while (slot->File < 0 && !stopping && next < rows_.size() && !StopSignal()) {
        lock.unlock();
        StartFile(*slot, static_cast<int>(next++));
        lock.lock();
      }
      busy = busy || slot->File >= 0;
    }
    if (!busy && (stopping || StopSignal() || next >= rows_.size())) break;
    slotEnded_.wait_for(lock, std::chrono::milliseconds(100));
  }
  lock.unlock();
  for (; next < rows_.size(); ++next) {
    rows_[next].Status = "Abort";
    EndRow(static_cast<int>(next));
  }
}

}  // namespace cli
