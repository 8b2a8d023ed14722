#include "engine/InputEnd.h"

#include <algorithm>
#include <cstdint>

#include "engine/Timestamps.h"

namespace engine {

namespace {

// A + B, held at the largest value rather than overflowing (the times come
// from the file).
int64_t Add(int64_t a, int64_t b) {
  int64_t sum;
  return __builtin_add_overflow(a, b, &sum) ? (b > 0 ? INT64_MAX : INT64_MIN + 1) : sum;
}

}  // namespace

int64_t PacketEndUs(const AVStream& stream, const AVPacket& packet) {
  const int64_t time = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  if (time == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  return Rescale(Add(time, std::max<int64_t>(packet.duration, 0)), stream.time_base, kMicroseconds);
}

bool EndedBeforeDeclaredEnd(const AVFormatContext& input, int64_t readEndUs) {
  if (readEndUs == AV_NOPTS_VALUE || input.duration_estimation_method == AVFMT_DURATION_FROM_BITRATE) return false;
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
    if (stream.duration <= 0 || stream.duration == AV_NOPTS_VALUE) continue;
    const int64_t start = stream.start_time != AV_NOPTS_VALUE ? stream.start_time : 0;
    declared = std::max(declared, Rescale(Add(start, stream.duration), stream.time_base, kMicroseconds));
  }
  int64_t length = AV_NOPTS_VALUE;
  if (declared == AV_NOPTS_VALUE && allRead && input.duration > 0) {
    declared = Add(input.start_time != AV_NOPTS_VALUE ? input.start_time : 0, input.duration);
    length = input.duration;
  }
  if (declared == AV_NOPTS_VALUE) return false;
  if (length == AV_NOPTS_VALUE) length = input.duration > 0 ? input.duration : 0;
  return static_cast<double>(declared) - static_cast<double>(readEndUs) > 250000.0 + static_cast<double>(length) / 50;
}

}  // namespace engine
