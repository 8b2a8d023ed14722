// Reads a written file back the way a player does: every packet demuxed,
// every sound and picture frame decoded (with the decoders' threads), and
// what it found per stream: when it starts and ends, and the first read or
// decode error. Subtitle and data streams are read, not decoded.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

namespace engine {

struct TStreamReadBack {
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;
  std::string CodecName;
  int64_t Packets = 0;
  int64_t Frames = 0;      // decoded frames (sound: frames of samples)
  // The first decoded frame's time and the end of the last one (its time
  // plus its length), microseconds; AV_NOPTS_VALUE before any frame.
  int64_t StartUs = AV_NOPTS_VALUE;
  int64_t EndUs = AV_NOPTS_VALUE;
  // One frame of the stream (a picture's, or the longest coded sound
  // frame's), µs.
  int64_t FrameUs = 0;
  // Sound: the file tells the decoder the encoder's delay and padding (MP4's
  // edit list, MP3's encoder tag; PCM has none), so the sound decodes to its
  // exact length. Other containers (AVI, ASF, ...) play them as sound.
  bool DelayRecorded = true;
};

struct TReadBack {
  // Empty when the whole file read and decoded cleanly; else the first
  // problem in the system's words ("decode error in the video at 1.20 s").
  std::string Error;
  bool Stopped = false;  // Stop was set before the end: nothing is known
  // The file ends inside a packet (a file cut short): reading stopped at
  // that packet's time, µs, and what came before was read as usual.
  int64_t CutAtUs = AV_NOPTS_VALUE;
  std::vector<TStreamReadBack> Streams;
};

// Threads: the decoders' threads (0: the library's choice). Stop, when set
// during the read, ends it early. Pause points: the platform's pause gate
// is passed once per packet, so a paused task pauses its read-back too.
TReadBack ReadBackFile(const std::string& fileName, int threads, const std::atomic<bool>* stop = nullptr);

// Seconds with two decimals: "2.40".
std::string SecondsText(int64_t microseconds);

}  // namespace engine
