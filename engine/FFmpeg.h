// The engine object: one instance converts one task. TCustomFFmpeg is the
// front: the component, the handlers and the tests read its options as
// `engine.Options.Name`. Its state lives in three places, by lifetime:
//   EngineOptions.h       the options: every setting of one task, each default
//                         written once (TEngineOptions, the member Options)
//   TranscodeRun.h        the run: everything a Transcode opens and allocates
//                         (tables, codec states, scalers, resamplers, queues,
//                         statistics files, packets, frames, buffers), owned
//                         by one TTranscodeRun whose destruction frees it all;
//                         TranscodeCounters.h: what a run counts (the
//                         member Counters)
//   this header           the operations: life cycle, option handlers, input
//                         and output opening, the transcode steps, the run
//                         flags and the callbacks through which it reports.
// The binding's rule for which door to FFmpeg to use is in binding/Libraries.h.
//
// The operations are spread over several files by concern:
//   FFmpegState.cpp       Create, SetDefaults, Reset, FreeResources, Destroy
//   FFmpegLifecycle.cpp   Start, Run, NotifyTerminate, Stop, Pause, Resume
//   FFmpegDispatch.cpp    the option table, ParseOption, the option text walk
//                         and its check without an engine (CheckOptionText)
//   FFmpegGeneric.cpp     the generic library option path
//   FFmpegHandlers*.cpp   the handlers of the option vocabulary, on an options
//                         record (TOptionHandlers, OptionHandlers.h)
//   InputFile.cpp, OutputFile.cpp, Target.cpp   opening inputs, outputs, presets
//   Transcode*.cpp, *Output.cpp, PacketProcessing.cpp, Report.cpp, HookSteps.cpp
//                         the transcode
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/rational.h>
}

#include "binding/Ownership.h"
#include "binding/legacy/Picture.h"
#include "engine/EngineOptions.h"
#include "engine/FFMpegException.h"
#include "engine/FrameHook.h"
#include "engine/MediaFiles.h"
#include "engine/OptionHandlers.h"
#include "engine/PacketSink.h"
#include "engine/TranscodeCounters.h"
#include "engine/TranscodeRun.h"
#include "engine/verify/WrittenFile.h"
#include "platform/Bitmap.h"
#include "platform/Thread.h"

namespace engine {

class TCustomFFmpeg;
class TFFmpegThread;

using TLogHandler = std::function<void(TCustomFFmpeg* sender, int level, const std::string& message)>;
// frame number, fps, current duration (ms), quality, bitrate (kbit/s), current
// size (bytes), total output duration (ms).
using TProgressHandler = std::function<void(TCustomFFmpeg* sender, int frameNumber, int fps, int currentDurationMs,
                                            float quality, float bitRate, int64_t currentSize,
                                            int totalOutputDurationMs)>;
using TTerminateHandler = std::function<void(TCustomFFmpeg* sender)>;
using TBeforeHookHandler = std::function<void(TCustomFFmpeg* sender, int64_t pts, THookAction& action)>;
// The picture as a 24-bit bitmap; the handler may draw on it (update) or ask
// for no further calls (stopHook).
using TCustomHookHandler = std::function<void(TCustomFFmpeg* sender, platform::TBitmap& bitmap, int frameNumber,
                                              int64_t pts, bool& update, bool& stopHook)>;

// The arguments of a "vhook" value: split at "|" when it has one, else at
// spaces; empty fields vanish; at most 64, the module's file name first.
std::vector<std::string> SplitHookArguments(const std::string& value);

// True for the option names that take no value (a command line gives them alone).
bool IsFlagOption(const std::string& name);

class TCustomFFmpeg {
 public:
  TCustomFFmpeg();  // Create
  virtual ~TCustomFFmpeg();  // Destroy
  TCustomFFmpeg(const TCustomFFmpeg&) = delete;
  TCustomFFmpeg& operator=(const TCustomFFmpeg&) = delete;

  // The options of the task (set between Reset and Start, read by the run)
  // and what its run counts; Reset assigns a fresh struct to each.
  TEngineOptions Options;
  TTranscodeCounters Counters;

