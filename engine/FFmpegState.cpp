// The engine's option state: defaults, creation, reset and release.
#include <cfenv>
#include <filesystem>

#include "binding/AVFormatHlpr.h"
#include "binding/Libraries.h"
#include "binding/Ownership.h"
#include "binding/legacy/Options.h"
#include "engine/FFmpeg.h"

namespace engine {

namespace {

// All floating-point exceptions masked and rounding to nearest, for the whole
// run of the program; the previous environment comes back at exit.
class FloatingPointEnvironment {
 public:
  FloatingPointEnvironment() {
    std::fegetenv(&saved_);
    fedisableexcept(FE_ALL_EXCEPT);
    std::fesetround(FE_TONEAREST);
  }
  ~FloatingPointEnvironment() { std::fesetenv(&saved_); }

 private:
  std::fenv_t saved_{};
};

const FloatingPointEnvironment gFloatingPoint;

}  // namespace

TCustomFFmpeg::TCustomFFmpeg() = default;  // every field starts at its initialiser

void TCustomFFmpeg::SetDefaults() {
  // The defaults are the initialisers of the two structs. What the options
  // own is normally gone already (FreeResources); a fresh struct frees the rest.
  Options = TEngineOptions{};
  Counters = TTranscodeCounters{};
}

void TCustomFFmpeg::Reset() {
  if (!binding::LibrariesLoaded()) return;
  FreeResources();
  SetDefaults();
  Running = StopRequested = Finished = Terminated = Failed = InputReadError = false;
  FailMessage.clear();
  Warnings.clear();
  WrittenFiles.clear();
  AllocateOptionSets(Options);
}

void AllocateOptionSets(TEngineOptions& options) {
  for (int kind = 0; kind < CodecKindCount; ++kind)
    options.CodecOptionSets[kind] = binding::legacy::avcodec_alloc_context2(static_cast<AVMediaType>(kind));
  options.FormatOptionSet.reset(binding::AVFormatHlpr->avformat_alloc_context());
  options.ScaleOptionSet.reset(binding::SwScaleHlpr->sws_getContext(
      16, 16, AV_PIX_FMT_YUV420P, 16, 16, AV_PIX_FMT_YUV420P, options.SwsFlags, nullptr, nullptr, nullptr));
}

void TCustomFFmpeg::ReleaseOutputFile(TOutputFile& file) {
  AVFormatContext* context = file.Context.get();
  if (context && context->pb && !(context->oformat && (context->oformat->flags & AVFMT_NOFILE)))
    binding::AVFormatHlpr->avio_closep(&context->pb);
  for (auto& codec : file.StreamCodecs) codec.reset();
  file.Context.reset();
  // An output that never received a byte is no file worth keeping, nor is
  // the part written by a run that failed before ending the file (a write
  // error, a full disk): it lacks its index and would not play. Only a
  // regular file this engine created is considered.
  if (file.Created && !file.FileName.empty()) {
    std::error_code error;
    const bool unfinished = Failed && !file.TrailerWritten;
    if (std::filesystem::is_regular_file(file.FileName, error) &&
        (unfinished || std::filesystem::file_size(file.FileName, error) == 0))
      std::filesystem::remove(file.FileName, error);
  }
  file.FileName.clear();
  file.Created = false;
  file.Streams = {};
  file.TrailerWritten = false;
}

void TCustomFFmpeg::FreeResources() {
  // A run left by a failure ends first: it refers to the files' codec contexts.
  run_.reset();
  if (!binding::LibrariesLoaded()) return;
  // The library objects and memory of the options; their plain values stay
  // until SetDefaults.
  Options.CodecOptionSets = {};
  Options.FormatOptionSet.reset();
  Options.ScaleOptionSet.reset();
  for (int i = 0; i < Options.OutputFileCount; ++i) ReleaseOutputFile(Options.OutputFiles[i]);
  Options.OutputFileCount = 0;
  Options.InputFiles = {};
  Options.InputFileCount = 0;
  Options.IntraMatrix.reset();
  Options.InterMatrix.reset();
  Options.VStatsFile.reset();
  Options.VStatsFileName.reset();
  Options.OptionNames.clear();
  Options.UnclaimedOptions.clear();
  Options.VideoCodecName.reset();
  Options.AudioCodecName.reset();
  Options.SubtitleCodecName.reset();
  Options.VideoStandard.reset();
  Options.VideoRcOverride.reset();
  Options.AudioLanguage.clear();
  Options.SubtitleLanguage.clear();
  ReleaseFrameHooks(Options.HookList);
}

TCustomFFmpeg::~TCustomFFmpeg() {
  // Destroy: ask a running worker to stop and wait for it. The design waits at
  // most one second; a worker still running after that would go on using
  // this object, so the wait goes on until the worker has really ended.
  StopRequested = true;
  std::shared_ptr<platform::TThread> worker, terminator;
  {
    std::lock_guard lock(workerMutex_);
    if (WorkerThread) worker = WorkerThread->SharedThread();
    terminator = terminateThread_;
  }
  const uint32_t self = platform::CurrentThreadId();
  for (const auto& thread : {worker, terminator}) {
    if (!thread || thread->ThreadId() == self) continue;
    if (thread->Suspended()) thread->Resume();
    thread->WaitFor();
  }
  FreeResources();
}

}  // namespace engine
