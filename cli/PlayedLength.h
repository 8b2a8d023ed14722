// How long a media file plays, read from its packets rather than taken from
// its header: a header may promise more than the file holds, or less.
#pragma once

#include <cstdint>
#include <string>

namespace cli {

// One stream's playing time.
struct TPlayedSpan {
  // From its first packet to where its last one ends, microseconds; -1 when
  // the file has no such stream or its packets carry no times.
  int64_t Us = -1;
  // Its last frame (one picture, one coded block of sound; PCM has none),
  // plus a millisecond for rounding: how much earlier than another a whole
  // conversion of the same media may end.
  int64_t FrameUs = 0;
};

// The file's first picture stream (cover pictures aside) and first sound
// stream: the ones a conversion takes.
struct TPlayedLength {
  bool Opened = false;
  TPlayedSpan Video, Audio;
};

// Reads Path's two streams to their end. Files with an index or real
// timestamps are read from shortly before the end (a seek), so a long film
// costs as little as a short clip; elementary streams (raw AAC, MP3, ...),
// whose timestamps after a seek are only a guess, are read whole (sound
// alone, a few megabytes an hour). Needs the media libraries loaded.
TPlayedLength ReadPlayedLength(const std::string& path);

}  // namespace cli