  // ---- life cycle -------------------------------------------------------
  void Reset();
  void FreeResources();
  // Threaded: returns the suspended worker thread (the caller resumes it);
  // not threaded: runs in the caller's thread and returns none.
  std::shared_ptr<TFFmpegThread> Start(bool threaded,
                                       platform::TThreadPriority priority = platform::TThreadPriority::tpNormal);
  void Run();
  void NotifyTerminate();
  void Stop();
  void Pause();
  void Resume();

  // ---- options -----------------------------------------------------------
  // Applies one option (name without "-"); raises FFMpegException on invalid values.
  void ParseOption(const std::string& name, const std::string& value);
  // Applies a text of name=value lines.
  void ParseOptionText(const std::string& text);
  bool SetGenericOption(const std::string& name, const std::string& value) {
    return Handlers().SetGenericOption(name, value);
  }
  bool SetGenericOptionInt(const std::string& name, int value) { return SetGenericOption(name, std::to_string(value)); }
  // Gives Target every generic option collected so far whose flags contain Flags.
  void CopyOptionValues(void* target, void* source, int flags);

  // The handlers of the option vocabulary on this engine's options (see
  // OptionHandlers.h); the component calls some directly.
  TOptionHandlers Handlers();
  void SetFormat(const std::string& name) { Handlers().SetFormat(name); }
  void SetBitrate(const std::string& name, const std::string& value) { Handlers().SetBitrate(name, value); }
  void SetFrameRate(const std::string& value) { Handlers().SetFrameRate(value); }
  void SetFrameSize(const std::string& value) { Handlers().SetFrameSize(value); }
  void SetAspectRatio(const std::string& value) { Handlers().SetAspectRatio(value); }
  void SetPixelFormat(const std::string& value) { Handlers().SetPixelFormat(value); }
  void SetCropTop(int value) { Handlers().SetCropTop(value); }
  void SetCropBottom(int value) { Handlers().SetCropBottom(value); }
  void SetCropLeft(int value) { Handlers().SetCropLeft(value); }
  void SetCropRight(int value) { Handlers().SetCropRight(value); }
  void SetPadTop(int value) { Handlers().SetPadTop(value); }
  void SetPadBottom(int value) { Handlers().SetPadBottom(value); }
  void SetPadLeft(int value) { Handlers().SetPadLeft(value); }
  void SetPadRight(int value) { Handlers().SetPadRight(value); }
  void SetPadColor(int color) { Handlers().SetPadColor(color); }
  void SetQScale(double value) { Handlers().SetQScale(value); }
  void SetVideoCodecName(const std::string& value) { Handlers().SetVideoCodecName(value); }
  void SetAudioCodecName(const std::string& value) { Handlers().SetAudioCodecName(value); }
  void SetSubtitleCodecName(const std::string& value) { Handlers().SetSubtitleCodecName(value); }
  void SetCodecName(AVMediaType kind, const std::string& value) { Handlers().SetCodecName(kind, value); }
  void SetVideoTag(const std::string& value) { Handlers().SetVideoTag(value); }
  void SetAudioTag(const std::string& value) { Handlers().SetAudioTag(value); }
  void SetIntraMatrix(const std::string& value) { Handlers().SetIntraMatrix(value); }
  void SetInterMatrix(const std::string& value) { Handlers().SetInterMatrix(value); }
  void AddStreamMap(const std::string& value) { Handlers().AddStreamMap(value); }
  void AddMetaDataMap(const std::string& value) { Handlers().AddMetaDataMap(value); }
  void SetInputTsScale(const std::string& value) { Handlers().SetInputTsScale(value); }
  // "t": a duration text; SetRecordingTimeMs is the same step in milliseconds.
  void SetRecordingTime(const std::string& value) { Handlers().SetRecordingTime(value); }
  void SetRecordingTimeMs(int64_t ms) { Handlers().SetRecordingTimeMs(ms); }
  void SetStartTime(const std::string& value) { Handlers().SetStartTime(value); }
  void SetInputTsOffset(const std::string& value) { Handlers().SetInputTsOffset(value); }
  void SetRecTimestamp(const std::string& value) { Handlers().SetRecTimestamp(value); }
  void SetPass(int pass) { Handlers().SetPass(pass); }
  void SetVStats() { Handlers().SetVStats(); }
  void SetVStatsFile(const std::string& value) { Handlers().SetVStatsFile(value); }
  void SetVerbose(int level) { Handlers().SetVerbose(level); }
  void AddVideoHook(const std::string& value) { Handlers().AddVideoHook(value); }
  void SetMetadata(const std::string& name, const std::string& value) { Handlers().SetMetadata(name, value); }
  void NewStreamOption(AVMediaType kind);

