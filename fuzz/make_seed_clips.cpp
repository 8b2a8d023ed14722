// Writes the seed corpus of the whole-file fuzz target: a few tiny clips of
// different containers and codecs, made with the test suite's fixture
// library, into the folder named on the command line.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "Fixtures.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seed_clips FOLDER\n");
    return 2;
  }
  fixtures::SetCacheDir(argv[1]);
  auto tiny = [](fixtures::ClipSpec spec, const char* name) {
    spec.name = name;
    spec.width = 32;
    spec.height = 24;
    spec.seconds = 0.3;
    spec.audio.sampleRate = 16000;  // the lowest rate every seed's audio encoder takes
    spec.audio.channels = 1;
    return spec;
  };
  int made = 0;
  for (const auto& spec : {tiny(fixtures::Mpeg4Mp3AviSpec(), "avi"), tiny(fixtures::VideoOnlyMp4Spec(), "mp4"),
                           tiny(fixtures::PcmWavSpec(), "wav"), tiny(fixtures::AacM4aSpec(), "m4a"),
                           tiny(fixtures::TimestampJumpTsSpec(), "ts")}) {
    try {
      fixtures::MakeClip(spec);
      ++made;
    } catch (const std::exception& error) {
      std::fprintf(stderr, "%s: %s\n", spec.name.c_str(), error.what());
    }
  }
  return made > 0 ? 0 : 1;
}
