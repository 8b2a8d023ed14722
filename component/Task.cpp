// A queued task (TFFmpeg): its records and how they become engine state; and
// the task list.
#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "binding/AVFormatHlpr.h"
#include "binding/Messages.h"
#include "component/MediaConverter.h"
#include "component/Messages.h"
#include "engine/Messages.h"

namespace component {

using binding::FormatMessage;
using engine::FFMpegException;

namespace {

// A zero-terminated fixed-size field; one that fills its array is read to its end.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
  // strnlen stops at N, so a field filled with no terminator is read whole: a Genre holding 32
  // characters gives a 32-character string.
  return std::string(field, strnlen(field, N));
}

// Only 1 and 2 name a norm; 0 and any other value give "auto".
const char* NormName(int norm) { return norm == 1 ? "pal" : norm == 2 ? "ntsc" : "auto"; }

}  // namespace

TFFmpeg::TFFmpeg() {
  ResetInputOptions(InputOptions);
  ResetOutputOptions(OutputOptions);
}

TFFmpeg::~TFFmpeg() {
  // The worker calls this object's virtual Transcode: it must be over before
  // this part of the object goes.
  StopRequested = true;
  if (FWorker) {
    const auto thread = FWorker->SharedThread();
    // When the destructor runs on the worker thread itself, it does not wait, because that thread
    // would be waiting for itself.
    if (thread->ThreadId() != platform::CurrentThreadId()) {
      // A suspended worker would never finish, so it is resumed before WaitFor.
      if (thread->Suspended()) thread->Resume();
      thread->WaitFor();
    }
  }
}

void TFFmpeg::Transcode() {
  // Recorded on the worker thread before the engine runs, so that FindByThreadId can map that
  // thread back to this task.
  ThreadId = platform::CurrentThreadId();
  TCustomFFmpeg::Transcode();
}

void TFFmpeg::ApplyInputOptions() {
  const TInputOptions& options = InputOptions;
  if (!options.FileFormat.empty()) {
    // An unknown name throws before any other input field is applied.
    Options.ForcedInputFormat = binding::AVFormatHlpr->av_find_input_format(options.FileFormat.c_str());
    if (!Options.ForcedInputFormat)
      throw FFMpegException(FormatMessage(msg::kUnknownInputFormat, options.FileFormat.c_str()));
  }
  // Milliseconds become microseconds: 1500 gives 1500000. Zero is treated like "not set", so no
  // start time is written.
  if (options.StartTimeMs > 0) Options.StartTime = static_cast<int64_t>(options.StartTimeMs) * 1000;
  if (options.ProgramId >= 0) Options.ProgramId = options.ProgramId;
}

