#include "engine/InputEnd.h"

#include <algorithm>

#include "engine/Timestamps.h"

namespace engine {

int64_t PacketEndUs(const AVStream& stream, const AVPacket& packet) {
  const int64_t time = packet.pts != AV_NOPTS_VALUE ? packet.pts : packet.dts;
  if (time == AV_NOPTS_VALUE) return AV_NOPTS_VALUE;
  return Rescale(time + std::max<int64_t>(packet.duration, 0), stream.time_base, kMicroseconds);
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
    declared = std::max(declared, Rescale(start + stream.duration, stream.time_base, kMicroseconds));
  }
  int64_t length = AV_NOPTS_VALUE;
  if (declared == AV_NOPTS_VALUE && allRead && input.duration > 0) {
    declared = (input.start_time != AV_NOPTS_VALUE ? input.start_time : 0) + input.duration;
    length = input.duration;
  }
  if (declared == AV_NOPTS_VALUE) return false;
  if (length == AV_NOPTS_VALUE) length = input.duration > 0 ? input.duration : 0;
  return declared - readEndUs > 250000 + length / 50;
}

}  // namespace engine
