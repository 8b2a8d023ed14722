// A camera's file into the rows: H.264 High with B-frames at 60 fps (and at
// 30, 25 and 23.976 fps), AAC at 48 kHz, an odd length, a flash and a beep at
// every second. The output of each AVI row and of rows into other
// containers, decoded to its end, has every picture once, one frame after the
// other from its start (an AVI with MP3 had a gap after the first picture:
// the MP3 encoder's delay, shifted onto the pictures in whole frames), the
// source's length, each beep with its second's picture, and was verified.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuilderSetup.h"
#include "Fixtures.h"
#include "Playback.h"
#include "profiles/OutputFormats.h"
#include "profiles/TaskBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace profiles;

constexpr double kSeconds = 2.3;

// A white picture and a tone burst at every whole second, in dark silence.
fixtures::ClipSpec CameraClip(AVRational rate) {
  fixtures::ClipSpec s;
  s.name = "bframe-camera-" + std::to_string(rate.num) + "-" + std::to_string(rate.den);
  s.videoCodec = "h264";
  s.videoOptions = {{"profile", "high"}};
  s.maxBFrames = 3;
  s.gop = 2 * rate.num / rate.den;
  s.width = 320;
  s.height = 180;
  s.frameRate = rate;
  s.audio.sampleRate = 48000;
  s.seconds = kSeconds;
  s.flashAndBeep = true;
  return s;
}

struct TimingCase {
  const char* entry;
  AVRational sourceRate;
};

void PrintTo(const TimingCase& c, std::ostream* os) { *os << c.entry << " from " << av_q2d(c.sourceRate) << " fps"; }

const TimingCase kTimingCases[] = {
    {"AVI - Audio Video Interleave (*.avi)", {60, 1}},
    {"AVI - DivX Video (*.avi)", {60, 1}},
    {"AVI - XviD Video (*.avi)", {60, 1}},
    {"AVI - Uncompress (*.avi)", {60, 1}},
    {"Archos AV500/GMini402 (*.avi)", {60, 1}},
    {"Archos AV700 (*.avi)", {60, 1}},
    {"Creative Zen Vision (*.avi)", {60, 1}},
    {"iRiver PMP100 (*.avi)", {60, 1}},
    {"BlackBerry AVI Video (*.avi)", {60, 1}},
    {"MP4 - MPEG4 Video (*.mp4)", {60, 1}},
    {"MOV - QuickTime Video (*.mov)", {60, 1}},
    {"BlackBerry 3GP Video (*.3gp)", {60, 1}},
    {"FLV - Flash Video (*.flv)", {60, 1}},
    {"SWF - Flash Swf (*.swf)", {60, 1}},
    {"WMV - Windows Media Video (*.wmv)", {60, 1}},
    {"RM - Real Video (*.rm)", {60, 1}},
    {"Archos AV700 (*.avi)", {25, 1}},
    {"AVI - DivX Video (*.avi)", {30, 1}},
    {"AVI - XviD Video (*.avi)", {24000, 1001}},
    {"MP4 - MPEG4 Video (*.mp4)", {24000, 1001}},
};

class BFrameTiming : public ::testing::TestWithParam<TimingCase>, public BuilderSetup {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenBuilder("bframe-timing"));
    settings.Overwrite = true;
  }
  void TearDown() override { CloseBuilder(); }
};

TEST_P(BFrameTiming, EveryPictureOnceInStepAndVerified) {
  const TimingCase& c = GetParam();
  // The rows beyond the window's list, as quorvane-cli picks them.
  if (controls.OutputFormat.IndexOf(c.entry) < 0) controls.OutputFormat.Add(c.entry);
  controls.OutputFormat.SetItemIndex(controls.OutputFormat.IndexOf(c.entry));
  ASSERT_TRUE(ComboOutputFormatChange(controls));
  const fs::path input = fixtures::MakeClip(CameraClip(c.sourceRate));
  const fixtures::MediaReport source = fixtures::Inspect(input);
  ASSERT_TRUE(source.First(AVMEDIA_TYPE_VIDEO) && source.First(AVMEDIA_TYPE_VIDEO)->bFrames > 0);
  TBuiltTask built;
  ASSERT_NO_FATAL_FAILURE(ConvertWithBuilder(input, built));
  const component::TFFmpeg& task = converter.Task(built.TaskIndex);
  EXPECT_TRUE(task.Verification.Done && task.Verification.Passed) << task.Verification.Failure;

  const fixtures::Playback play = fixtures::Play(built.OutputFile);
  ASSERT_TRUE(play.Clean()) << play.Describe();
  const fixtures::StreamReport& video = *play.report.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_GT(video.frameRate.num, 0);
  const double frame = av_q2d(av_inv_q(video.frameRate));
  EXPECT_NEAR(play.videoSeconds, kSeconds, frame + 0.001) << play.Describe();
  // The sound's last coded frame may be padded where the file cannot say so.
  EXPECT_NEAR(play.audioSeconds, kSeconds, 0.06) << play.Describe();
  // Pictures at the output's rate over the clip: one lost or doubled is a
  // frame off; a change of rate rounds by at most one.
  EXPECT_NEAR(static_cast<double>(play.pictures), kSeconds / frame, 1.0) << play.Describe();

  // Each picture follows the one before by one frame time: no gap. The first
  // comes at the start, or after the sound encoder's delay where the
  // container starts the sound's priming first and times each stream (FLV, ASF).
  const std::vector<fixtures::DecodedPicture> pictures = fixtures::DecodePictures(built.OutputFile);
  ASSERT_EQ(static_cast<int64_t>(pictures.size()), play.pictures);
  const double start = pictures.front().pts;
  EXPECT_GE(start, -0.001);
  EXPECT_LT(start, 0.05);
  for (size_t i = 1; i < pictures.size(); ++i)
    ASSERT_NEAR(pictures[i].pts - pictures[i - 1].pts, frame, frame / 2) << "after picture " << i - 1;

  // The beep of each second sounds with the picture of that second, within
  // a picture. The first beep starts with the sound: where the container
  // plays the encoder's delay as sound (AVI) its first instants are that.
  const fixtures::SyncMarks marks = fixtures::FindSyncMarks(built.OutputFile);
  ASSERT_TRUE(marks.error.empty()) << marks.error;
  ASSERT_EQ(marks.beeps.size(), 3u);
  for (size_t i = 1; i < marks.beeps.size(); ++i)
    EXPECT_NEAR(marks.beeps[i], start + double(i), frame) << "beep " << i;
  // At the source's rate every picture is kept, the flash of each second too.
  if (av_cmp_q(video.frameRate, c.sourceRate) == 0) {
    ASSERT_EQ(marks.flashes.size(), 3u);
    for (size_t i = 0; i < marks.flashes.size(); ++i)
      EXPECT_NEAR(marks.flashes[i], start + double(i), frame / 2) << "flash " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, BFrameTiming, ::testing::ValuesIn(kTimingCases));

}  // namespace
