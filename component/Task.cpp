// A queued task (TFFmpeg): its records and how they become engine state; and
// the task list.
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
  return std::string(field, strnlen(field, N));
}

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
    if (thread->ThreadId() != platform::CurrentThreadId()) {
      if (thread->Suspended()) thread->Resume();
      thread->WaitFor();
    }
  }
}

void TFFmpeg::Transcode() {
  ThreadId = platform::CurrentThreadId();
  TCustomFFmpeg::Transcode();
}

void TFFmpeg::ApplyInputOptions() {
  const TInputOptions& options = InputOptions;
  if (!options.FileFormat.empty()) {
    ForcedInputFormat = binding::AVFormatHlpr->av_find_input_format(options.FileFormat.c_str());
    if (!ForcedInputFormat) throw FFMpegException(FormatMessage(msg::kUnknownInputFormat, options.FileFormat.c_str()));
  }
  if (options.StartTimeMs > 0) StartTime = static_cast<int64_t>(options.StartTimeMs) * 1000;
  if (options.ProgramId >= 0) ProgramId = options.ProgramId;
}

void TFFmpeg::ApplyOutputOptions() {
  const TOutputOptions& o = OutputOptions;
  if (!o.FileFormat.empty()) {
    std::string name = o.FileFormat;
    if (name == "pgmyuv") {
      name = "image2";
      PgmyuvHack = 1;
      Log(1, engine::msg::kPgmyuvDeprecated);
    }
    ForcedOutputFormat = binding::AVFormatHlpr->av_guess_format(name.c_str(), nullptr, nullptr);
    if (!ForcedOutputFormat) throw FFMpegException(FormatMessage(msg::kUnknownOutputFormat, name.c_str()));
  }
  if (o.PacketSize > 0) SetGenericOptionInt("packetsize", o.PacketSize);
  if (o.MuxRate > 0) SetGenericOptionInt("muxrate", o.MuxRate);
  if (o.MuxDelay > 0) MuxMaxDelay = o.MuxDelay;
  if (o.MuxPreload > 0) MuxPreload = o.MuxPreload;
  SetAudioCodecName(o.AudioCodec);
  if (o.DisableAudio) AudioDisable = 1;
  if (o.AudioVolume >= 0) AudioVolume = o.AudioVolume;
  if (o.AudioChannels > 0) AudioChannels = o.AudioChannels;
  if (o.AudioSampleRate > 0) AudioSampleRate = o.AudioSampleRate;
  if (o.AudioBitrate > 0) SetGenericOptionInt("ab", o.AudioBitrate);
  if (o.AudioBitrateTolerance > 0) SetGenericOptionInt("abt", o.AudioBitrateTolerance);
  AudioLanguage = o.AudioLanguage;
  AudioSyncMethod = o.AudioSyncMethod;
  SetAudioTag(o.AudioTag);
  SetVideoCodecName(o.VideoCodec);
  if (o.DisableVideo) VideoDisable = 1;
  SetFrameRate(o.FrameRate);
  SetFrameSize(o.FrameSize);
  SetAspectRatio(o.AspectRatio);
  if (o.CropTop >= 0) SetCropTop(o.CropTop);
  if (o.CropBottom >= 0) SetCropBottom(o.CropBottom);
  if (o.CropLeft >= 0) SetCropLeft(o.CropLeft);
  if (o.CropRight >= 0) SetCropRight(o.CropRight);
  if (o.PadTop >= 0) SetPadTop(o.PadTop);
  if (o.PadBottom >= 0) SetPadBottom(o.PadBottom);
  if (o.PadLeft >= 0) SetPadLeft(o.PadLeft);
  if (o.PadRight >= 0) SetPadRight(o.PadRight);
  SetPadColor(o.PadColor & 0xFFFFFF);
  if (o.GopSize > 0) SetGenericOptionInt("gop", o.GopSize);
  if (o.VideoBitrate > 0) SetGenericOptionInt("vb", o.VideoBitrate);
  if (o.VideoMaxRate > 0) SetGenericOptionInt("maxrate", o.VideoMaxRate);
  if (o.VideoMinRate > 0) SetGenericOptionInt("minrate", o.VideoMinRate);
  if (o.VideoBitrateTolerance > 0) SetGenericOptionInt("bt", o.VideoBitrateTolerance);
  if (o.VideoBufSize > 0) SetGenericOptionInt("bufsize", o.VideoBufSize);
  VideoSyncMethod = o.VideoSyncMethod;
  SetVideoTag(o.VideoTag);
  if (o.DisableSubtitle) SubtitleDisable = 1;
  SubtitleLanguage = o.SubtitleLanguage;
  CopyTs = o.CopyTs ? 1 : 0;
  if (o.RecordingTimeMs > 0) SetRecordingTimeMs(o.RecordingTimeMs);
  if (o.Timestamp >= 0) RecTimestamp = UnixTimeOfLocalDateTime(o.Timestamp);
  if (o.Year > 0) Year = o.Year;
  if (o.Track > 0) Track = o.Track;
  SetMetadata("title", FieldText(o.Title));
  SetMetadata("author", FieldText(o.Author));
  SetMetadata("copyright", FieldText(o.Copyright));
  SetMetadata("comment", FieldText(o.Comment));
  SetMetadata("album", FieldText(o.Album));
  SetMetadata("genre", FieldText(o.Genre));

  static constexpr const char* kTargets[] = {nullptr, "vcd", "svcd", "dvd"};
  if (o.Target >= 1 && o.Target <= 3)
    SetTarget(kTargets[o.Target], NormName(o.TargetNorm), o.TargetFallbackNorm == 1 ? "pal" : "ntsc");
}

TFFmpeg& TFFmpegList::Items(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
  return *FItems[index];
}

int TFFmpegList::Add(std::unique_ptr<TFFmpeg> task) {
  task->TaskIndex = Count();
  FItems.push_back(std::move(task));
  return Count() - 1;
}

std::unique_ptr<TFFmpeg> TFFmpegList::Extract(int index) {
  Items(index);  // raises for a bad index
  std::unique_ptr<TFFmpeg> task = std::move(FItems[index]);
  FItems.erase(FItems.begin() + index);
  for (int i = index; i < Count(); ++i) FItems[i]->TaskIndex = i;
  return task;
}

std::vector<std::unique_ptr<TFFmpeg>> TFFmpegList::ExtractAll() { return std::exchange(FItems, {}); }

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
