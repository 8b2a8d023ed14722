// quorvane-cli keeps sound and picture together: a flash-and-beep clip (a
// white picture and a tone burst at every second) converted through formats
// of the catalogue and of the further rows, with audio in step and audio that
// starts 0.29 s after the pictures. In the output each beep keeps its place
// against its flash to within a few milliseconds, so a picture shown one
// frame late fails.
#include <filesystem>
#include <vector>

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
  // Where each beep after the first second lies against its flash, as
  // measured (docs/reliability.md), held to within kStep: one picture late
  // (33 to 67 ms at these rows' rates) is far outside.
  double offsetMs;
  std::string encoder = "";  // needed beyond what every build has
};

// A beep's time is exact to the sample and a flash's to its picture, whose
// times the container rounds (ASF to whole milliseconds, 29.97 fps grids
// drift 1 ms a second against the source's whole seconds).
constexpr double kStepMs = 4.0;

void PrintTo(const SyncCase& c, std::ostream* os) { *os << c.caption; }

const SyncCase kCases[] = {
    {"Apple TV H264 (320 x 240) (*.mp4)", ".mp4", 1024.0 / 48000, -2.0},
    {"iPod (*.mp4)", ".mp4", 1024.0 / 44100, 0.0},
    // AVI cannot declare the MP3 encoder's 1105 samples of priming: they
    // are played as the first 23 ms of sound, in place of as many of the
    // source's, and every beep after them is in place.
    {"AVI - DivX Video (*.avi)", ".avi", 1152.0 / 48000, 0.0},
    {"FLV - Flash Video (*.flv)", ".flv", 1152.0 / 44100, 0.0},
    {"MPEG-1 Movie (*.mpg)", ".mpg", 1152.0 / 44100, 0.0},
    // ASF counts time in whole milliseconds.
    {"WMV - Windows Media Video (*.wmv)", ".wmv", 2048.0 / 48000 + 0.001, 0.0},
    {"3GP - Mobile Video Format (*.3gp)", ".3gp", 160.0 / 8000, 4.0, "libopencore_amrnb"},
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

TEST_P(Sync, EachBeepKeepsItsPlaceAgainstItsFlash) {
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
    // The audio that starts late has no burst for the first flash. At the
    // stream's start the containers' handling of the encoders' priming
    // differs (up to one audio frame); from then on each beep keeps its
    // place to the millisecond.
    std::string offsets;
    const std::vector<double> measured = fixtures::BeepOffsets(marks, audioStart > 0 ? 1 : 0);
    for (size_t i = 0; i < measured.size(); ++i) {
      offsets += " " + std::to_string(measured[i] * 1000);
      if (i == 0 && audioStart == 0) {
        EXPECT_NEAR(measured[i], 0.0, c.audioFrame);
      } else {
        EXPECT_NEAR(measured[i] * 1000, c.offsetMs, kStepMs) << "flash " << i;
      }
    }
    std::printf("[ offsets  ] %s audio start %.2f:%s ms\n", c.caption.c_str(), audioStart, offsets.c_str());
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, Sync, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<SyncCase>& info) {
                           return "Row" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace clitest
