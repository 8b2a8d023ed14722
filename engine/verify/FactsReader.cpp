/*
 * Opens a media file with the library and fills TMediaFacts with the container, the first video
 * and audio streams' parameters, header details from every packet, and rates measured from packet
 * times. ReadMediaFacts opens the file, runs the stream analysis only when the container left
 * parameters out, and passes the open context to ReadOpenedMediaFacts. ReadOpenedMediaFacts reads
 * the MP4 index, takes the stream parameters, then reads every packet once. Each packet feeds a
 * TStreamTally and, for video, the H.264 scan, the MPEG-4 scan or the HEVC in-band test. After the
 * loop the tallies become the frame rate, the peak bits per second and the audio bit rate; read
 * failures go into ReadError and CutShort rather than the return value.
 */
#include "engine/verify/FactsReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <mutex>
#include <vector>

#include "binding/Ownership.h"
#include "engine/CodecLock.h"
#include "engine/FFmpeg.h"
#include "engine/InputEnd.h"
#include "engine/UprightPicture.h"
#include "engine/verify/Mp4Index.h"
#include "engine/verify/StreamHeaders.h"

namespace engine {

using binding::AVCodecHlpr;
using binding::AVFormatHlpr;
using binding::AVUtilHlpr;

namespace {

// The time base av_rescale_q converts packet times into.
constexpr AVRational kMicroseconds{1, 1000000};
// After 1000 "try again" results in a row, the last one goes to the error path and its text
// becomes ReadError.
constexpr int kMaxWaits = 1000;  // reads in a row that may say "try again"
// 2^60 µs is about 1.15e18, so the difference of two kept times stays below 2^61 and fits in
// int64_t.
constexpr int64_t kFarTime = int64_t{1} << 60;  // microseconds: 36,000 years

// One packet's place in time and its size, for the bits-per-second rule.
struct TPacketMark {
  int64_t Dts;  // microseconds
  int64_t Bits;
};

// The most bits whose times lie within any one second [t, t + 1 s).
int64_t MostBitsInOneSecond(std::vector<TPacketMark>& marks) {
  // Sorts the caller's marks in place, then slides a window. For each packet it drops the packets
  // at the front that lie 1 s or more before it. For example, 100 bits at 0 s, 200 at 0.5 s and
  // 300 at 1.0 s: at 1.0 s the first packet drops out, leaving 500. Empty marks give 0.
  std::sort(marks.begin(), marks.end(), [](const TPacketMark& a, const TPacketMark& b) { return a.Dts < b.Dts; });
  int64_t best = 0, inWindow = 0;
  size_t first = 0;
  for (size_t last = 0; last < marks.size(); ++last) {
    inWindow += marks[last].Bits;
    while (marks[last].Dts - marks[first].Dts >= 1000000) inWindow -= marks[first++].Bits;
    best = std::max(best, inWindow);
  }
  return best;
}

// What the read loop gathers for one stream.
struct TStreamTally {
  std::vector<TPacketMark> Marks;
  // These start reversed, so a stream with no pts leaves LastPts below FirstPts, which SpanSeconds
  // reads as an unknown span.
  int64_t FirstPts = std::numeric_limits<int64_t>::max();
  int64_t LastPts = std::numeric_limits<int64_t>::min();
  int64_t LastDuration = 0;
  int64_t Bytes = 0;
  int64_t Packets = 0;
};

// An attached picture, such as cover art, is a video stream holding one still.
bool IsCoverPicture(const AVStream& stream) { return (stream.disposition & AV_DISPOSITION_ATTACHED_PIC) != 0; }

// Returns the first stream of the given type, passing over cover pictures for video; -1 when there
// is none.
int FirstStream(const AVFormatContext& context, AVMediaType type) {
  for (unsigned i = 0; i < context.nb_streams; ++i) {
    const AVStream& stream = *context.streams[i];
    if (stream.codecpar->codec_type == type && !(type == AVMEDIA_TYPE_VIDEO && IsCoverPicture(stream)))
      return static_cast<int>(i);
  }
  return -1;
}

// H.264 headers: the parameter sets (in the configuration record or in the
// stream) and the slice types, one NAL unit at a time.
class TH264Scan {
 public:
  // Writes into the caller's TVideoFacts as NAL units arrive, from the configuration first and
  // then from each packet.
  explicit TH264Scan(TVideoFacts& video) : FVideo(video) {}
  void Configuration(const uint8_t* data, size_t size) {
    // When the extradata is not read as a configuration record (length size 0), it is walked as
    // NAL units with length size 0. Packet then uses that same setting.
    FLengthSize = ReadAvcConfig(data, size, [this](const uint8_t* nal, size_t length) { Unit(nal, length); });
    if (FLengthSize == 0) ForEachNal(data, size, 0, [this](const uint8_t* nal, size_t length) { return Unit(nal, length); });
  }
  void Packet(const uint8_t* data, size_t size) {
    ForEachNal(data, size, FLengthSize, [this](const uint8_t* nal, size_t length) { return Unit(nal, length); });
  }

