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
  // The language the output stream was given (its source's, or the user's);
  // empty when none.
  std::string Language = std::string();
  int SourceChannels = 0;  // sound: the source's channel count
  bool Surround = false;   // sound: the surround track beside the stereo one
};

struct TWrittenFile {
  std::string FileName;
  // Index = the output stream's index in the file.
  std::vector<TWrittenStream> Streams;
  // False when the run ended on something other than its inputs' end or its
  // time limit (a size or frame-count limit, the shortest input): the
  // outputs' lengths then say nothing against the sources'.
  bool LengthsComparable = true;
  // The titles of the chapters written (one entry per chapter, empty for
  // one without a title).
  std::vector<std::string> ChapterTitles;
  // An MP4, M4A or MOV file whose index the muxer was asked to put first.
  bool IndexAtFront = false;
};

}  // namespace engine
