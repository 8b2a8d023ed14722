// quorvane-cli keeps sound and picture together: a flash-and-beep clip (a
// white picture and a tone burst at every second) converted through formats
// of the catalogue and of the further rows, with audio in step and audio that
// starts 0.29 s after the pictures. In the output each beep stays within one
// audio frame of its flash.
#include <filesystem>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "Fixtures.h"

namespace clitest {
namespace {

namespace fs = std::filesystem;

fs::path FlashAndBeep(double audioStart) {
  fixtures::ClipSpec spec;
  spec.name = audioStart > 0 ? "cli-flash-beep-late" : "cli-flash-beep";
  spec.width = 160;
  spec.height = 120;
  spec.audio.sampleRate = 48000;
  spec.seconds = 4.0;
  spec.flashAndBeep = true;
  spec.audioStartSeconds = audioStart;
  return fixtures::MakeClip(spec);
}

struct SyncCase {
  std::string caption;
  std::string extension;
  double audioFrame;  // seconds of one frame of the row's audio encoder
  std::string encoder = "";  // needed beyond what every build has
};

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.caption; }

const SyncCase kCases[] = {
    {"Apple TV H264 (320 x 240) (*.mp4)", ".mp4", 1024.0 / 48000},
    {"iPod (*.mp4)", ".mp4", 1024.0 / 44100},
    {"AVI - DivX Video (*.avi)", ".avi", 1152.0 / 48000},
    {"FLV - Flash Video (*.flv)", ".flv", 1152.0 / 44100},
    {"MPEG-1 Movie (*.mpg)", ".mpg", 1152.0 / 44100},
    // ASF counts time in whole milliseconds.
    {"WMV - Windows Media Video (*.wmv)", ".wmv", 2048.0 / 48000 + 0.001},
    {"3GP - Mobile Video Format (*.3gp)", ".3gp", 160.0 / 8000, "libopencore_amrnb"},
};

class Sync : public ::testing::TestWithParam<SyncCase> {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvane-sync-" + std::to_string(::getpid()) + "-" +
                                       std::to_string(std::hash<std::string>{}(GetParam().caption)));
    fs::create_directories(dir / "out");
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
};

TEST_P(Sync, EachBeepStaysWithinAnAudioFrameOfItsFlash) {
  const SyncCase& c = GetParam();
  if (!c.encoder.empty() && !fixtures::HasEncoder(c.encoder)) GTEST_SKIP() << "no " << c.encoder << " here";
  for (const double audioStart : {0.0, 0.29}) {
    SCOPED_TRACE(audioStart);
    const fs::path input = FlashAndBeep(audioStart);
    const CliResult result =
        RunCli({"--all", "-y", "-f", c.caption, "-o", (dir / "out").string(), input.string()}, dir);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const fs::path output = dir / "out" / (input.stem().string() + c.extension);
    const fixtures::SyncMarks marks = fixtures::FindSyncMarks(output);
    ASSERT_TRUE(marks.error.empty()) << marks.error;
    EXPECT_EQ(marks.decodeErrors, 0);
    ASSERT_EQ(marks.flashes.size(), 4u);
    // The audio that starts late has no burst for the first flash.
    for (const double offset : fixtures::BeepOffsets(marks, audioStart > 0 ? 1 : 0))
      EXPECT_NEAR(offset, 0.0, c.audioFrame);
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, Sync, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SyncCase>& info) {
                           return "Row" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace clitest
