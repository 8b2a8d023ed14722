// The device rules over the facts of real files: clips that fit an Apple
// player and clips that break one rule each, read without decoding.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "component/MediaConverter.h"
#include "engine/verify/DeviceRules.h"
#include "engine/verify/FactsReader.h"
#include "profiles/DeviceProfiles.h"

namespace {

using engine::TDeviceFit;

// The clip an iPod plays as it is, under its own name.
fixtures::ClipSpec IpodClip(const char* name) {
  fixtures::ClipSpec s = fixtures::IpodFittingSpec();
  s.name = name;
  return s;
}

// The index first, as a streamed file has it.
void Streamed(fixtures::ClipSpec& s) {
  s.container = "mp4";
  s.muxerOptions = {{"movflags", "+faststart"}};
}

// MPEG-4 Simple Profile in MP4 with its index first, Width x Height at Fps.
void StreamedMpeg4(fixtures::ClipSpec& s, int width, int height, int fps) {
  Streamed(s);
  s.videoCodec = "mpeg4";
  s.videoOptions.clear();
  s.maxBFrames = 0;
  s.width = width;
  s.height = height;
  s.frameRate = {fps, 1};
}

// HEVC Main 10 in MP4 with its index first, in the sample entry Tag ("":
// the muxer's own, 'hev1').
void Hevc(fixtures::ClipSpec& s, const char* tag) {
  Streamed(s);
  s.videoCodec = "libx265";
  s.pixelFormat = AV_PIX_FMT_YUV420P10LE;
  s.videoOptions = {{"x265-params", "log-level=error"}};
  s.videoTag = tag;
  s.seconds = 1.0;
}

struct RuleCase {
  const char* name;
  int formatProfile;  // the format table's row: 3 "iPod", 7 "Apple TV H264 (1280 x 720)"
  void (*change)(fixtures::ClipSpec&);
  TDeviceFit fit;
  const char* reason;  // a regular expression over the whole reason; empty for Fits
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

const RuleCase kCases[] = {
    {"Fitting", 3, [](fixtures::ClipSpec&) {}, TDeviceFit::Fits, ""},
    {"Mpeg4SimpleInPlainMp4", 3,
     [](fixtures::ClipSpec& s) {
       s.container = "mp4";
       s.videoCodec = "mpeg4";
       s.videoOptions.clear();
       s.maxBFrames = 0;
     },
     TDeviceFit::Fits, ""},
    // AVI keeps the MPEG-4 configuration in the stream: read from there.
    {"Mpeg4SimpleInAvi", 3,
     [](fixtures::ClipSpec& s) {
       s.container = "avi";
       s.extension = "avi";
       s.videoCodec = "mpeg4";
       s.videoOptions.clear();
       s.maxBFrames = 0;
     },
     TDeviceFit::Copy, "avi file: the iPod takes MP4"},
    {"NoIpodAtom", 3, [](fixtures::ClipSpec& s) { s.container = "mp4"; }, TDeviceFit::Copy,
     "no iPod atom: the iPod needs it for H.264"},
    {"Matroska", 3,
     [](fixtures::ClipSpec& s) {
       s.container = "matroska";
       s.extension = "mkv";
     },
     TDeviceFit::Copy, "matroska,webm file: the iPod takes MP4"},
    {"HighProfile", 3, [](fixtures::ClipSpec& s) { s.videoOptions = {{"profile", "high"}, {"level", "3.0"}}; s.maxBFrames = 0; },
     TDeviceFit::Convert, "High profile: the iPod takes Baseline"},
    {"Level31", 3, [](fixtures::ClipSpec& s) { s.videoOptions["level"] = "3.1"; }, TDeviceFit::Convert,
     "level 3.1 above the iPod's 3.0"},
    {"BFrames", 3, [](fixtures::ClipSpec& s) { s.videoOptions = {{"profile", "main"}, {"level", "3.0"}}; s.maxBFrames = 2; },
     TDeviceFit::Convert, "B-frames: the iPod takes none"},
    {"ThreeReferenceFrames", 3, [](fixtures::ClipSpec& s) { s.videoOptions["x264-params"] = "ref=3"; },
     TDeviceFit::Convert, "3 reference frames: the iPod takes 1"},
    {"MainProfile", 3,
     [](fixtures::ClipSpec& s) {
       s.videoOptions = {{"profile", "main"}, {"level", "3.0"}};
       s.maxBFrames = 0;
     },
     TDeviceFit::Convert, "Main profile: the iPod takes Baseline"},
    {"SixtyFps", 3, [](fixtures::ClipSpec& s) { s.frameRate = {60, 1}; }, TDeviceFit::Convert,
     "60 fps above the iPod's 30"},
    {"Surround51", 3,
     [](fixtures::ClipSpec& s) {
       s.audio.channels = 6;
       s.audio.layout = "5.1";
     },
     TDeviceFit::Convert, "5.1 sound: the iPod takes at most 2 channels"},
    {"PeakOf1Point8Mbit", 3,
     [](fixtures::ClipSpec& s) {
       s.noisy = true;
       s.videoOptions["x264-params"] = "bitrate=1400:vbv-maxrate=1400:vbv-bufsize=400:nal-hrd=cbr";
     },
     TDeviceFit::Convert, R"(1\.[6-9] Mbit/s in one second above the iPod's 1\.5)"},
    {"FourTwoTwo", 3,
     [](fixtures::ClipSpec& s) {
       s.pixelFormat = AV_PIX_FMT_YUV422P;
       s.videoOptions = {{"profile", "high422"}};
       s.maxBFrames = 0;
     },
     TDeviceFit::Convert, "pixel format yuv422p: the iPod takes yuv420p"},
    {"Mp3Sound", 3,
     [](fixtures::ClipSpec& s) {
       s.container = "mp4";
       s.audio.codec = "mp3";
     },
     TDeviceFit::Convert, "mp3 sound: the iPod takes AAC"},
    {"SoundAbove160Kbit", 3, [](fixtures::ClipSpec& s) { s.audio.bitRate = 256000; s.audio.noise = 0.5; },
     TDeviceFit::Convert, R"(2\d\d kbit/s sound above the iPod's 160)"},
    // Apple TV takes Main with B-frames, but at 1280 wide no more than 24 fps.
    {"AppleTv720pAt30", 7,
     [](fixtures::ClipSpec& s) {
       s.container = "mp4";
       s.width = 1280;
       s.height = 720;
       s.frameRate = {30, 1};
       s.seconds = 1.2;
       s.videoOptions = {{"profile", "main"}, {"level", "3.1"}};
       s.maxBFrames = 2;
     },
     TDeviceFit::Convert, "30 fps above the Apple TV's 24 at 1280 wide"},
    {"AppleTv720pAt24", 7,
     [](fixtures::ClipSpec& s) {
       s.container = "mp4";
       s.width = 1280;
       s.height = 720;
       s.frameRate = {24, 1};
       s.seconds = 1.2;
       s.videoOptions = {{"profile", "main"}, {"level", "3.1"}};
       s.maxBFrames = 2;
     },
     TDeviceFit::Fits, ""},
    // Today's players (71 "iPhone & iPad", 73 "Apple TV 4K & iPhone"): High
    // and HEVC, the index first, 'hvc1' with its parameter sets in the entry.
    {"TodayFits", 71, [](fixtures::ClipSpec& s) { Streamed(s); }, TDeviceFit::Fits, ""},
    {"TodayIndexAtTheEnd", 71, [](fixtures::ClipSpec& s) { s.container = "mp4"; }, TDeviceFit::Copy,
     "index at the end of the file: the iPhone & iPad starts it only when fully read"},
    {"TodayHighLevel42At30", 71,
     [](fixtures::ClipSpec& s) {
       Streamed(s);
       s.videoOptions = {{"profile", "high"}, {"level", "4.2"}};
     },
     TDeviceFit::Convert, "level 4.2 above the iPhone & iPad's 4.0 at 30 fps"},
    {"TodayHigh422", 71,
     [](fixtures::ClipSpec& s) {
       Streamed(s);
       s.pixelFormat = AV_PIX_FMT_YUV422P10LE;
       s.videoOptions = {{"profile", "high422"}};
     },
     TDeviceFit::Convert, "pixel format yuv422p10le: the iPhone & iPad takes yuv420p"},
    // MPEG-4 Simple Profile: only up to 640x480 at 30 fps on today's players.
    {"TodayMpeg4Fits", 71, [](fixtures::ClipSpec& s) { StreamedMpeg4(s, 640, 480, 30); }, TDeviceFit::Fits, ""},
    {"TodayMpeg4Above640x480", 71, [](fixtures::ClipSpec& s) { StreamedMpeg4(s, 960, 540, 30); },
     TDeviceFit::Convert, "960x540 MPEG-4 pictures above the iPhone & iPad's 640x480 for MPEG-4"},
    {"TodayMpeg4At60", 71, [](fixtures::ClipSpec& s) { StreamedMpeg4(s, 320, 240, 60); }, TDeviceFit::Convert,
     "60 fps MPEG-4 above the iPhone & iPad's 30 for MPEG-4"},
    {"HevcOnAnH264Player", 71, [](fixtures::ClipSpec& s) { Hevc(s, "hvc1"); }, TDeviceFit::Convert,
     "hevc video: the iPhone & iPad takes H.264 or MPEG-4"},
    {"HevcMain10Hvc1", 73, [](fixtures::ClipSpec& s) { Hevc(s, "hvc1"); }, TDeviceFit::Fits, ""},
    {"HevcHev1", 73, [](fixtures::ClipSpec& s) { Hevc(s, ""); }, TDeviceFit::Convert,
     "HEVC tagged hev1: the Apple TV 4K & iPhone takes hvc1"},
    {"HevcRepeatedParameterSets", 73,
     [](fixtures::ClipSpec& s) {
       Hevc(s, "hvc1");
       s.videoOptions["x265-params"] = "log-level=error:repeat-headers=1";
     },
     TDeviceFit::Convert, "HEVC parameter sets inside the samples: hvc1 keeps them in its sample entry"},
    {"HevcLevel62", 73,
     [](fixtures::ClipSpec& s) {
       Hevc(s, "hvc1");
       s.videoOptions["x265-params"] = "log-level=error:level-idc=6.2";
     },
     TDeviceFit::Convert, "HEVC level 6.2 above the Apple TV 4K & iPhone's 5.1"},
    {"Hevc444", 73,
     [](fixtures::ClipSpec& s) {
       Hevc(s, "hvc1");
       s.pixelFormat = AV_PIX_FMT_YUV444P;
     },
     TDeviceFit::Convert, R"(pixel format yuv444p: the Apple TV 4K & iPhone takes yuv420p \(HEVC also yuv420p10le\))"},
};

class DeviceRules : public ::testing::TestWithParam<RuleCase> {
 protected:
  void SetUp() override { ASSERT_TRUE(converter.LoadLibraries("", true)) << converter.LastErrMsg(); }
  component::TMediaConverter converter;
};

TEST_P(DeviceRules, FirstBrokenRuleIsNamed) {
  const RuleCase& c = GetParam();
  if (std::string(c.name).rfind("Hevc", 0) == 0 && !fixtures::HasEncoder("libx265")) GTEST_SKIP() << "no libx265";
  fixtures::ClipSpec spec = IpodClip(c.name);
  c.change(spec);
  const auto path = fixtures::MakeClip(spec);
  engine::TMediaFacts facts;
  std::string error;
  ASSERT_TRUE(engine::ReadMediaFacts(path.string(), facts, error)) << error;
  const engine::TDeviceProfile* device = profiles::DeviceProfileOf(c.formatProfile);
  ASSERT_NE(device, nullptr);
  const engine::TDeviceVerdict verdict = engine::CheckDeviceFit(facts, *device);
  EXPECT_EQ(static_cast<int>(verdict.Fit), static_cast<int>(c.fit)) << verdict.Reason;
  EXPECT_TRUE(std::regex_match(verdict.Reason, std::regex(c.reason))) << verdict.Reason;
  EXPECT_EQ(engine::FirstBrokenRule(facts, *device).value_or(""), verdict.Fit == TDeviceFit::Fits ? "" : verdict.Reason);
  // Every packet was read.
  EXPECT_GT(facts.Video.Packets, 0);
  EXPECT_TRUE(facts.ReadError.empty()) << facts.ReadError;
}

INSTANTIATE_TEST_SUITE_P(Clips, DeviceRules, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The facts of the fitting clip, as a player's decoder would find them.
TEST_F(DeviceRules, FactsOfAFittingClip) {
  const auto path = fixtures::MakeClip(IpodClip("Fitting"));
  engine::TMediaFacts facts;
  std::string error;
  ASSERT_TRUE(engine::ReadMediaFacts(path.string(), facts, error)) << error;
  EXPECT_TRUE(facts.Mp4);
  EXPECT_TRUE(facts.IpodAtom);
  EXPECT_EQ(facts.Video.Codec, "h264");
  EXPECT_EQ(facts.Video.Profile, 66);
  EXPECT_EQ(facts.Video.Level, 30);
  EXPECT_EQ(facts.Video.RefFrames, 1);
  EXPECT_FALSE(facts.Video.Cabac);
  EXPECT_FALSE(facts.Video.BFrames);
  EXPECT_EQ(facts.Video.PixelFormat, "yuv420p");
  EXPECT_EQ(facts.Video.Width, 320);
  EXPECT_EQ(facts.Video.Height, 240);
  EXPECT_NEAR(facts.Video.FrameRate, 25.0, 0.01);
  EXPECT_EQ(facts.Video.Packets, 55);
  EXPECT_EQ(facts.Audio.Codec, "aac");
  EXPECT_EQ(facts.Audio.AacObjectType, 2);
  EXPECT_EQ(facts.Audio.Channels, 2);
  EXPECT_EQ(facts.Audio.SampleRate, 48000);
  EXPECT_NEAR(static_cast<double>(facts.Audio.BitRate), 128000, 20000);
}

// A file cut short reads to an orderly end before the end it declares: its
// streams would pass, but it does not fit.
TEST_F(DeviceRules, CutShortFileIsNamed) {
  fixtures::ClipSpec spec = IpodClip("CutShort");
  spec.seconds = 5.0;
  spec.muxerOptions = {{"movflags", "+faststart"}};
  spec.keepFraction = 0.5;
  engine::TMediaFacts facts;
  std::string error;
  ASSERT_TRUE(engine::ReadMediaFacts(fixtures::MakeClip(spec).string(), facts, error)) << error;
  const engine::TDeviceVerdict verdict = engine::CheckDeviceFit(facts, *profiles::DeviceProfileOf(3));
  EXPECT_EQ(static_cast<int>(verdict.Fit), static_cast<int>(TDeviceFit::Convert));
  EXPECT_TRUE(std::regex_match(verdict.Reason, std::regex(R"(cut short: the input ended at 00:0[23]\.\d of 00:05\.0)")))
      << verdict.Reason;
}

// A file that is no media is refused with the reason, and nothing is read.
TEST_F(DeviceRules, GarbageIsRefused) {
  engine::TMediaFacts facts;
  std::string error;
  EXPECT_FALSE(engine::ReadMediaFacts(fixtures::GarbageFile().string(), facts, error));
  EXPECT_NE(error.find("garbage"), std::string::npos) << error;
}

}  // namespace
