// The tracks of a written file beside its first sound and pictures, held
// against what the run wrote: each stream's language, the subtitle tracks,
// the chapters with their titles, and for a player that takes one, the
// surround track beside the stereo one (its codec, channels, and which of
// the two plays first).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/verify/DeviceProfile.h"
#include "engine/verify/WrittenFile.h"

extern "C" {
#include <libavutil/avutil.h>
}

namespace engine {

struct TTrackFacts {
  AVMediaType Kind = AVMEDIA_TYPE_UNKNOWN;
  std::string Codec;      // the library's codec name ("aac", "ac3", "mov_text")
  int Channels = 0;
  std::string Language;   // empty, or "und", when none is recorded
  bool Default = false;   // the one to play (MP4: the track is enabled)
  int AlternateGroup = -1;  // MP4: the track's alternate group; -1 unknown
};

struct TFileTracks {
  std::vector<TTrackFacts> Tracks;          // index = the stream's index
  std::vector<std::string> ChapterTitles;   // one per chapter
  // The container gives its streams back in the order written, with their
  // languages, and keeps chapters (MP4, QuickTime, Matroska); the other
  // containers' tracks are not checked.
  bool InOrderWithLanguages = false;
};

// False with Error set when the file does not open.
bool ReadFileTracks(const std::string& path, TFileTracks& tracks, std::string& error);

// The first way Tracks differ from what Written says was written; Device,
// when given and taking a surround track, adds its rules. The count of rules
// held is added to Checks.
std::optional<std::string> FirstBrokenTrackRule(const TWrittenFile& written, const TFileTracks& tracks,
                                                const TDeviceProfile* device, int& checks);

}  // namespace engine
