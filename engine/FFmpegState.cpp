// The engine's option state: defaults, creation, reset and release.
#include <cfenv>
#include <filesystem>

#include "binding/Libraries.h"
#include "binding/MyUtilHlpr.h"
#include "binding/legacy/Formats.h"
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

TCustomFFmpeg::TCustomFFmpeg() {
  ProgressIntervalUs = 500000;
  Running = StopRequested = Finished = Terminated = Failed = false;
  TotalDurationMs = -1;
  SetDefaults();
}

void TCustomFFmpeg::SetDefaults() {
  // Owned library objects are released by FreeResources, not here.
  InputFileCount = 0;
  OutputFileCount = 0;
  InputFileTsOffset.fill(0);
  for (auto& scales : InputTsScale) scales.fill(0.0);
  StreamMaps = {};
  StreamMapCount = 0;
  MetaDataMaps = {};
  MetaDataMapCount = 0;
  ForcedInputFormat = nullptr;
  ForcedOutputFormat = nullptr;
  FrameWidth = FrameHeight = 0;
  FrameAspectRatio = 0;
  FramePixFmt = -1;
  AudioSampleFmt = -1;
  PadTop = PadBottom = PadLeft = PadRight = 0;
  PadColor = {16, 128, 128};
  CropTop = CropBottom = CropLeft = CropRight = 0;
  MaxFrames.fill(2147483647);
  FrameRate = {0, 0};
  VideoQScale = 0;
  VideoDisable = 0;
  VideoDiscard = 0;
  VideoCodecTag = 0;
  SameQuality = 0;
  Deinterlace = 0;
  TopFieldFirst = -1;
  MeThreshold = 0;
  IntraDcPrecision = 8;
  LoopInput = 0;
  LoopOutput = -1;
  QpHist = 0;
  IntraOnly = 0;
  AudioSampleRate = 44100;
  AudioQScale = -99999;
  AudioDisable = 0;
  AudioChannels = 2;
  AudioCodecTag = 0;
  AudioLanguage.clear();
  SubtitleDisable = 0;
  SubtitleLanguage.clear();
  MuxPreload = 0.5f;
  MuxMaxDelay = 0.7f;
  RecordingTime = INT64_MAX;
  StartTime = 0;
  RecTimestamp = 0;
  InputTsOffset = 0;
  Title.clear();
  Author.clear();
  Copyright.clear();
  Comment.clear();
  Genre.clear();
  Album.clear();
  Year = 0;
  Track = 0;
  DoHexDump = DoPktDump = DoPsnr = 0;
  DoPass = 0;
  PassLogFileName.clear();
  AudioStreamCopy = VideoStreamCopy = SubtitleStreamCopy = 0;
  VideoSyncMethod = -1;
  AudioSyncMethod = 0;
  AudioDriftThreshold = 0.1f;
  CopyTs = 0;
  Shortest = 0;
  VideoGlobalHeader = 0;
  ProgramId = 0;
  RateEmu = 0;
  VideoChannel = 0;
  AudioVolume = 256;
  UsingVHook = 0;
  Verbose = 1;
  ThreadCount = 1;
  InputSync = 0;
  LimitFileSize = 0;
  PgmyuvHack = 0;
  DtsDeltaThreshold = 10.0f;
  SwsFlags = 4;
  CurrentHookAction = THookAction::haContinue;
  HookRanges.clear();
  HookRangeIndex = 0;
  HookFrameNumber = 0;
  VideoSize = AudioSize = ExtraSize = 0;
  FramesDup = FramesDrop = 0;
  BitBufferSize = 262144;
  TotalDurationMs = -1;
}

void TCustomFFmpeg::Reset() {
  if (!binding::LibrariesLoaded()) return;
  FreeResources();
  SetDefaults();
  Running = StopRequested = Finished = Terminated = Failed = InputReadError = false;
  FailMessage.clear();
  TotalDurationMs = -1;
  for (int kind = 0; kind < CodecKindCount; ++kind)
    CodecOptionSets[kind] = binding::legacy::avcodec_alloc_context2(static_cast<AVMediaType>(kind));
  FormatOptionSet = binding::legacy::av_alloc_format_context();
  ScaleOptionSet.reset(binding::SwScaleHlpr->sws_getContext(16, 16, AV_PIX_FMT_YUV420P, 16, 16, AV_PIX_FMT_YUV420P,
                                                            SwsFlags, nullptr, nullptr, nullptr));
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
  if (!binding::LibrariesLoaded()) return;
  for (auto& set : CodecOptionSets) set.reset();
  FormatOptionSet.reset();
  ScaleOptionSet.reset();
  for (int i = 0; i < OutputFileCount; ++i) ReleaseOutputFile(OutputFiles[i]);
  OutputFileCount = 0;
  for (int i = 0; i < InputFileCount; ++i) {
    for (auto& codec : InputFiles[i].StreamCodecs) codec.reset();
    InputFiles[i].Context.reset();
  }
  InputFileCount = 0;
  IntraMatrix.reset();
  InterMatrix.reset();
  if (VStatsFile) {
    binding::MyUtilHlpr->fclose(VStatsFile);
    VStatsFile = nullptr;
  }
  VStatsFileName.reset();
  OptionNames.clear();
  UnclaimedOptions.clear();
  VideoCodecName.reset();
  AudioCodecName.reset();
  SubtitleCodecName.reset();
  VideoStandard.reset();
  VideoRcOverride.reset();
  AudioLanguage.clear();
  SubtitleLanguage.clear();
  ReleaseFrameHooks(HookList);
  HookBitmap.reset();
  hookBuffer_.reset();
  hookBufferSize_ = 0;
  hookRgbBuffer_.reset();
  hookRgbBufferSize_ = 0;
  toRgbContext_.reset();
  fromRgbContext_.reset();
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
