// Faults once found on ordinary files: PCM sample sizes, the volume, options
// the library refuses, the encoder named, -sameq, -aframes, -t with copied
// video, an input cut short. Each output is decoded to its end.
#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>

#include "tests/engine/TranscodeTest.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

class RealInputTest : public TranscodeTest {
 protected:
  static std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
};

// 48 kHz stereo of an odd length: 3.013 s.
fs::path OddWav() {
  fixtures::ClipSpec spec = fixtures::PcmWavSpec();
  spec.name = "pcm-48k-odd";
  spec.audio.sampleRate = 48000;
  spec.seconds = 3.013;
  return fixtures::MakeClip(spec);
}

// Every PCM codec gets the samples whole, whatever its sample size.
TEST_F(RealInputTest, PcmCodecsKeepEverySample) {
  const double source = PlayingTime(*InspectPlayable(OddWav()).First(AVMEDIA_TYPE_AUDIO));
  EXPECT_NEAR(source, 3.013, 0.03);
  for (const char* codec :
       {"pcm_s16le", "pcm_u8", "pcm_mulaw", "pcm_s24le", "pcm_s32le", "pcm_f32le", "pcm_f64le", "pcm_s64le"}) {
    SCOPED_TRACE(codec);
    engine.Reset();
    const fs::path output = Out(std::string(codec) + ".wav");
    ASSERT_TRUE(Convert(OddWav(), {{"acodec", codec}}, output));
    const fixtures::MediaReport report = InspectPlayable(output);
    const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->channels, 2);
    EXPECT_NEAR(PlayingTime(*audio), source, 0.001);
  }
}

// "vol" scales the decoded samples (256 keeps them) and clips at full scale.
TEST_F(RealInputTest, VolumeScalesTheSamples) {
  auto peakAt = [&](const char* volume) {
    engine.Reset();
    const fs::path output = Out(std::string("vol") + volume + ".wav");
    EXPECT_TRUE(Convert(OddWav(), {{"vol", volume}}, output));
    const fixtures::MediaReport report = InspectPlayable(output);
    const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
    return audio ? audio->peak : 0.0;
  };
  const double unchanged = peakAt("256");
  EXPECT_NEAR(unchanged, 10000.0 / 32768, 0.005);  // the fixture's tone
  EXPECT_NEAR(peakAt("128") / unchanged, 0.5, 0.01);
  EXPECT_NEAR(peakAt("512") / unchanged, 2.0, 0.01);
  EXPECT_NEAR(peakAt("1024"), 32767.0 / 32768, 0.001);
}

// A value the library refuses is logged and dropped; the task converts.
TEST_F(RealInputTest, RefusedOptionValuesAreLoggedAndDropped) {
  const struct {
    const char* name;
    const char* value;
  } cases[] = {{"g", "abc"}, {"flags2", "+dct8x8"}, {"fflags", "+bogus"}, {"profile", "baseline"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine.Reset();
    log.clear();
    const fs::path output = Out(std::string(c.name) + ".mp4");
    ASSERT_TRUE(Convert(fixtures::H264AacMp4(), {{c.name, c.value}, {"vcodec", "mpeg4"}, {"acodec", "aac"}}, output));
    EXPECT_TRUE(Logged(0, std::string("Value '") + c.value + "' of option '" + c.name + "' refused; ignored"));
    const fixtures::MediaReport report = InspectPlayable(output);
    EXPECT_EQ(report.Count(AVMEDIA_TYPE_VIDEO), 1);
    EXPECT_EQ(report.Count(AVMEDIA_TYPE_AUDIO), 1);
  }
}

// An option goes only to the encoder that has it: libx264 takes "profile
// baseline", the AAC encoder never sees it.
TEST_F(RealInputTest, AnEncodersOwnOptionReachesOnlyThatEncoder) {
  const fs::path output = Out("baseline.mp4");
  ASSERT_TRUE(
      Convert(fixtures::H264AacMp4(), {{"profile", "baseline"}, {"vcodec", "libx264"}, {"acodec", "aac"}}, output));
  EXPECT_FALSE(LoggedContaining("refused"));
  const fixtures::MediaReport report = InspectPlayable(output);
  EXPECT_EQ(report.Count(AVMEDIA_TYPE_AUDIO), 1);
}

TEST_F(RealInputTest, SvcdTargetConverts) {
  const fs::path output = Out("disc.mpg");
  ASSERT_TRUE(Convert(fixtures::H264AacMp4(), {{"target", "pal-svcd"}}, output));
  EXPECT_FALSE(LoggedContaining("refused"));
  const fixtures::MediaReport report = InspectPlayable(output);
  const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->codecName, "mpeg2video");
  EXPECT_EQ(video->width, 480);
  EXPECT_EQ(video->height, 576);
  EXPECT_NEAR(PlayingTime(*video), 2.0, 0.1);
  ASSERT_NE(report.First(AVMEDIA_TYPE_AUDIO), nullptr);
  EXPECT_EQ(report.First(AVMEDIA_TYPE_AUDIO)->codecName, "mp2");
}

