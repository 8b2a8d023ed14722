#include "engine/InputEnd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "binding/AVFormatHlpr.h"
#include "binding/AVUtilHlpr.h"
#include "engine/Timestamps.h"

namespace engine {

namespace {

// A WAV's chunks before its data are few (format, list, fact, ...); a header
// that goes on longer declares nothing we read.
constexpr int kMaxWavChunks = 64;
// Data sizes from here on in a plain RIFF header are a streaming writer's
// placeholder, not a length (files that large are written as RF64).
constexpr uint32_t kWavPlaceholderSize = 0x7FFFF000;

// A + B, held at the largest value rather than overflowing (the times come
// from the file).
int64_t Add(int64_t a, int64_t b) {
  int64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? (b > 0 ? INT64_MAX : INT64_MIN + 1) : sum;
}

int64_t Subtract(int64_t a, int64_t b) {
  int64_t difference;
  return __builtin_sub_overflow(a, b, &difference) ? (b < 0 ? INT64_MAX : INT64_MIN + 1) : difference;
}

bool IsFormat(const AVFormatContext& input, const char* name) {
  return input.iformat && input.iformat->name && std::strcmp(input.iformat->name, name) == 0;
}

bool Seekable(const AVFormatContext& input) { return input.pb && (input.pb->seekable & AVIO_SEEKABLE_NORMAL); }

// Size bytes at Offset of the input; false when fewer are there.
bool ReadAt(AVIOContext* pb, int64_t offset, uint8_t* data, int size) {
  if (offset < 0 || binding::AVFormatHlpr->avio_seek(pb, offset, SEEK_SET) != offset) return false;
  return binding::AVFormatHlpr->avio_read(pb, data, size) == size;
}

uint32_t Le16(const uint8_t* p) { return p[0] | (p[1] << 8); }
uint32_t Le32(const uint8_t* p) { return Le16(p) | (Le16(p + 2) << 16); }
uint64_t Le64(const uint8_t* p) { return Le32(p) | (uint64_t{Le32(p + 4)} << 32); }

// Formats whose blocks are whole sample frames: PCM, float, A-law, mu-law
// and the extensible header (which carries them).
bool BlocksAreSampleFrames(uint32_t formatTag) {
  return formatTag == 1 || formatTag == 3 || formatTag == 6 || formatTag == 7 || formatTag == 0xFFFE;
}

// The end of a WAV's sound as its header declares it: the data chunk's size
// in sample frames. None when the header gives no size (0, or what writers
// to a pipe put there: 0xFFFFFFFF, or about 2 GiB as the largest length a
// reader may expect) or the sound is compressed. The library trims the size
// to the file, so the header is read here.
int64_t WavDataEndUs(AVFormatContext& input) {
  AVIOContext* pb = input.pb;
  uint8_t riff[12];
  if (!ReadAt(pb, 0, riff, sizeof riff)) return AV_NOPTS_VALUE;
  const bool rf64 = std::memcmp(riff, "RF64", 4) == 0;
  if ((!rf64 && std::memcmp(riff, "RIFF", 4) != 0) || std::memcmp(riff + 8, "WAVE", 4) != 0) return AV_NOPTS_VALUE;
  uint64_t rf64DataSize = 0;
  uint32_t formatTag = 0, sampleRate = 0, blockAlign = 0;
  int64_t position = sizeof riff;
  for (int chunk = 0; chunk < kMaxWavChunks; ++chunk) {
    uint8_t head[8];
    if (!ReadAt(pb, position, head, sizeof head)) return AV_NOPTS_VALUE;
    const uint32_t size = Le32(head + 4);
    if (std::memcmp(head, "ds64", 4) == 0) {
      uint8_t sizes[16];
      if (size >= sizeof sizes && ReadAt(pb, position + 8, sizes, sizeof sizes)) rf64DataSize = Le64(sizes + 8);
    } else if (std::memcmp(head, "fmt ", 4) == 0) {
      uint8_t format[16];
      if (size < sizeof format || !ReadAt(pb, position + 8, format, sizeof format)) return AV_NOPTS_VALUE;
      formatTag = Le16(format);
      sampleRate = Le32(format + 4);
      blockAlign = Le16(format + 12);
    } else if (std::memcmp(head, "data", 4) == 0) {
      const uint64_t bytes = rf64 && size == 0xFFFFFFFF ? rf64DataSize : size;
      if (bytes == 0 || (!rf64 && size >= kWavPlaceholderSize) || !BlocksAreSampleFrames(formatTag) ||
          blockAlign == 0 || sampleRate == 0)
        return AV_NOPTS_VALUE;
      const int64_t frames = static_cast<int64_t>(std::min<uint64_t>(bytes / blockAlign, INT64_MAX));
      return binding::AVUtilHlpr->av_rescale(frames, 1000000, sampleRate);
    }
    position = Add(position, Add(8, int64_t{size} + (size & 1)));
  }
  return AV_NOPTS_VALUE;
}

}  // namespace

int64_t PacketEndUs(const AVStream& stream, const AVPacket& packet) {
  const int64_t time = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  if (time == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  return Rescale(Add(time, std::max<int64_t>(packet.duration, 0)), stream.time_base, kMicroseconds);
}

int64_t DeclaredEndUs(AVFormatContext& input) {
  if (IsFormat(input, "wav") && Seekable(input))
    if (const int64_t end = WavDataEndUs(input); end != AV_NOPTS_VALUE) return end;
  if (input.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return AV_NOPTS_VALUE;
  // An AVI's header counts each stream's length in its time base, which
  // stays when the index at the end is gone (the library then counts what
  // it finds).
  const bool avi = IsFormat(input, "avi");
  // The streams' own ends where the header gives them; the file's when every
  // stream is read (a stream left unread may be the longest).
  int64_t declared = AV_NOPTS_VALUE;
  bool allRead = true;
  for (unsigned i = 0; i < input.nb_streams; ++i) {
    const AVStream& stream = *input.streams[i];
    if (stream.discard >= AVDISCARD_ALL) {
      allRead = false;
      continue;
    }
    int64_t length = stream.duration > 0 ? stream.duration : 0;
    if (avi) length = std::max(length, stream.nb_frames);
    if (length <= 0) continue;
    const int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    declared = std::max(declared, Rescale(Add(start, length), stream.time_base, kMicroseconds));
  }
  if (declared == AV_NOPTS_VALUE && allRead && input.duration > 0)
    declared = Add(input.start_time != AV_NOPTS_VALUE ? input.start_time : 0, input.duration);
  return declared;
}

bool EndsInsidePacket(AVFormatContext& input) {
  if (!IsFormat(input, "mpegts") || !Seekable(input) || !input.priv_data) return false;
  int64_t packetSize = 0;
  if (binding::AVUtilHlpr->av_opt_get_int(input.priv_data, "ts_packetsize", 0, &packetSize) < 0) return false;
  if (packetSize != 188 && packetSize != 192 && packetSize != 204) return false;
  const int64_t size = binding::AVFormatHlpr->avio_size(input.pb);
  if (size < 2 * packetSize) return false;
  // Each packet starts with the sync byte (after a 4-byte time code in
  // 192-byte packets): a whole file has it one and two packets before its end.
  const int64_t sync = packetSize == 192 ? 4 : 0;
  for (int64_t back = 1; back <= 2; ++back) {
    uint8_t byte = 0;
    if (!ReadAt(input.pb, size - back * packetSize + sync, &byte, 1)) return false;
    if (byte != 0x47) return true;
  }
  return false;
}

std::string ShortInputWarning(AVFormatContext& input, int64_t readEndUs, bool readFailed) {
  const int64_t start = input.start_time != AV_NOPTS_VALUE ? input.start_time : 0;
  const int64_t reached = readEndUs != AV_NOPTS_VALUE ? std::max<int64_t>(Subtract(readEndUs, start), 0) : 0;
  const std::string ended = "the input ended at " + MediaClockText(reached);
  const int64_t declared = DeclaredEndUs(input);
  const std::string ofDeclared =
      declared != AV_NOPTS_VALUE ? ended + " of " + MediaClockText(std::max<int64_t>(Subtract(declared, start), 0))
                                 : std::string();
  if (declared != AV_NOPTS_VALUE && readEndUs != AV_NOPTS_VALUE) {
    const double length = static_cast<double>(declared) - static_cast<double>(start);
    if (static_cast<double>(declared) - static_cast<double>(readEndUs) > 250000.0 + std::max(length, 0.0) / 50)
      return ofDeclared;
  }
  if (EndsInsidePacket(input)) return ended + " in the middle of a packet";
  if (readFailed) return declared != AV_NOPTS_VALUE ? ofDeclared : ended + " on a read error";
  return std::string();
}

std::string MediaClockText(int64_t microseconds) {
  const long long tenths = std::llround(static_cast<double>(std::max<int64_t>(microseconds, 0)) / 100000.0);
  const long long seconds = tenths / 10;
  char text[48];
  if (seconds >= 3600)
    std::snprintf(text, sizeof text, "%lld:%02lld:%02lld.%lld", seconds / 3600, seconds / 60 % 60, seconds % 60,
                  tenths % 10);
  else
    std::snprintf(text, sizeof text, "%02lld:%02lld.%lld", seconds / 60, seconds % 60, tenths % 10);
  return text;
}

}  // namespace engine