void TFFmpeg::ApplyOutputOptions() {
  const TOutputOptions& options = OutputOptions;
  if (!options.FileFormat.empty()) {
    std::string name = options.FileFormat;
    // "pgmyuv" is written as image2 with the engine's hack flag set, and a warning is logged.
    if (name == "pgmyuv") {
      name = "image2";
      Options.PgmyuvHack = 1;
      Log(1, engine::msg::kPgmyuvDeprecated);
    }
    Options.ForcedOutputFormat = binding::AVFormatHlpr->av_guess_format(name.c_str(), nullptr, nullptr);
    if (!Options.ForcedOutputFormat) throw FFMpegException(FormatMessage(msg::kUnknownOutputFormat, name.c_str()));
  }
  // From here on, a field left at -1 is skipped, and the engine keeps whatever the option text or
  // its defaults gave.
  if (options.PacketSize > 0) SetGenericOptionInt("packetsize", options.PacketSize);
  if (options.MuxRate > 0) SetGenericOptionInt("muxrate", options.MuxRate);
  if (options.MuxDelay > 0) Options.MuxMaxDelay = options.MuxDelay;
  if (options.MuxPreload > 0) Options.MuxPreload = options.MuxPreload;
  SetAudioCodecName(options.AudioCodec);
  if (options.DisableAudio) Options.AudioDisable = 1;
  // The test is >= 0, so a volume of 0 (silence) is applied, while channels and rate need > 0.
  if (options.AudioVolume >= 0) Options.AudioVolume = options.AudioVolume;
  if (options.AudioChannels > 0) Options.AudioChannels = options.AudioChannels;
  if (options.AudioSampleRate > 0) Options.AudioSampleRate = options.AudioSampleRate;
  // The encoder settings as numbers: the profile, level and frame structure
  // the device limits chose fill what the option text (parsed before) left
  // unset: the user's own wins. A name of the text that no general option
  // took (libx264's own "profile=main") counts as given.
  engine::TEncoderSettings& encoder = Options.Encoder;
  const engine::TEncoderSettings& chosen = options.Encoder;
  auto given = [this](const std::string& name) {
    return std::any_of(Options.UnclaimedOptions.begin(), Options.UnclaimedOptions.end(),
                       [&name](const auto& option) { return option.first == name; });
  };
  // For example, option text "profile=main" that no general option claimed counts as given, so the
  // chosen profile is not used even though encoder.Profile is still unknown.
  if (encoder.Profile == FF_PROFILE_UNKNOWN && !given("profile")) encoder.Profile = chosen.Profile;
  if (encoder.Level == FF_LEVEL_UNKNOWN && !given("level")) encoder.Level = chosen.Level;
  if (encoder.BFrames < 0 && !given("bf")) encoder.BFrames = chosen.BFrames;
  // A reference-frame count of zero or less counts as unset.
  if (encoder.ReferenceFrames <= 0 && !given("refs")) encoder.ReferenceFrames = chosen.ReferenceFrames;
  // Each chosen encoder option is appended only when its name does not appear in the unclaimed
  // option text.
  for (const auto& option : chosen.VideoEncoderOptions)
    if (!given(option.first)) encoder.VideoEncoderOptions.push_back(option);
  Options.AudioLanguage = options.AudioLanguage;
  Options.AudioSyncMethod = options.AudioSyncMethod;
  SetAudioTag(options.AudioTag);
  SetVideoCodecName(options.VideoCodec);
  if (options.DisableVideo) Options.VideoDisable = 1;
  SetFrameRate(options.FrameRate);
  SetFrameSize(options.FrameSize);
  SetAspectRatio(options.AspectRatio);
  if (options.CropTop >= 0) SetCropTop(options.CropTop);
  if (options.CropBottom >= 0) SetCropBottom(options.CropBottom);
  if (options.CropLeft >= 0) SetCropLeft(options.CropLeft);
  if (options.CropRight >= 0) SetCropRight(options.CropRight);
  if (options.PadTop >= 0) SetPadTop(options.PadTop);
  if (options.PadBottom >= 0) SetPadBottom(options.PadBottom);
  if (options.PadLeft >= 0) SetPadLeft(options.PadLeft);
  if (options.PadRight >= 0) SetPadRight(options.PadRight);
  // The top byte is masked off: 0xFF0000FF becomes 0x0000FF.
  SetPadColor(options.PadColor & 0xFFFFFF);
  // Copied as is, so -1 also reaches the engine.
  Options.VideoSyncMethod = options.VideoSyncMethod;
  SetVideoTag(options.VideoTag);
  if (options.DisableSubtitle) Options.SubtitleDisable = 1;
  Options.SubtitleLanguage = options.SubtitleLanguage;
  if (!options.SubtitleCodec.empty()) SetSubtitleCodecName(options.SubtitleCodec);
  Options.SurroundCodecName = options.SurroundCodec;
  if (options.SurroundBitrate > 0) Options.SurroundBitRate = options.SurroundBitrate;
  if (options.KeepChapters) Options.KeepChapters = 1;
  if (options.DeinterlaceInterlaced) Options.DeinterlaceInterlaced = 1;
  // Written in both cases, so false clears an earlier setting.
  Options.CopyTs = options.CopyTs ? 1 : 0;
  if (options.RecordingTimeMs > 0) SetRecordingTimeMs(options.RecordingTimeMs);
  // A value of 0 gives the current time; a negative value leaves the timestamp alone.
  if (options.Timestamp >= 0) Options.RecTimestamp = UnixTimeOfLocalDateTime(options.Timestamp);
  if (options.Year > 0) Options.Year = options.Year;
  if (options.Track > 0) Options.Track = options.Track;
  SetMetadata("title", FieldText(options.Title));
  SetMetadata("author", FieldText(options.Author));
  SetMetadata("copyright", FieldText(options.Copyright));
  SetMetadata("comment", FieldText(options.Comment));
  SetMetadata("album", FieldText(options.Album));
  SetMetadata("genre", FieldText(options.Genre));

  static constexpr const char* kTargets[] = {nullptr, "vcd", "svcd", "dvd"};
  // Slot 0 of kTargets is never read, because only 1 to 3 pass this test. The fallback norm is
  // "pal" only for 1 and "ntsc" for any other value.
  if (options.Target >= 1 && options.Target <= 3)
    SetTarget(kTargets[options.Target], NormName(options.TargetNorm), options.TargetFallbackNorm == 1 ? "pal" : "ntsc");

  // The record's rates, caps and GOP win over the option text's and the
  // target's (set above into the same settings).
  if (options.GopSize > 0) encoder.GopSize = options.GopSize;
  if (options.VideoBitrate > 0) encoder.VideoBitRate = options.VideoBitrate;
  if (options.VideoMaxRate > 0) encoder.VideoMaxRate = options.VideoMaxRate;
  if (options.VideoMinRate > 0) encoder.VideoMinRate = options.VideoMinRate;
  if (options.VideoBitrateTolerance > 0) encoder.VideoBitRateTolerance = options.VideoBitrateTolerance;
  if (options.VideoBufSize > 0) encoder.VideoBufferSize = options.VideoBufSize;
  if (options.AudioBitrate > 0) encoder.AudioBitRate = options.AudioBitrate;
  if (options.AudioBitrateTolerance > 0) encoder.AudioBitRateTolerance = options.AudioBitrateTolerance;
}