// libxvid and the native MPEG-4 encoder share a codec id; each marks its
// bitstream with its own name.
TEST_F(RealInputTest, TheEncoderNamedIsTheOneOpened) {
  if (!fixtures::HasEncoder("libxvid")) GTEST_SKIP() << "no libxvid here";
  for (const char* encoder : {"libxvid", "mpeg4"}) {
    SCOPED_TRACE(encoder);
    engine.Reset();
    const fs::path output = Out(std::string(encoder) + ".avi");
    ASSERT_TRUE(Convert(fixtures::H264AacMp4(), {{"vcodec", encoder}, {"an", ""}}, output));
    InspectPlayable(output);
    const std::string bytes = Bytes(output);
    EXPECT_EQ(bytes.find("XviD") != std::string::npos, std::string(encoder) == "libxvid");
    EXPECT_EQ(bytes.find("Lavc") != std::string::npos, std::string(encoder) == "mpeg4");
  }
}

// Decoders report no picture quality today: -sameq aims at the source's bit
// rate rather than encoding at quantiser 0.
TEST_F(RealInputTest, SameQualityKeepsTheSourceBitRate) {
  fixtures::ClipSpec spec = fixtures::VideoOnlyMp4Spec();
  spec.name = "sameq-source";
  spec.videoBitRate = 600000;
  spec.seconds = 3.0;
  const fs::path input = fixtures::MakeClip(spec);
  const fs::path output = Out("sameq.mp4");
  ASSERT_TRUE(Convert(input, {{"sameq", ""}, {"vcodec", "mpeg4"}}, output));
  EXPECT_TRUE(LoggedContaining("-sameq: the decoder reports no picture quality; encoding at the source's bit rate"));
  const auto source = static_cast<double>(fs::file_size(input));
  const auto converted = static_cast<double>(fs::file_size(output));
  EXPECT_GT(converted, 0.5 * source);
  EXPECT_LT(converted, 1.5 * source);
  EXPECT_NEAR(PlayingTime(*InspectPlayable(output).First(AVMEDIA_TYPE_VIDEO)), 3.0, 0.1);
}

// "aframes" counts encoded audio frames (AAC: 1024 samples each).
TEST_F(RealInputTest, AudioFrameLimitHoldsWhenAudioIsEncoded) {
  const fs::path output = Out("ten.m4a");
  ASSERT_TRUE(Convert(fixtures::AacM4a(), {{"aframes", "10"}, {"acodec", "aac"}}, output));
  const fixtures::MediaReport report = InspectPlayable(output);
  const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(audio, nullptr);
  EXPECT_GE(audio->decodedSamples, 9 * 1024);
  EXPECT_LE(audio->decodedSamples, 10 * 1024);
}

// Copied video from Matroska (a millisecond time base) stops at "t" too.
TEST_F(RealInputTest, RecordingTimeHoldsForVideoCopiedFromMatroska) {
  fixtures::ClipSpec spec = fixtures::H264AacMp4Spec();
  spec.name = "mkv-4s";
  spec.extension = "mkv";
  spec.seconds = 4.0;
  const fs::path output = Out("first1s.mkv");
  ASSERT_TRUE(Convert(fixtures::MakeClip(spec), {{"vcodec", "copy"}, {"an", ""}, {"t", "1"}}, output));
  const fixtures::MediaReport report = InspectPlayable(output);
  ASSERT_NE(report.First(AVMEDIA_TYPE_VIDEO), nullptr);
  EXPECT_NEAR(PlayingTime(*report.First(AVMEDIA_TYPE_VIDEO)), 1.0, 0.12 + 1e-6);
}

// How far an input went. Each case is a 5 s clip, whole or cut: a cut input
// ends the run normally and leaves one warning saying where it ended and
// what it declared ("the input ended at 00:02.4 of 00:05.0"), the level-0
// read-error line and InputReadError; a whole one none of them, though its
// decoded end differs from the declared one by B-frame delay and AAC priming.
// An MPEG-TS file declares no length: cut inside a packet it says so, cut
// between two packets it promised nothing and nothing is said.
struct InputEndCase {
  const char* name;
  const char* container;
  double keep;        // the fraction of the clip's bytes kept
  bool wholePackets;  // the cut rounded down to whole 188-byte packets
  const char* said;   // what follows "the input ended at 00:0N.N" (a pattern); empty: no warning
};

void PrintTo(const InputEndCase& c, std::ostream* out) { *out << c.name; }