  // ---- input, output, presets (their own files) ---------------------------
  bool OpenInputFile(const std::string& fileName);
  // Looks a codec name up as an encoder or decoder of that type; an empty
  // name gives AV_CODEC_ID_NONE. False with LastErrorMessage set when unknown.
  // Codec, when given, receives the codec of that name (several may share
  // an id: "libxvid" and "mpeg4").
  bool FindCodecId(const std::string& name, AVMediaType type, bool encoder, AVCodecID& codecId,
                   const AVCodec** codec = nullptr);
  // The text for a library open error of FileName.
  static std::string FormatOpenError(const std::string& fileName, int code);
  // The text of a failed packet, header or trailer write: the I/O error text
  // of the open-error table for an I/O error, else the library's own words
  // for the code (a full disk, a packet the muxer refused).
  static std::string WriteErrorText(int code);
  bool OpenOutputFile(const std::string& fileName);
  // Adds a stream of that kind to an opened output file ("newvideo", ...).
  void NewStream(AVMediaType kind, TOutputFile& file);
  void NewVideoStream(TOutputFile& file);
  void NewAudioStream(TOutputFile& file);
  void NewSubtitleStream(TOutputFile& file);
  // The "target" option: an optional "pal-", "ntsc-" or "film-" prefix, then the type.
  void SetTarget(const std::string& target) { Handlers().SetTarget(target); }
  void SetTarget(const std::string& type, const std::string& norm, const std::string& fallbackNorm) {
    Handlers().SetTarget(type, norm, fallbackNorm);
  }

  // ---- the transcode (run on the worker thread by Run) ----------------------
  // Processes one packet of an input stream (null: flush); 0, or -1 when decoding failed.
  int ProcessInputPacket(InputStreamState& ist, int index, const AVPacket* packet);
  void OutputSubtitle(OutputStreamState& ost, InputStreamState& ist, const AVSubtitle* subtitle, int64_t pts);
  // Resamples, corrects the drift of and encodes one decoded sound frame.
  void OutputAudio(OutputStreamState& ost, InputStreamState& ist, const AVFrame& frame);
  void PreprocessVideoFrame(InputStreamState& ist, AVFrame* picture);
  void OutputVideo(OutputStreamState& ost, InputStreamState& ist, AVFrame* picture, int& frameSize);
  void PrintReport(bool last);
  void WriteVideoStats(OutputStreamState& ost, int frameSize);
  // Writes one packet (timestamps in the output stream's time base); the
  // muxer takes its reference. Raises on a write error.
  void WriteFrame(OutputStreamState& ost, AVPacket* packet);
  // Ends the run: its destruction closes its codecs and frees its tables.
  void ReleaseTranscodeTables();
  // The hook decision for the frame at Pts (µs): the before-hook handler or the ranges.
  void UpdateHookAction(int64_t pts);
  // Hands the work picture to the bitmap hook's handler as a 24-bit BGR bitmap
  // and takes its drawing back.
  void RunBitmapHook(binding::legacy::AVPicture& work, AVPixelFormat format, int width, int height, int64_t pts);
  // The run of the current Transcode; none before it and once it ended.
  const TTranscodeRun* CurrentRun() const { return run_.get(); }

