// --skip-existing after a batch stopped: every kind of output the command
// line writes counts as done after a whole conversion, and not when it ends a
// frame or two early (with no unfinished mark: the length rule alone).
#include <cctype>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "Fixtures.h"
#include "Playback.h"

namespace clitest {
namespace {

namespace fs = std::filesystem;

constexpr double kVideoSeconds = 1.53;
constexpr double kAudioSeconds = 1.37;

// A phone's clip: H.264 at 60 frames a second, AAC 5.1 at 48 kHz.
fs::path VideoSource() {
  fixtures::ClipSpec spec;
  spec.name = "resume-video";
  spec.videoCodec = "h264";
  spec.frameRate = {60, 1};
  spec.seconds = kVideoSeconds;
  spec.audio = {"aac", 48000, 6, "5.1"};
  return fixtures::MakeClip(spec);
}

// A studio's sound: 24-bit PCM 5.1 at 48 kHz in a WAV.
fs::path AudioSource() {
  fixtures::ClipSpec spec;
  spec.name = "resume-audio";
  spec.noVideo = true;
  spec.extension = "wav";
  spec.seconds = kAudioSeconds;
  spec.audio = {"pcm_s24le", 48000, 6, "5.1"};
  return fixtures::MakeClip(spec);
}

struct Row {
  const char* format;     // -f
  const char* extension;  // of the output
  bool video;             // converts the video source, else the sound
  double cutSeconds;      // how much earlier than its source the stopped output ends
};

void PrintTo(const Row& row, std::ostream* out) { *out << row.format; }

std::string Name(const ::testing::TestParamInfo<Row>& info) {
  std::string name = info.param.format;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

class SkipExisting : public ::testing::TestWithParam<Row> {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvane-resume-" + std::to_string(::getpid()) + "-" + Name({GetParam(), 0}));
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
  }
  void TearDown() override { fs::remove_all(dir); }

  CliResult Run(std::vector<std::string> arguments, const fs::path& input) const {
    arguments.insert(arguments.end(),
                     {"-q", "--all", "-f", GetParam().format, "-o", (dir / "out").string(), input.string()});
    return RunCli(arguments, dir);
  }

  fs::path dir;
};

TEST_P(SkipExisting, WholeOutputSkippedOneEndingEarlyConvertedAgain) {
  const Row row = GetParam();
  const fs::path input = row.video ? VideoSource() : AudioSource();
  const double seconds = row.video ? kVideoSeconds : kAudioSeconds;
  const fs::path output = dir / "out" / (input.stem().string() + "." + row.extension);

  CliResult result = Run({}, input);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  fixtures::Playback play = fixtures::Play(output);
  ASSERT_TRUE(play.Clean()) << play.Describe();
  EXPECT_NEAR(play.seconds, seconds, 0.1) << play.Describe();
  const double wholeSeconds = play.seconds;

  result = Run({"--skip-existing"}, input);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(result.Lines().size(), 1u) << result.out;
  EXPECT_EQ(result.Lines()[0], (std::vector<std::string>{"Skip", input.string(), output.string()})) << result.err;

  // An output of the same kind that ends a little early, as a stop near the
  // end leaves it (made with the engine's own time limit, so it carries no mark).
  result = Run({"-y", "--extra", "t=" + std::to_string(seconds - row.cutSeconds)}, input);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  play = fixtures::Play(output);
  ASSERT_TRUE(play.Clean()) << play.Describe();
  ASSERT_LT(play.seconds, wholeSeconds - row.cutSeconds / 2) << play.Describe();

  result = Run({"--skip-existing", "-y"}, input);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(result.Lines().size(), 1u) << result.out;
  EXPECT_EQ(result.Lines()[0], (std::vector<std::string>{"Done", input.string(), output.string()})) << result.err;
  play = fixtures::Play(output);
  EXPECT_TRUE(play.Clean()) << play.Describe();
  EXPECT_NEAR(play.seconds, wholeSeconds, 0.001) << play.Describe();
}

// Cut short by two pictures (30 a second out), by two blocks of compressed
// sound, by five milliseconds of PCM. Raw AAC plays its encoder's priming
// block too (it has no way to mark it): three blocks there.
INSTANTIATE_TEST_SUITE_P(Formats, SkipExisting,
                         ::testing::Values(Row{"ipod", "mp4", true, 0.067}, Row{"mov", "mov", true, 0.067},
                                           Row{"avi-audio-video-interleave", "avi", true, 0.067},
                                           Row{"mpeg-1-movie", "mpg", true, 0.067}, Row{"m4a", "m4a", false, 0.046},
                                           Row{"mp3", "mp3", false, 0.053}, Row{"aac", "aac", false, 0.07},
                                           Row{"wav", "wav", false, 0.005}, Row{"ogg", "ogg", false, 0.046}),
                         Name);

}  // namespace
}  // namespace clitest
