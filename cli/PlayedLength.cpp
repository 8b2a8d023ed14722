#include "cli/PlayedLength.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "binding/Ownership.h"
#include "engine/CodecLock.h"
#include "engine/InputEnd.h"
#include "engine/Timestamps.h"

namespace cli {

namespace {

using binding::AVCodecHlpr;
using binding::AVFormatHlpr;

constexpr int kMaxWaits = 1000;  // reads in a row that may say "try again"
// How far before the declared end a seek lands: several key frames.
constexpr int64_t kTailUs = 10 * 1000000;
constexpr int64_t kRoundingUs = 1000;
constexpr int64_t kLongestFrameUs = 10 * 1000000;

// Demuxers whose timestamps after a seek are the file's own (an index, or
// times written in the stream) rather than guessed from the byte position.
bool SeeksToRealTimes(const AVFormatContext& context) {
  static const char* const kNames[] = {"mov,", "avi", "matroska", "wav", "w64", "mpegts", "ogg", "asf", "flv", "mxf"};
  const char* name = context.iformat && context.iformat->name ? context.iformat->name : "";
  for (const char* prefix : kNames)
    if (std::strncmp(name, prefix, std::strlen(prefix)) == 0) return true;
  return false;
}

bool IsPcm(AVCodecID codec) { return codec >= AV_CODEC_ID_PCM_S16LE && codec < AV_CODEC_ID_ADPCM_IMA_QT; }

int FirstStream(const AVFormatContext& context, AVMediaType type) {
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream& stream = *context.streams[i];
    if (stream.codecpar->codec_type == type &&
        !(type == AVMEDIA_TYPE_VIDEO && (stream.disposition & AV_DISPOSITION_ATTACHED_PIC)))
      return static_cast<int>(i);
  }
  return -1;
}

// What the read finds of one stream, microseconds.
struct TTally {
  int Index = -1;
  int64_t Start = AV_NOPTS_VALUE;
  int64_t End = AV_NOPTS_VALUE;
  int64_t Frame = 0;
};

int64_t FrameUs(const AVStream& stream, const AVPacket& last) {
  const AVCodecParameters& codec = *stream.codecpar;
  if (codec.codec_type == AVMEDIA_TYPE_AUDIO && IsPcm(codec.codec_id)) return kRoundingUs;
  int64_t frame = last.duration > 0 ? engine::Rescale(last.duration, stream.time_base, engine::kMicroseconds) : 0;
  if (codec.codec_type == AVMEDIA_TYPE_AUDIO && codec.frame_size > 0 && codec.sample_rate > 0)
    frame = std::max<int64_t>(frame, int64_t{codec.frame_size} * 1000000 / codec.sample_rate);
  // The times come from the file: a frame claiming more than that is no frame.
  return std::clamp<int64_t>(frame, 0, kLongestFrameUs) + kRoundingUs;
}

// Reads on to the end; false when a stream read had no timed packet.
bool ReadToEnd(AVFormatContext& context, AVPacket& packet, TTally* tallies, int count) {
  for (int waits = 0;;) {
    const int read = AVFormatHlpr->av_read_frame(&context, &packet);
    if (read == AVERROR(EAGAIN) && ++waits < kMaxWaits) continue;
    waits = 0;
    if (read < 0) break;  // the end, or a read error: what came before is what plays
    for (int i = 0; i < count; ++i) {
      TTally& tally = tallies[i];
      if (packet.stream_index != tally.Index) continue;
      const AVStream& stream = *context.streams[tally.Index];
      const int64_t end = engine::PacketEndUs(stream, packet);
      if (end != AV_NOPTS_VALUE && (tally.End == AV_NOPTS_VALUE || end > tally.End)) tally.End = end;
      tally.Frame = FrameUs(stream, packet);
    }
    AVCodecHlpr->av_packet_unref(&packet);
  }
  for (int i = 0; i < count; ++i)
    if (tallies[i].Index >= 0 && tallies[i].End == AV_NOPTS_VALUE) return false;
  return true;
}

TPlayedSpan Span(const TTally& tally) {
  TPlayedSpan span;
  if (tally.Index < 0 || tally.End == AV_NOPTS_VALUE) return span;
  const int64_t start = tally.Start != AV_NOPTS_VALUE ? tally.Start : 0;
  int64_t us;
  if (tally.End > start && !__builtin_sub_overflow(tally.End, start, &us)) span.Us = us;
  span.FrameUs = tally.Frame;
  return span;
}

}  // namespace

TPlayedLength ReadPlayedLength(const std::string& path) {
  TPlayedLength length;
  AVFormatContext* raw = AVFormatHlpr->avformat_alloc_context();
  if (!raw || AVFormatHlpr->avformat_open_input(&raw, path.c_str(), nullptr, nullptr) < 0) return length;
  binding::InputContextPtr context(raw);
  {
    std::lock_guard lock(engine::CodecLock());
    if (AVFormatHlpr->avformat_find_stream_info(context.get(), nullptr) < 0) return length;
  }
  binding::PacketPtr packet(AVCodecHlpr->av_packet_alloc());
  if (!packet) return length;
  length.Opened = true;

  // Where each stream starts: its first packets, as the analysis read them.
  TTally tallies[2];
  tallies[0].Index = FirstStream(*context, AVMEDIA_TYPE_VIDEO);
  tallies[1].Index = FirstStream(*context, AVMEDIA_TYPE_AUDIO);
  int64_t first = AV_NOPTS_VALUE;
  for (TTally& tally : tallies) {
    if (tally.Index < 0) continue;
    const AVStream& stream = *context->streams[tally.Index];
    if (stream.start_time == AV_NOPTS_VALUE) continue;
    tally.Start = engine::Rescale(stream.start_time, stream.time_base, engine::kMicroseconds);
    first = first == AV_NOPTS_VALUE ? tally.Start : std::min(first, tally.Start);
  }
  if (first == AV_NOPTS_VALUE) first = 0;

  // A target past the real end (a header that promises too much) lands on
  // the last key frame; a failed seek reads on from where the analysis
  // stopped. A stream that ends long before the other is read from the start.
  int64_t target;
  const bool tail = SeeksToRealTimes(*context) && context->duration != AV_NOPTS_VALUE &&
                    context->duration > 2 * kTailUs &&
                    !__builtin_add_overflow(first, context->duration - kTailUs, &target) &&
                    AVFormatHlpr->av_seek_frame(context.get(), -1, target, AVSEEK_FLAG_BACKWARD) >= 0;
  if (!ReadToEnd(*context, *packet, tallies, 2) && tail &&
      AVFormatHlpr->av_seek_frame(context.get(), -1, first, AVSEEK_FLAG_BACKWARD) >= 0)
    ReadToEnd(*context, *packet, tallies, 2);
  length.Video = Span(tallies[0]);
  length.Audio = Span(tallies[1]);
  return length;
}

}  // namespace cli