// Container "wav51": 5.1 24-bit WAV with tags (an extensible format header
// and a LIST chunk before the data).
fixtures::ClipSpec FiveSecondClip(const std::string& container) {
  fixtures::ClipSpec spec = fixtures::H264AacMp4Spec();
  spec.name = "end-" + container;
  spec.extension = container == "wav51" ? "wav" : container;
  spec.width = 160;
  spec.height = 120;
  spec.seconds = 5.0;
  spec.maxBFrames = 2;
  spec.audio.sampleRate = 48000;
  if (container == "mp4") spec.muxerOptions = {{"movflags", "+faststart"}};
  if (container == "ts") {
    spec.videoCodec = "mpeg2video";
    spec.audio.codec = "mp2";
  }
  if (container == "avi") {
    spec.videoCodec = "mpeg4";
    spec.audio.codec = "mp3";
    spec.audio.sampleRate = 44100;
  }
  if (container == "wav" || container == "wav51") {
    spec.noVideo = true;
    spec.audio.codec = "pcm_s16le";
  }
  if (container == "wav51") {
    spec.audio.codec = "pcm_s24le";
    spec.audio.channels = 6;
    spec.audio.layout = "5.1";
    spec.metadata = {{"title", "Take 3"}, {"artist", "Quorvane"}};
  }
  return spec;
}

const InputEndCase kInputEnds[] = {
    {"WholeMp4WithBFramesAndPriming", "mp4", 1.0, false, ""},
    {"WholeMkv", "mkv", 1.0, false, ""},
    {"WholeTs", "ts", 1.0, false, ""},
    {"WholeWav", "wav", 1.0, false, ""},
    {"WholeWav51WithTags", "wav51", 1.0, false, ""},
    {"WholeAvi", "avi", 1.0, false, ""},
    {"CutFaststartMp4", "mp4", 0.5, false, " of 00:05\\.0"},
    {"CutMkv", "mkv", 0.5, false, " of 00:05\\.0"},
    {"CutWav", "wav", 0.5, false, " of 00:05\\.0"},
    {"CutWav51WithTags", "wav51", 0.5, false, " of 00:05\\.0"},
    {"CutAviWithoutItsIndex", "avi", 0.5, false, " of 00:05\\.[01]"},  // the MP3 encoder's last frame
    {"TsCutInsideAPacket", "ts", 0.553, false, " in the middle of a packet"},
    {"TsCutBetweenPackets", "ts", 0.5, true, ""},
};

class InputEnd : public RealInputTest, public ::testing::WithParamInterface<InputEndCase> {};

TEST_P(InputEnd, ACutInputIsReportedWithHowFarItWent) {
  const InputEndCase& c = GetParam();
  fs::path input = fixtures::MakeClip(FiveSecondClip(c.container));
  if (c.keep < 1.0) {
    const std::string bytes = Bytes(input);
    size_t kept = static_cast<size_t>(static_cast<double>(bytes.size()) * c.keep);
    if (c.wholePackets) kept -= kept % 188;
    input = Out("cut" + input.extension().string());
    std::ofstream(input, std::ios::binary) << bytes.substr(0, kept);
  }
  const fs::path output = Out("out.mp4");
  ASSERT_TRUE(Convert(input, {{"vcodec", "mpeg4"}, {"acodec", "aac"}}, output));
  const bool warned = *c.said != '\0';
  EXPECT_EQ(engine.InputReadError, warned);
  EXPECT_EQ(Logged(0, input.string() + ": I/O error occurred\r\nUsually that means that input file is truncated "
                                       "and/or corrupted."),
            warned);

  // The output plays to its end, as long as the input went.
  double seconds = 0;
  for (const auto& stream : InspectPlayable(output).streams) seconds = std::max(seconds, PlayingTime(stream));
  if (!warned) {
    EXPECT_TRUE(engine.Warnings.empty()) << engine.Warnings.front();
    EXPECT_NEAR(seconds, 5.0 * c.keep, c.keep < 1.0 ? 0.4 : 0.1);
    return;
  }
  ASSERT_EQ(engine.Warnings.size(), 1u);
  std::smatch match;
  const std::string& warning = engine.Warnings.front();
  ASSERT_TRUE(std::regex_match(warning, match, std::regex(R"(the input ended at 00:(\d\d\.\d)(.*))"))) << warning;
  EXPECT_TRUE(std::regex_match(match[2].str(), std::regex(c.said))) << warning;
  const double reached = std::stod(match[1].str());
  EXPECT_LT(reached, 5.0 * c.keep + 0.5);
  EXPECT_NEAR(seconds, reached, 0.35) << warning;
}

INSTANTIATE_TEST_SUITE_P(RealInputTest, InputEnd, ::testing::ValuesIn(kInputEnds),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace enginetest
