// The one check of a file quorvane-cli converted for a format row: decoded
// to its end with no read or decode error, in the row's container, with
// one stream of each kind the row makes, their codecs, picture size, frame
// rate, sound rate and channels, and as long as its source.
#pragma once

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Playback.h"

namespace clitest {

struct ExpectedOutput {
  std::string demuxer;     // the first name of the demuxer that reads the output
  std::string videoCodec;  // empty: no video stream
  int width = 0, height = 0;
  double fps = 25.0;
  std::string audioCodec;
  int sampleRate = 0, channels = 0;
  double seconds = 0.0;         // the source's playing time
  double audioTolerance = 0.1;  // the codec's frames and the resampler's edges
};

inline void ExpectConverted(const std::filesystem::path& output, const ExpectedOutput& expected) {
  const fixtures::Playback play = fixtures::Play(output);
  ASSERT_TRUE(play.opened) << output << ": " << play.readError;
  EXPECT_TRUE(play.Clean()) << output << ": " << play.Describe();
  const fixtures::MediaReport& report = play.report;
  EXPECT_EQ(report.formatName.substr(0, report.formatName.find(',')), expected.demuxer);
  if (expected.videoCodec.empty()) {
    EXPECT_EQ(play.videoStreams, 0);
  } else {
    ASSERT_EQ(play.videoStreams, 1);
    EXPECT_EQ(report.First(AVMEDIA_TYPE_VIDEO)->codecName, expected.videoCodec);
    EXPECT_EQ(play.width, expected.width);
    EXPECT_EQ(play.height, expected.height);
    // The row's frame rate over the source's length.
    EXPECT_NEAR(static_cast<double>(play.pictures), expected.fps * expected.seconds, 2.5) << play.Describe();
  }
  ASSERT_EQ(play.audioStreams, 1);
  EXPECT_EQ(report.First(AVMEDIA_TYPE_AUDIO)->codecName, expected.audioCodec);
  EXPECT_EQ(play.sampleRate, expected.sampleRate);
  EXPECT_EQ(play.channels, expected.channels);
  EXPECT_NEAR(play.audioSeconds, expected.seconds, expected.audioTolerance) << play.Describe();
}

}  // namespace clitest