 private:
  // Tries each unit as a sequence set, then a picture set, then a slice. The B-slice test stops
  // once one B slice is found.
  bool Unit(const uint8_t* nal, size_t size) {
    TH264Sequence sequence;
    bool flag = false;
    if (ReadH264Sequence(nal, size, sequence)) {
      // The strictest reading over every sequence set: a stream is as hard
      // to play as its hardest part.
      if (!FSequence || sequence.Profile > FVideo.Profile) FVideo.Profile = sequence.Profile;
      // The first sequence set replaces whatever Level held (hence the -1); later ones keep the
      // highest. Sets at level 30 and then 31 give 31.
      FVideo.Level = std::max(FSequence ? FVideo.Level : -1, sequence.Level);
      FVideo.RefFrames = std::max(FVideo.RefFrames, sequence.RefFrames);
      const std::string format = H264PixelFormat(sequence);
      // A later sequence set replaces the layout only when it is not yuv420p, so a 4:2:2 or 10-bit
      // set anywhere wins over plain 4:2:0.
      if (!FSequence || format != "yuv420p") FVideo.PixelFormat = format;
      FSequence = true;
    } else if (ReadH264PictureCabac(nal, size, flag)) {
      // Once a picture set uses CABAC, the flag stays set.
      FVideo.Cabac = FVideo.Cabac || flag;
      FPicture = true;
    } else if (!FVideo.BFrames && ReadH264SliceIsB(nal, size, flag)) {
      FVideo.BFrames = flag;
    }
    // Set only once both a sequence set and a picture set have been seen, in the configuration or
    // in packets.
    FVideo.ParameterSets = FSequence && FPicture;
    return true;
  }
  TVideoFacts& FVideo;
  int FLengthSize = 0;
  bool FSequence = false;
  bool FPicture = false;
};

// An MPEG-4 Visual packet: its B-VOPs, and the profile when the container
// had no configuration (AVI and MPEG-TS carry it in the stream).
void Mpeg4Packet(const AVPacket& packet, TVideoFacts& video) {
  // A profile of -1 means the configuration gave none, so each packet is tried until one yields
  // it.
  const size_t size = static_cast<size_t>(packet.size);
  if (video.Profile < 0) video.Profile = Mpeg4Profile(packet.data, size);
  if (!video.BFrames) video.BFrames = Mpeg4HasBVop(packet.data, size);
}

// Streams whose parameters the container left out need the library's
// stream analysis (which may decode a few frames); MP4 and most others do not.
bool NeedsAnalysis(const AVFormatContext& context, int video, int audio) {
  // Video needs analysis when the codec or size is missing, or when the layout is missing for
  // codecs other than H.264 and MPEG-4, which get it from the headers scanned here. Audio needs it
  // when the codec, rate or channels are missing, or for AAC with neither a 2-byte configuration
  // nor a profile.
  if (video >= 0) {
    const AVCodecParameters& p = *context.streams[video]->codecpar;
    if (p.codec_id == AV_CODEC_ID_NONE || p.width <= 0 || p.height <= 0) return true;
    if (p.codec_id != AV_CODEC_ID_H264 && p.codec_id != AV_CODEC_ID_MPEG4 && p.format < 0) return true;
  }
  if (audio >= 0) {
    const AVCodecParameters& p = *context.streams[audio]->codecpar;
    if (p.codec_id == AV_CODEC_ID_NONE || p.sample_rate <= 0 || p.ch_layout.nb_channels <= 0) return true;
    if (p.codec_id == AV_CODEC_ID_AAC && p.extradata_size < 2 && p.profile < 0) return true;
  }
  return false;
}

void VideoParameters(const AVStream& stream, TVideoFacts& video, TH264Scan& h264) {
  const AVCodecParameters& p = *stream.codecpar;
  video.Present = true;
  video.Codec = AVCodecHlpr->avcodec_get_name(p.codec_id);
  video.Configuration = p.extradata_size > 0;
  // The tag is four characters stored lowest byte first, so they are taken in rising significance.
  if (p.codec_tag) {
    const char tag[4] = {static_cast<char>(p.codec_tag), static_cast<char>(p.codec_tag >> 8),
                         static_cast<char>(p.codec_tag >> 16), static_cast<char>(p.codec_tag >> 24)};
    video.CodecTag.assign(tag, 4);
  }
  video.Width = p.width;
  video.Height = p.height;
  video.Upright = DisplayOrientationOf(stream).Identity();
  // The stream's aspect is preferred over the codec's; an unknown or 1:1 aspect counts as square
  // pixels.
  const AVRational aspect = stream.sample_aspect_ratio.num > 0 ? stream.sample_aspect_ratio : p.sample_aspect_ratio;
  video.SquarePixels = aspect.num <= 0 || aspect.den <= 0 || aspect.num == aspect.den;
  if (p.format >= 0)
    if (const char* name = AVUtilHlpr->av_get_pix_fmt_name(static_cast<AVPixelFormat>(p.format)))
      video.PixelFormat = name;
  if (p.codec_id == AV_CODEC_ID_H264) {
    // If neither the configuration nor any packet holds a sequence set, PixelFormat stays empty.
    video.PixelFormat.clear();  // from the sequence set, as the decoder would take it
    if (p.extradata) h264.Configuration(p.extradata, static_cast<size_t>(p.extradata_size));
  } else if (p.codec_id == AV_CODEC_ID_HEVC) {
    THevcConfig config;
    // Profile, level, parameter sets and layout all come from the configuration record.
    // TH264Sequence is used only to turn chroma format and bit depth into a layout name.
    if (p.extradata && ReadHevcConfig(p.extradata, static_cast<size_t>(p.extradata_size), config)) {
      video.Profile = config.Profile;
      video.Level = config.Level;
      video.ParameterSets = config.Vps && config.Sps && config.Pps;
      TH264Sequence layout;
      layout.ChromaFormat = config.ChromaFormat;
      layout.BitDepth = config.BitDepth;
      video.PixelFormat = H264PixelFormat(layout);
    }
  } else if (p.codec_id == AV_CODEC_ID_MPEG4) {
    // -1 without extradata; Mpeg4Packet then reads the profile from the packets.
    video.Profile = p.extradata ? Mpeg4Profile(p.extradata, static_cast<size_t>(p.extradata_size)) : -1;
    video.PixelFormat = "yuv420p";  // every profile a player takes codes 4:2:0 only
  }
}

void AudioParameters(const AVStream& stream, TAudioFacts& audio) {
  const AVCodecParameters& p = *stream.codecpar;
  audio.Present = true;
  audio.Codec = AVCodecHlpr->avcodec_get_name(p.codec_id);
  audio.Channels = p.ch_layout.nb_channels;
  audio.SampleRate = p.sample_rate;
  // The library numbers AAC profiles one below the object type (LC 1 becomes 2); -1 when neither
  // source is there.
  if (p.codec_id == AV_CODEC_ID_AAC)
    audio.AacObjectType = p.extradata_size >= 2 ? AacObjectType(p.extradata, static_cast<size_t>(p.extradata_size))
                          : p.profile >= 0     ? p.profile + 1
                                               : -1;
  // The container's figure is kept unless the measured span below reaches half a second.
  audio.BitRate = p.bit_rate;
}

// Every packet counts toward bytes and packets. Its time is the dts, or the pts when dts is
// absent. Marks are kept only when asked for (video). The highest pts so far keeps its duration,
// and a tie takes the later packet.
void Tally(const AVPacket& packet, const AVStream& stream, bool keepMarks, TStreamTally& tally) {
  ++tally.Packets;
  tally.Bytes += packet.size;
  const int64_t time = packet.dts != AV_NOPTS_VALUE ? packet.dts : packet.pts;
  if (keepMarks && time != AV_NOPTS_VALUE) {
    // Times beyond any real file's (a damaged or hostile one) are left out,
    // so differences between them cannot overflow.
    const int64_t us = AVUtilHlpr->av_rescale_q(time, stream.time_base, kMicroseconds);
    // The multiply is done in 64 bits via 8LL.
    if (us > -kFarTime && us < kFarTime) tally.Marks.push_back({us, packet.size * 8LL});
  }
  if (packet.pts != AV_NOPTS_VALUE) {
    tally.FirstPts = std::min(tally.FirstPts, packet.pts);
    if (packet.pts >= tally.LastPts) {
      tally.LastPts = packet.pts;
      tally.LastDuration = packet.duration;
    }
  }
}

// Span of the stream's presentation, seconds; 0 when unknown.
double SpanSeconds(const TStreamTally& tally, const AVStream& stream, bool withLastDuration) {
  // Returns 0 when no pts was seen or the time base is unusable.
  if (tally.LastPts < tally.FirstPts || stream.time_base.den <= 0) return 0.0;
  const double span = static_cast<double>(tally.LastPts) - static_cast<double>(tally.FirstPts) +
                      (withLastDuration ? static_cast<double>(tally.LastDuration) : 0.0);
  return span * stream.time_base.num / stream.time_base.den;
}

}  // namespace

// Returns false only when opening or analysis fails, with Error set; read faults after that go
// into Facts.
bool ReadMediaFacts(const std::string& path, TMediaFacts& facts, std::string& error) {
  facts = TMediaFacts{};
  AVFormatContext* raw = AVFormatHlpr->avformat_alloc_context();
  const int opened = AVFormatHlpr->avformat_open_input(&raw, path.c_str(), nullptr, nullptr);
  if (opened < 0) {
    error = TCustomFFmpeg::FormatOpenError(path, opened);
    return false;
  }
  binding::InputContextPtr context(raw);
  const int video = FirstStream(*context, AVMEDIA_TYPE_VIDEO);
  const int audio = FirstStream(*context, AVMEDIA_TYPE_AUDIO);
  if (NeedsAnalysis(*context, video, audio)) {
    int found;
    {
      // The analysis may open decoders, so it runs under CodecLock.
      std::lock_guard lock(CodecLock());
      found = AVFormatHlpr->avformat_find_stream_info(context.get(), nullptr);
    }
    if (found < 0) {
      error = path + ": could not find codec parameters";
      return false;
    }
  }
  ReadOpenedMediaFacts(*context, path, facts);
  return true;
}

void ReadOpenedMediaFacts(AVFormatContext& opened, const std::string& path, TMediaFacts& facts) {
  // Reset so that a reused TMediaFacts carries nothing over.
  facts = TMediaFacts{};
  AVFormatContext* const context = &opened;
  facts.VideoStream = FirstStream(*context, AVMEDIA_TYPE_VIDEO);
  facts.AudioStream = FirstStream(*context, AVMEDIA_TYPE_AUDIO);
  facts.Container = context->iformat->name;
  // The library's mov demuxer has a name beginning "mov,", so any file it opens, a QuickTime .mov
  // included, counts as MP4 here.
  facts.Mp4 = facts.Container.rfind("mov,", 0) == 0;
  if (facts.Mp4) {
    // The index is read from the open I/O context when there is one, otherwise from the path.
    const TMp4Index index = context->pb ? ReadMp4Index(*context->pb) : ReadMp4Index(path);
    facts.IpodAtom = index.IpodAtom;
    facts.IndexAtFront = index.AtFront;
  }

  TH264Scan h264(facts.Video);
  const AVStream* videoStream = facts.VideoStream >= 0 ? context->streams[facts.VideoStream] : nullptr;
  const AVStream* audioStream = facts.AudioStream >= 0 ? context->streams[facts.AudioStream] : nullptr;
  if (videoStream) VideoParameters(*videoStream, facts.Video, h264);
  if (audioStream) AudioParameters(*audioStream, facts.Audio);
  const bool videoH264 = videoStream && videoStream->codecpar->codec_id == AV_CODEC_ID_H264;
  const bool videoMpeg4 = videoStream && videoStream->codecpar->codec_id == AV_CODEC_ID_MPEG4;
  THevcConfig hevc;
  // HEVC packets are tested only when the configuration parses, since its LengthSize is needed to
  // split them.
  const bool videoHevc = videoStream && videoStream->codecpar->codec_id == AV_CODEC_ID_HEVC &&
                         videoStream->codecpar->extradata &&
                         ReadHevcConfig(videoStream->codecpar->extradata,
                                        static_cast<size_t>(videoStream->codecpar->extradata_size), hevc);

  // Every packet: the headers in the video ones, the size and time of both.
  TStreamTally videoTally, audioTally;
  binding::PacketPtr packet(AVCodecHlpr->av_packet_alloc());
  // The stream parameters already read stay in Facts alongside the error.
  if (!packet) {
    facts.ReadError = "out of memory";
    return;
  }
  int waits = 0;
  int64_t readEnd = AV_NOPTS_VALUE;
  for (;;) {
    const int read = AVFormatHlpr->av_read_frame(context, packet.get());
    if (read == AVERROR_EOF) break;
    // The count restarts after any other result.
    if (read == AVERROR(EAGAIN) && ++waits < kMaxWaits) continue;  // a demuxer with nothing yet
    waits = 0;
    if (read < 0) {
      char text[AV_ERROR_MAX_STRING_SIZE] = {};
      AVUtilHlpr->av_strerror(read, text, sizeof text);
      facts.ReadError = text;
      break;
    }
    // The furthest end time over all streams, not just the two chosen ones, goes to
    // ShortInputWarning.
    if (packet->stream_index >= 0 && static_cast<unsigned>(packet->stream_index) < context->nb_streams) {
      const int64_t end = PacketEndUs(*context->streams[packet->stream_index], *packet);
      if (end != AV_NOPTS_VALUE && (readEnd == AV_NOPTS_VALUE || end > readEnd)) readEnd = end;
    }
    if (packet->stream_index == facts.VideoStream) {
      Tally(*packet, *videoStream, true, videoTally);
      if (videoH264) h264.Packet(packet->data, static_cast<size_t>(packet->size));
      else if (videoMpeg4) Mpeg4Packet(*packet, facts.Video);
      else if (videoHevc && !facts.Video.InBandParameterSets)
        facts.Video.InBandParameterSets =
            HevcPacketHasParameterSets(packet->data, static_cast<size_t>(packet->size), hevc.LengthSize);
    } else if (packet->stream_index == facts.AudioStream) {
      Tally(*packet, *audioStream, false, audioTally);
    }
    // Unreferenced each time round so the one packet can be reused.
    AVCodecHlpr->av_packet_unref(packet.get());
  }

  // ShortInputWarning is told whether reading stopped on an error.
  facts.CutShort = ShortInputWarning(*context, readEnd, !facts.ReadError.empty());

  if (videoStream) {
    facts.Video.Packets = videoTally.Packets;
    // Sorts videoTally.Marks in place.
    facts.Video.MaxBitsPerSecond = MostBitsInOneSecond(videoTally.Marks);
    const double span = SpanSeconds(videoTally, *videoStream, false);
    // The span from first to last pts covers packets - 1 intervals, so 301 packets over 10 s give
    // 30 fps.
    if (videoTally.Packets > 1 && span > 0) facts.Video.FrameRate = (videoTally.Packets - 1) / span;
  }
  if (audioStream) {
    facts.Audio.Packets = audioTally.Packets;
    const double span = SpanSeconds(audioTally, *audioStream, true);
    // Every packet's bytes are counted, so the span includes the last packet's duration; 160000
    // bytes over 10 s give 128000 bits per second.
    if (span >= 0.5) facts.Audio.BitRate = static_cast<int64_t>(audioTally.Bytes * 8 / span);
  }
}

}  // namespace engine
