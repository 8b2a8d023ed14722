// The MP4 index ('moov') of a file, read from its top-level boxes: where it
// lies and whether it carries Apple's iPod atom.
#pragma once

#include <string>

struct AVIOContext;

namespace engine {

struct TMp4Index {
  bool Found = false;
  bool AtFront = false;   // 'moov' comes before 'mdat'
  bool IpodAtom = false;  // the iPod 'uuid' atom somewhere inside 'moov'
};

TMp4Index ReadMp4Index(const std::string& path);
// The same through a file the media libraries opened (its position kept), so
// a probe that opened the file reads the index without opening it again.
TMp4Index ReadMp4Index(AVIOContext& io);

}  // namespace engine