  // ---- run state and links to the component ---------------------------------
  std::shared_ptr<TFFmpegThread> WorkerThread;
  std::atomic<bool> Running{false};
  std::atomic<bool> StopRequested{false};
  std::atomic<bool> Finished{false};
  std::atomic<bool> Terminated{false};
  std::atomic<bool> Failed{false};
  std::string FailMessage;
  // A read error ended an input before its end (a cut or damaged file): the
  // run may still finish, with less than the input held. Logged at level 0.
  std::atomic<bool> InputReadError{false};
  // What the user should know of a run that finished all the same, one text
  // each: an input that ended short ("the input ended at 00:03.2 of
  // 00:06.0", after the input's name when the run has several). Written by
  // the run; cleared by Start and Reset.
  std::vector<std::string> Warnings;
  // The files the last run wrote, with the spans of their streams' sources
  // (see engine/verify/WrittenFile.h). Written when a run ends its files.
  std::vector<TWrittenFile> WrittenFiles;
  std::string LastErrorMessage;
  TLogHandler LogHandler;
  TProgressHandler ProgressHandler;
  TTerminateHandler TerminateHandler;
  TBeforeHookHandler BeforeHookHandler;
  TCustomHookHandler CustomHookHandler;
  int64_t ProgressIntervalUs = 500000;
  // The cores this engine's codecs may use (0: all the process may use). The
  // component gives each task its share when several run at once.
  int CoreShare = 0;
  // Frames in each segment of an MP3 encoded on several cores (0: the
  // default); tests take short ones to have several splices in a short clip.
  int AudioSegmentFrames = 0;
  // False: the first junction of those segments is not spliced and the run
  // falls back to one encoder there, as when no frame can be spliced (tests).
  bool AudioSegmentSplices = true;

 protected:
  // The conversion itself; raises FFMpegException on failure.
  virtual void Transcode();
  // Closes every codec that a run opened (by ending the run); safe to call
  // when none is open.
  virtual void CloseOpenCodecs();
  // Called by Run for a run that finished, once its files are closed and
  // before its termination is notified, on the same thread: a check of what
  // was written. It may mark the run Failed with its reason. None here.
  virtual void CheckOutputs() {}

  void Log(int level, const std::string& message) const;
  void SetDefaults();

 private:
  void ReleaseOutputFile(TOutputFile& file);
  void ClearInputSideOptions();
  void ApplyInputStream(TInputFile& file, AVStream* stream, const std::string& fileName);
  // Creates a stream and its codec context in File; raises when the file is full.
  AVStream* AddOutputStream(TOutputFile& file, AVMediaType type);
  // The input stream (file, stream) the run takes for an output stream of
  // Type without maps: flagged to play first; TextOnly: text subtitles only.
  bool PreferredSource(AVMediaType type, bool textOnly, int& fileIndex, int& streamIndex) const;
  // After the stereo sound stream of File: the surround track of
  // SurroundCodecName for a source of more than 2 channels (none otherwise),
  // both taken from that source; Language is the one the user set.
  void NewSurroundStream(TOutputFile& file, const std::string& language);
  // Whether File gets a subtitle stream, and from which source: a text
  // subtitle encoder takes only a text source (a picture-only source is left
  // out with a log line). (-1, -1): the run chooses.
  bool ChooseSubtitleSource(const TOutputFile& file, int& fileIndex, int& streamIndex);
  void ApplyHeaderFlags(AVCodecContext* codec, AVCodecContext* optionSet, const AVOutputFormat* format,
                        int globalHeaderBits, bool allowLocalHeader);
  void ParseRcOverride(AVCodecContext* codec);
  void WriteMetadata(AVFormatContext* context);
  // True when writing FileName would replace an opened input: the same file
  // by device and inode, however either is named.
  bool IsOpenedInput(const std::string& fileName) const;

