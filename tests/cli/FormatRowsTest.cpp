// quorvane-cli --all on every row of the format table that the catalogue does
// not offer: each converts a small generated clip into a file FFmpeg's
// decoders read with the row's codecs and defaults, or, where the encoder the
// row names is missing here, ends in "Fail" with the engine's message naming it.
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "ConversionCheck.h"
#include "Fixtures.h"

namespace clitest {
namespace {

namespace fs = std::filesystem;

// 160x120 MPEG-4 at 25 fps with a stereo AAC tone: 1 s at 44.1 kHz, and
// 3.013 s at 48 kHz, a length that is no whole number of any encoder's
// frames after resampling.
struct Source {
  double seconds;
  int sampleRate;
};
const Source kSources[] = {{1.0, 44100}, {3.013, 48000}};

fs::path SourceClip(const Source& source) {
  fixtures::ClipSpec spec;
  spec.name = "rows-av-" + std::to_string(source.sampleRate);
  spec.width = 160;
  spec.height = 120;
  spec.seconds = source.seconds;
  spec.audio.channels = 2;
  spec.audio.sampleRate = source.sampleRate;
  return fixtures::MakeClip(spec);
}

struct RowCase {
  std::string caption;
  std::string extension;
  std::string demuxer;     // the first name of the demuxer that reads the output
  std::string videoCodec;  // empty: no video stream
  int width, height;       // 160x120: the source's size kept
  std::string audioCodec;
  int sampleRate, channels;  // sampleRate 0: the source's
  // The encoder the row needs beyond those every build here has; when the
  // libraries lack it the row must fail with this message.
  std::string encoder = "";
  std::string missingMessage = "";
  double fps = 25.0;  // the row's Video Framerate item; "Auto" keeps the source's 25
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.caption; }

const std::string kNoAmr = "Unknown encoder 'libamr_nb'";

const RowCase kRows[] = {
    {"3GP - Mobile Video Format (*.3gp)", ".3gp", "mov", "mpeg4", 176, 144, "amr_nb", 8000, 1, "libopencore_amrnb",
     kNoAmr},
    {"3G2 - Mobile Video Format (*.3g2)", ".3g2", "mov", "mpeg4", 176, 144, "amr_nb", 8000, 1, "libopencore_amrnb",
     kNoAmr},
    // A 4:3 source keeps its shape: 406 high, square pixels.
    {"iPod Wide Screen (*.mp4)", ".mp4", "mov", "mpeg4", 542, 406, "aac", 44100, 2},
    // Read as "iPod Extra", whose lists it shows.
    {"iPod Video For TV (*.mp4)", ".mp4", "mov", "mpeg4", 640, 480, "aac", 44100, 2},
    {"Apple TV (*.mp4)", ".mp4", "mov", "mpeg4", 640, 480, "aac", 44100, 2},
    {"AVI - Audio Video Interleave (*.avi)", ".avi", "avi", "mpeg4", 160, 120, "pcm_s16le", 48000, 2},
    {"AVI - DivX Video (*.avi)", ".avi", "avi", "mpeg4", 160, 120, "mp3", 48000, 2},
    {"AVI - XviD Video (*.avi)", ".avi", "avi", "mpeg4", 160, 120, "mp3", 48000, 2, "libxvid",
     "Unknown encoder 'libxvid'"},
    {"AVI - Uncompress (*.avi)", ".avi", "avi", "rawvideo", 160, 120, "pcm_s16le", 48000, 2},
    {"MOV - QuickTime Video (*.mov)", ".mov", "mov", "mpeg4", 160, 120, "aac", 44100, 2},
    {"MP4 - MPEG4 Video (*.mp4)", ".mp4", "mov", "mpeg4", 160, 120, "aac", 44100, 2},
    {"MPEG-1 Movie (*.mpg)", ".mpg", "mpeg", "mpeg1video", 320, 240, "mp2", 44100, 2},
    {"MPEG-2 Movie (*.mpg)", ".mpg", "mpeg", "mpeg2video", 320, 240, "mp2", 44100, 2},
    {"RM - Real Video (*.rm)", ".rm", "rm", "rv10", 320, 240, "ac3", 48000, 2},
    {"WMV - Windows Media Video (*.wmv)", ".wmv", "asf", "wmv2", 320, 240, "wmav2", 48000, 2},
    {"SWF - Flash Swf (*.swf)", ".swf", "swf", "flv1", 160, 120, "mp3", 44100, 2, "", "", 15},
    {"FLV - Flash Video (*.flv)", ".flv", "flv", "flv1", 160, 120, "mp3", 44100, 2, "", "", 15},
    {"Video CD (*.mpg)", ".mpg", "mpeg", "mpeg1video", 352, 240, "mp2", 44100, 2, "", "", 29.97},
    {"Super Video CD (*.mpg)", ".mpg", "mpeg", "mpeg2video", 480, 480, "mp2", 44100, 2, "", "", 29.97},
    {"DVD - VOB (*.vob)", ".vob", "mpeg", "mpeg2video", 160, 120, "ac3", 48000, 2, "", "", 29.97},
    {"ASF - Advance Streaming Format (*.asf)", ".asf", "asf", "", 0, 0, "mp3", 48000, 2},
    {"AU - SUN Audio (*.au)", ".au", "au", "", 0, 0, "pcm_s16be", 48000, 2},
    {"OGG - Ogg Vorbis Audio (*.ogg)", ".ogg", "ogg", "", 0, 0, "vorbis", 48000, 2},
    {"RA - Real Audio (*.ra)", ".ra", "rm", "", 0, 0, "ac3", 48000, 2},
    {"WMA - Windows Media Audio (*.wma)", ".wma", "asf", "", 0, 0, "wmav2", 48000, 2},
    {"MP2 - Mpeg Layer2 Audio (*.mp2)", ".mp2", "mp3", "", 0, 0, "mp2", 48000, 2},
    {"Zune Mpeg4 Video (*.mp4)", ".mp4", "mov", "mpeg4", 320, 240, "aac", 44100, 2},
    {"Zune WMV Windows Media Video (*.wmv)", ".wmv", "asf", "wmv2", 320, 240, "wmav2", 48000, 2},
    {"Zune Mpeg4 AVC Video (*.mp4)", ".mp4", "mov", "h264", 320, 240, "aac", 44100, 2},
    {"PSP Video (*.mp4)", ".mp4", "mov", "mpeg4", 368, 208, "aac", 24000, 2, "", "", 29.97},
    {"PSP Video - Good Quality (*.mp4)", ".mp4", "mov", "mpeg4", 368, 208, "aac", 24000, 2, "", "", 29.97},
    {"PSP Video - Normal Quality (*.mp4)", ".mp4", "mov", "mpeg4", 368, 208, "aac", 24000, 2, "", "", 29.97},
    {"PSP Video - Small File Size (*.mp4)", ".mp4", "mov", "mpeg4", 160, 112, "aac", 24000, 2, "", "", 29.97},
    {"PS3 Video (*.mp4)", ".mp4", "mov", "h264", 720, 480, "aac", 44100, 2, "", "", 29.97},
    {"PS3 Video(480P) (*.mp4)", ".mp4", "mov", "h264", 720, 480, "aac", 44100, 2, "", "", 29.97},
    {"PS3 Video(720P) (*.mp4)", ".mp4", "mov", "h264", 1280, 720, "aac", 44100, 2, "", "", 29.97},
    {"PS3 Video(1080P) (*.mp4)", ".mp4", "mov", "h264", 1920, 1072, "aac", 44100, 2, "", "", 29.97},
    {"Archos AV500/GMini402 (*.avi)", ".avi", "avi", "mpeg4", 480, 272, "mp3", 48000, 2},
    {"Archos AV700 (*.avi)", ".avi", "avi", "mpeg4", 720, 480, "mp3", 48000, 2},
    {"Creative Zen Vision (*.avi)", ".avi", "avi", "mpeg4", 640, 480, "mp3", 48000, 2},
    {"iRiver PMP100 (*.avi)", ".avi", "avi", "mpeg4", 640, 480, "mp3", 48000, 2},
    {"BlackBerry MPEG-4 Video (*.mp4)", ".mp4", "mov", "mpeg4", 320, 240, "aac", 44100, 2, "", "", 24},
    {"BlackBerry AVI Video (*.avi)", ".avi", "avi", "h263", 176, 144, "mp3", 44100, 2, "", "", 24},
    {"BlackBerry 3GP Video (*.3gp)", ".3gp", "mov", "mpeg4", 176, 144, "amr_nb", 8000, 1, "libopencore_amrnb",
     kNoAmr, 15},
    {"BlackBerry AMR Audio", ".amr", "amr", "", 0, 0, "amr_nb", 8000, 1, "libopencore_amrnb", kNoAmr},
};

class FurtherRow : public ::testing::TestWithParam<RowCase> {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() /
          ("quorvane-rows-" + std::to_string(::getpid()) + "-" +
           std::to_string(std::hash<std::string>{}(GetParam().caption)));
    fs::create_directories(dir / "out");
  }
  void TearDown() override { fs::remove_all(dir); }