TFFmpeg& TFFmpegList::Items(int index) const {
  // Throws std::out_of_range for any index outside 0..Count()-1, with the index in the message.
  if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return *FItems[index];
}

int TFFmpegList::Add(std::unique_ptr<TFFmpeg> task) {
  // Set before the push, so it equals the index that is returned.
  task->TaskIndex = Count();
  FItems.push_back(std::move(task));
  return Count() - 1;
}

std::unique_ptr<TFFmpeg> TFFmpegList::Extract(int index) {
  Items(index);  // raises for a bad index
  std::unique_ptr<TFFmpeg> task = std::move(FItems[index]);
  FItems.erase(FItems.begin() + index);
  // Later tasks move down one place: removing index 1 of 4 renumbers the old indexes 2 and 3 to 1
  // and 2.
  for (int i = index; i < Count(); ++i) FItems[i]->TaskIndex = i;
  return task;
}

// Leaves the list empty; the returned tasks keep their old TaskIndex values.
std::vector<std::unique_ptr<TFFmpeg>> TFFmpegList::ExtractAll() { return std::exchange(FItems, {}); }

// The extracted task is destroyed here, and its destructor waits for a running worker to finish.
void TFFmpegList::Delete(int index) { Extract(index); }

void TFFmpegList::Clear() { ExtractAll(); }

TFFmpeg* TFFmpegList::FindByThreadId(uint32_t threadId) const {
  for (const auto& task : FItems)
    if (task->ThreadId == threadId) return task.get();
  return nullptr;
}

int TFFmpegList::IndexOf(const engine::TCustomFFmpeg* engine) const {
  for (int i = 0; i < Count(); ++i)
    if (FItems[i].get() == engine) return i;
  return -1;
}

}  // namespace component