  void TranscodeSetup();
  void TranscodeLoop();
  void SetupOutputStream(OutputStreamState& ost);
  // The stereo track of a file with a surround one is the one to play; the
  // surround track is its alternative, not played unless chosen.
  void MarkDefaultTracks();
  // Each output file takes the chapters of the input its streams come from.
  void CopySourceChapters();
  void OpenPassLogFile(OutputStreamState& ost, int index);
  void OpenCodecs();
  void OpenEncoder(OutputStreamState& ost);
  // The threads of a codec about to be opened: ThreadsPerCore per core of the
  // engine's share when it has more than one core.
  void SetCodecThreads(AVCodecContext* codec, int threadsPerCore) const;
  int CoresOfRun() const;
  // The rate of the first sound encoded into output file File; 0 when none.
  int EncodedSampleRate(int file) const;
  // Gives each audio output stream its encoder (engine/audio/AudioEncoder.h).
  void ChooseAudioEncoders(bool encoderThreadsFillCores);
  static constexpr int kMaxCodecThreads = 16;
  // Sets on Options (the own options of an encoder or a muxer) each unclaimed
  // option it has, and adds those it accepts to Accepted; a value it refuses
  // is logged (level 0, naming Owner) and dropped.
  void SetOwnOptions(void* options, const char* owner, AVDictionary** accepted = nullptr);
  // Logs (level 0) each unclaimed option of a general name that nothing took.
  void ReportUntakenOptions();
  void CopyCodecParameters(OutputStreamState& ost, InputStreamState& ist);
  // Prepares the scaling of Output from pictures of this geometry to the
  // encoder's (crop and pad apply); the failure message when it cannot be
  // done, else null.
  const char* SetupScaler(OutputStreamState& ost, int width, int height, AVPixelFormat format);
  // A decoded picture of a size or format other than the one the outputs
  // were set up for: their scalers are made anew for it.
  void FollowPictureGeometry(InputStreamState& ist, int index, const AVFrame& picture);
  void EndOfInput(int index);
  // Widens the source span of Ist to [StartUs, EndUs] (the output's clock).
  static void WidenSourceSpan(InputStreamState& ist, int64_t startUs, int64_t endUs);
  // The same by a packet that is copied, not decoded (timestamps on the output's clock).
  void NoteCopiedPacketSpan(InputStreamState& ist, const AVPacket& packet);
  // WrittenFiles from the run's output files and streams.
  void NoteWrittenFiles();
  void KeepDtsIncreasing(OutputStreamState& ost, AVPacket* packet);
  // Encodes the stream's queued samples in frames of the encoder's size;
  // with Last, what remains after them as one last frame.
  void EncodeAudioFrames(OutputStreamState& ost, bool last);
  // At the end of the input: what the resampler holds, then every queued
  // sample, encoded; then the encoder drained.
  void FinishAudioQueue(OutputStreamState& ost);
  // Count interleaved 16-bit samples at the encoder's channels and rate,
  // cut at the time limit, into the stream's queue or its encoder.
  void EncodeAudioBlock(OutputStreamState& ost, const uint8_t* data, int count);
  // Encodes what the stream's resampler holds back for its filter.
  void EncodeResamplerTail(OutputStreamState& ost);
  // Writes what an encoder handed out (Packet, timestamps in the encoder's
  // time base; empty when it held the frame back) with the facts of its coded frame.
  void WriteEncodedPacket(OutputStreamState& ost, AVPacket* packet);
  // Writes the packets of the stream's audio encoder.
  PacketSink WriteTo(OutputStreamState& ost);
  // The stream's packet for what its encoder hands out.
  AVPacket* EncodedPacket(OutputStreamState& ost);
  // Drains the stream's video encoder into the file.
  void DrainEncoder(OutputStreamState& ost);
  void CopyPacket(OutputStreamState& ost, InputStreamState& ist, const AVPacket* packet, const uint8_t* data, int size);
  [[noreturn]] void FailSetup(const std::string& message);

  // Everything the current Transcode opened and allocated. It refers to the
  // codec contexts of the files, so it ends before they are freed.
  std::unique_ptr<TTranscodeRun> run_;

 private:
  std::mutex workerMutex_;  // guards the two threads below between the GUI and worker threads
  std::shared_ptr<platform::TThread> terminateThread_;  // delivers the termination of a task never run
  friend class TFFmpegThread;
};

// The worker thread of one engine: its body is the engine's Run.
class TFFmpegThread {
 public:
  explicit TFFmpegThread(TCustomFFmpeg& engine, platform::TThreadPriority priority);
  void Resume() { thread_->Resume(); }
  void Suspend() { thread_->Suspend(); }
  bool Suspended() const { return thread_->Suspended(); }
  uint32_t ThreadId() const { return thread_->ThreadId(); }
  void WaitFor() { thread_->WaitFor(); }
  std::shared_ptr<platform::TThread> SharedThread() const { return thread_; }

 private:
  std::shared_ptr<platform::TThread> thread_;
};

}  // namespace engine