  void ConvertAndCheck(const fs::path& input, const Source& source);

  fs::path dir;
};

TEST_P(FurtherRow, ConvertsWithTheRowsDefaultsOrFailsNamingTheMissingEncoder) {
  for (const Source& source : kSources) {
    SCOPED_TRACE(source.sampleRate);
    ConvertAndCheck(SourceClip(source), source);
  }
}

void FurtherRow::ConvertAndCheck(const fs::path& input, const Source& source) {
  const double seconds = source.seconds;
  const RowCase& c = GetParam();
  fs::remove_all(dir / "out");
  fs::create_directories(dir / "out");
  const std::string out = (dir / "out").string();
  const CliResult result = RunCli({"--all", "-f", c.caption, "-o", out, input.string()}, dir);
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), 1u) << result.out << result.err;

  if (!c.encoder.empty() && !fixtures::HasEncoder(c.encoder)) {
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Fail", input.string(), ""}));
    EXPECT_NE(result.err.find(input.string() + ": "), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.missingMessage), std::string::npos) << result.err;
    EXPECT_TRUE(fs::is_empty(dir / "out"));
    return;
  }

  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string output = out + "/" + input.stem().string() + c.extension;
  EXPECT_EQ(lines[0], (std::vector<std::string>{"Done", input.string(), output}));
  ExpectConverted(output, {c.demuxer, c.videoCodec, c.width, c.height, c.fps, c.audioCodec,
                           c.sampleRate ? c.sampleRate : source.sampleRate, c.channels, seconds, 0.15});
}

