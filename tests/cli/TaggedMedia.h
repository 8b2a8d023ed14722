// Sources as other programs write them (tags in each container's own way, a
// cover picture, tracks flagged for playing) and what a converted file holds,
// read back with the libraries' own readers.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace clitest {

// How one audio stream is marked in a remuxed copy.
struct TrackMark {
  bool playByDefault = false;
  std::string title;
};

// Copies every stream of Source into Out (the muxer chosen by Out's name)
// with Tags as its tags (Ogg: in the stream's comment header), the audio
// streams marked by Tracks in order (when given), and Cover (JPEG bytes; none
// when empty) as its cover picture: an attached picture, or in Ogg the
// METADATA_BLOCK_PICTURE comment. Throws std::runtime_error on failure.
void Remux(const std::filesystem::path& source, const std::filesystem::path& out,
           const std::map<std::string, std::string>& tags, const std::vector<TrackMark>& tracks = {},
           const std::vector<uint8_t>& cover = {});

// A small JPEG picture (64x48, a colour ramp).
std::vector<uint8_t> CoverJpeg();

struct ReadBack {
  std::map<std::string, std::string> tags;  // the file's, with the first audio stream's where it has none
  std::vector<uint8_t> cover;                // the first attached picture's bytes
  int videoStreams = 0;                      // not counting attached pictures
  std::string error;
};
ReadBack ReadTags(const std::filesystem::path& path);

// The first audio stream decoded to its end: its first channel.
struct Sound {
  int rate = 0;
  int channels = 0;
  std::vector<float> samples;
  // The length the container declares (an MP4's edit list), in samples; -1
  // when it declares none. A gapless player stops there; FFmpeg's reader
  // hands out the whole last frame.
  int64_t declaredSamples = -1;
  std::string error;  // why it could not be read to its end
  int64_t decodeErrors = 0;
};
Sound DecodeSound(const std::filesystem::path& path);

// The frequency of a steady tone, from its zero crossings between the first
// and last tenth of Samples.
double ToneFrequency(const std::vector<float>& samples, int rate);

}  // namespace clitest
