// The MP4 index ('moov') of a file, read from its top-level boxes with plain
// file reads: where it lies and whether it carries Apple's iPod atom.
#pragma once

#include <string>

namespace engine {

struct TMp4Index {
  bool Found = false;
  bool AtFront = false;   // 'moov' comes before 'mdat'
  bool IpodAtom = false;  // the iPod 'uuid' atom somewhere inside 'moov'
};

TMp4Index ReadMp4Index(const std::string& path);

}  // namespace engine
