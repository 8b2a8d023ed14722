// A small NUT file with an audio stream followed by two raw video streams of
// different sizes, for the probe's "first video stream" rule. Written with the
// media libraries directly; the fixture library makes one video stream only.
#pragma once

#include <filesystem>

namespace componenttest {

// Stream 0: PCM audio; stream 1: raw video 160x120; stream 2: raw video 320x240.
std::filesystem::path MultiVideoClip(const std::filesystem::path& folder);

}  // namespace componenttest
