// What a run knows of each file it wrote, for the read-back that follows:
// the file, and for each of its streams the time span of the source stream
// it was made from, on the output's clock (what was read, not what the
// source's header claims), clipped to the run's time limit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

namespace engine {

struct TWrittenStream {
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;
  // The source's first presentation time and the end of its last packet,
  // microseconds; AV_NOPTS_VALUE when its packets carried no time.
  int64_t SourceStartUs = AV_NOPTS_VALUE;
  int64_t SourceEndUs = AV_NOPTS_VALUE;
  // Pictures: one frame of the source (µs; 0 unknown). Where the output's
  // rate differs, its last picture may cover up to one more of these.
  int64_t SourceFrameUs = 0;
};

struct TWrittenFile {
  std::string FileName;
  // Index = the output stream's index in the file.
  std::vector<TWrittenStream> Streams;
  // False when the run ended on something other than its inputs' end or its
  // time limit (a size or frame-count limit, the shortest input): the
  // outputs' lengths then say nothing against the sources'.
  bool LengthsComparable = true;
  // An MP4, M4A or MOV file whose index the muxer was asked to put first.
  bool IndexAtFront = false;
};

}  // namespace engine
