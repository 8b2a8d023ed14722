/*
 * Wraps a demuxer context opened with the media libraries. LoadFile opens and analyses a file,
 * then CountStreams caches the counts of each stream type and the first stream of each type;
 * GetVideoStreamInfo and GetSourceFacts rely on those caches. CloseFile drops the context and sets
 * the caches back to -1. The getters fill fixed-size records from container and stream data, and
 * log through the library log when no file is loaded or the stream index is wrong. ReadStreamFacts
 * passes the open context to the engine's reader.
 */
#include "component/AVProbe.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>

#include "binding/AVFormatHlpr.h"
#include "binding/Messages.h"
#include "binding/legacy/Log.h"
#include "component/Messages.h"
#include "engine/VideoColour.h"
#include "engine/CodecLock.h"
#include "engine/FFmpeg.h"
#include "engine/StreamLimits.h"
#include "engine/UprightPicture.h"
#include "engine/verify/FactsReader.h"

namespace component {

using binding::AVFormatHlpr;
using binding::AVUtilHlpr;

namespace {

// Flags 0 return the first entry for the key, compared without regard to case; null when the tag
// is absent or has no value.
const char* Tag(const AVDictionary* metadata, const char* key) {
  const AVDictionaryEntry* entry = AVUtilHlpr->av_dict_get(metadata, key, nullptr, 0);
  return entry && entry->value ? entry->value : nullptr;
}

// Copies a text into a fixed field, cut to fit, always zero-terminated.
template <size_t N>
void CopyText(char (&field)[N], const char* text) {
  // Zeroing first and copying at most N-1 bytes keeps the last byte zero: Genre[32] holds at most
  // 31 characters.
  std::memset(field, 0, N);
  if (text) std::strncpy(field, text, N - 1);
}

// The leading integer of a tag ("2008-05-01" gives 2008, "3/12" gives 3); 0 when none.
int32_t LeadingNumber(const char* text) {
  if (!text) return 0;
  // strtol skips leading spaces and stops at the first non-digit; a value outside int32 gives 0.
  const long value = std::strtol(text, nullptr, 10);
  return value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min()
             ? 0
             : static_cast<int32_t>(value);
}

int32_t ClampToInt32(int64_t value) {
  // Saturates rather than wraps: 5,000,000,000 bps becomes 2147483647.
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

}  // namespace

TAVProbe::~TAVProbe() { CloseFile(); }

void TAVProbe::CheckLibraries() {
  if (!binding::AVCodecHlpr.Bound()) throw std::runtime_error(msg::kAVCodecNotLoaded);
  if (!binding::AVFormatHlpr.Bound()) throw std::runtime_error(msg::kAVFormatNotLoaded);
  if (!binding::AVUtilHlpr.Bound()) throw std::runtime_error(msg::kAVUtilNotLoaded);
  if (!binding::SwScaleHlpr.Bound()) throw std::runtime_error(msg::kSwScaleNotLoaded);
}

bool TAVProbe::LoadFile(const std::string& fileName, const std::string& formatName) {
  // Runs before CloseFile, so a missing library throws and leaves any file already open untouched.
  CheckLibraries();
  CloseFile();
  const AVInputFormat* format = nullptr;
  if (!formatName.empty()) {
    format = binding::AVFormatHlpr->av_find_input_format(formatName.c_str());
    if (!format) {
      FLastErrMsg = binding::FormatMessage(msg::kUnknownInputFormat, formatName.c_str());
      return false;
    }
  }
  // The library frees a context it was given when opening fails, and clears the pointer.
  AVFormatContext* context = AVFormatHlpr->avformat_alloc_context();
  // On failure the library has freed the context and set it to null, so the CloseFile below only
  // resets state.
  const int code = AVFormatHlpr->avformat_open_input(&context, fileName.c_str(), format, nullptr);
  if (code < 0) {
    FLastErrMsg = engine::TCustomFFmpeg::FormatOpenError(fileName, code);
    CloseFile();
    return false;
  }
  // From here FContext owns the context and CloseFile releases it.
  FContext.reset(context);
  int found;
  {
    // Stream analysis opens decoders: serialised with the engines' codec opens.
    std::lock_guard lock(engine::CodecLock());
    found = AVFormatHlpr->avformat_find_stream_info(context, nullptr);
  }
  if (found < 0) {
    FLastErrMsg = binding::FormatMessage(msg::kNoCodecParameters, fileName.c_str());
    CloseFile();
    return false;
  }
  // Counts are only filled after analysis succeeds; every failure path leaves them at -1.
  CountStreams();
  // Set last because CloseFile, called at the start, cleared it.
  FFormatName = formatName;
  return true;
}

void TAVProbe::CloseFile() {
  FFormatName.clear();
  FContext.reset();
  CountStreams();
}

void TAVProbe::CountStreams() {
  // -1 means no file is loaded, which differs from 0 streams of a type in a loaded file.
  FStreamCount = FProgramCount = -1;
  FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = -1;
  FFirstAudioStream = FFirstVideoStream = FFirstSubtitleStream = -1;
  if (!FContext) return;
  FStreamCount = static_cast<int>(FContext->nb_streams);
  FProgramCount = static_cast<int>(FContext->nb_programs);
  FAudioStreamCount = FVideoStreamCount = FSubtitleStreamCount = 0;
  for (int i = 0; i < FStreamCount; ++i) {
    // Streams [audio, cover picture, video] give one audio stream (first 0) and one video stream
    // (first 2).
    switch (FContext->streams[i]->codecpar->codec_type) {
      case AVMEDIA_TYPE_VIDEO:
        // A cover picture is an audio file's artwork, never its video.
        if (FContext->streams[i]->disposition & AV_DISPOSITION_ATTACHED_PIC) break;
        ++FVideoStreamCount;
        if (FFirstVideoStream < 0) FFirstVideoStream = i;
        break;
      case AVMEDIA_TYPE_AUDIO:
        ++FAudioStreamCount;
        if (FFirstAudioStream < 0) FFirstAudioStream = i;
        break;
      case AVMEDIA_TYPE_SUBTITLE:
        ++FSubtitleStreamCount;
        if (FFirstSubtitleStream < 0) FFirstSubtitleStream = i;
        break;
      default:
        break;
    }
  }
}

void TAVProbe::GetFileInfo(TProbeFileInfo& info) const {
  info = TProbeFileInfo{};
  if (!FContext) {
    binding::legacy::av_log(nullptr, binding::legacy::kLogInfo, "%s", msg::kFileNotLoaded);
    return;
  }
  const AVFormatContext& context = *FContext;
  const AVDictionary* tags = context.metadata;
  // Start and duration are copied raw in microseconds and may be the library's no-value marker.
  info.StartTime = context.start_time;
  info.Duration = context.duration;
  info.BitRate = ClampToInt32(context.bit_rate);
  info.Timestamp = 0;
  if (const char* created = Tag(tags, "creation_time")) {
    int64_t us = 0;
    // The date is parsed to microseconds and cut to whole seconds by integer division; a failed
    // parse keeps 0.
    if (AVUtilHlpr->av_parse_time(&us, created, 0) >= 0) info.Timestamp = us / 1000000;
  }
  CopyText(info.Title, Tag(tags, "title"));
  // Falls back to "artist" when there is no "author" tag.
  CopyText(info.Author, Tag(tags, "author") ? Tag(tags, "author") : Tag(tags, "artist"));
  CopyText(info.Copyright, Tag(tags, "copyright"));
  CopyText(info.Comment, Tag(tags, "comment"));
  CopyText(info.Album, Tag(tags, "album"));
  // "date" is preferred, then "year"; "2008-05-01" gives 2008.
  info.Year = LeadingNumber(Tag(tags, "date") ? Tag(tags, "date") : Tag(tags, "year"));
  info.Track = LeadingNumber(Tag(tags, "track"));
  CopyText(info.Genre, Tag(tags, "genre"));
}

void TAVProbe::GetVideoStreamInfo(int index, TProbeVideoInfo& info) const {
  using binding::legacy::av_log;
  using binding::legacy::kLogError;
  info = TProbeVideoInfo{};
  if (!FContext) {
    av_log(nullptr, binding::legacy::kLogInfo, "%s", msg::kFileNotLoaded);
    return;
  }
  // A negative index picks the first video stream that CountStreams found, which is never a cover
  // picture.
  if (index < 0) {
    index = FFirstVideoStream;
    if (index == -1) {
      av_log(nullptr, kLogError, "%s", msg::kNoVideoStream);
      return;
    }
  } else if (index >= FStreamCount) {
    av_log(nullptr, kLogError, msg::kInvalidStreamIndex, index);
    return;
  }
  const AVStream& stream = *FContext->streams[index];
  const AVCodecParameters& codec = *stream.codecpar;
  // Only the type is checked here, so an explicit index can select a cover picture.
  if (codec.codec_type != AVMEDIA_TYPE_VIDEO) {
    av_log(nullptr, kLogError, msg::kNotVideoStream, index);
    return;
  }
  CopyText(info.Language, Tag(stream.metadata, "language"));
  CopyText(info.CodecName, binding::AVCodecHlpr->avcodec_get_name(codec.codec_id));
  const AVRational microseconds{1, 1000000};
  info.StartTime = stream.start_time;
  if (stream.start_time != AV_NOPTS_VALUE)
    info.StartTimeRescaled = AVUtilHlpr->av_rescale_q(stream.start_time, stream.time_base, microseconds);
  info.Duration = stream.duration;
  if (stream.duration != AV_NOPTS_VALUE)
    info.DurationRescaled = AVUtilHlpr->av_rescale_q(stream.duration, stream.time_base, microseconds);
  info.BitRate = ClampToInt32(codec.bit_rate);
  // The picture as it is shown: a phone clip stored on its side and marked
  // to be turned reports its upright size and shape, as the conversion makes it.
  const bool turned = engine::DisplayOrientationOf(stream).Transposed;
  // A 1920x1080 stored picture turned by 90° reports Width 1080 and Height 1920.
  info.Height = turned ? codec.width : codec.height;
  info.Width = turned ? codec.height : codec.width;
  const AVRational aspect = codec.sample_aspect_ratio;
  if (aspect.num != 0 && aspect.den != 0 && codec.height > 0 && codec.width > 0) {
    // Width times the sample aspect over height: 720x576 at 16/15 gives 768/576 ≈ 1.333, and 0.75
    // when turned.
    const double stored = codec.width * (static_cast<double>(aspect.num) / aspect.den) / codec.height;
    info.AspectRatio = static_cast<float>(turned ? 1.0 / stored : stored);
  } else {
    info.AspectRatio = 0.0f;
  }
  info.PixelFormat = codec.format;
  // The raw r_frame_rate, unlike GetSourceFacts, which uses the engine's PlausibleFrameRate.
  info.FrameRateNum = stream.r_frame_rate.num;
  info.FrameRateDen = stream.r_frame_rate.den;
}

void TAVProbe::GetSourceFacts(TSourceFacts& facts) const {
  facts = TSourceFacts{};
  if (!FContext) return;
  // Known is true for any open file; without video or audio those fields stay at their defaults.
  facts.Known = true;
  if (FFirstVideoStream >= 0) {
    const AVStream& stream = *FContext->streams[FFirstVideoStream];
    const AVRational rate = engine::PlausibleFrameRate(stream);
    facts.FrameRateNum = rate.num;
    facts.FrameRateDen = rate.den;
    const engine::TShownPicture shown = engine::ShownPictureOf(stream);
    facts.Width = shown.Width;
    facts.Height = shown.Height;
    facts.DisplayAspect = shown.DisplayAspect;
    facts.Orientation = engine::DisplayOrientationOf(stream);
    facts.BitDepth = engine::BitDepthOf(static_cast<AVPixelFormat>(stream.codecpar->format));
  }
  if (FFirstAudioStream >= 0) {
    const AVCodecParameters& audio = *FContext->streams[FFirstAudioStream]->codecpar;
    facts.Channels = audio.ch_layout.nb_channels;
    facts.SampleRate = audio.sample_rate;
  }
  // A duration of 0 or less, the no-value marker included, becomes -1.
  facts.DurationUs = FContext->duration > 0 ? FContext->duration : -1;
}

void TAVProbe::ReadStreamFacts(TSourceFacts& facts) {
  facts.StreamsRead = false;
  facts.Streams = engine::TMediaFacts{};
  if (!FContext) return;
  // An empty name stands in when the context has no URL; StreamsRead is set only after the reader
  // returns.
  engine::ReadOpenedMediaFacts(*FContext, FContext->url ? FContext->url : "", facts.Streams);
  facts.StreamsRead = true;
}

}  // namespace component