INSTANTIATE_TEST_SUITE_P(Cli, FurtherRow, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<RowCase>& info) {
                           return "Row" + std::to_string(info.index);
                         });

TEST(FurtherRows, OfferedOnlyWithAll) {
  const fs::path dir = fs::temp_directory_path() / ("quorvane-rows-all-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Without --all a further row is a usage error that says how to reach it.
  CliResult result = RunCli({"-f", "Zune WMV Windows Media Video (*.wmv)", "--show-profile"}, dir);
  EXPECT_EQ(result.exitCode, 2);
  EXPECT_NE(result.err.find("add --all"), std::string::npos) << result.err;

  result = RunCli({"--all", "-f", "Zune WMV Windows Media Video (*.wmv)", "--show-profile"}, dir);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("Container: WMV\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Video Size (--video-size): [320 x 240 ] | \"640 x 480\"\n"), std::string::npos)
      << result.out;

  // The row's other items can be chosen: MPEG-1 video with AC-3 is refused
  // for the MPEG-1 row (it offers mp2 only), taken by the MPEG-2 row.
  result = RunCli({"--all", "-f", "MPEG-1 Movie (*.mpg)", "--audio-codec", "ac3", "--show-profile"}, dir);
  EXPECT_EQ(result.exitCode, 2);
  result = RunCli({"--all", "-f", "MPEG-2 Movie (*.mpg)", "--audio-codec", "ac3", "--show-profile"}, dir);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("Audio Codec (--audio-codec): \"mp2\" | [ac3]\n"), std::string::npos) << result.out;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace clitest
