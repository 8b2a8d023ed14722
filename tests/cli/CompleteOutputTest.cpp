// When --skip-existing takes an output for done: the unfinished mark a
// stopped conversion leaves, and lengths read from packets, not headers.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "binding/Libraries.h"
#include "cli/OutputPlan.h"
#include "cli/UnfinishedMark.h"
#include "Fixtures.h"

namespace {

namespace fs = std::filesystem;

fixtures::ClipSpec Sound(double keepFraction) {
  fixtures::ClipSpec spec;
  spec.name = "complete-output";
  spec.noVideo = true;
  spec.extension = "wav";
  spec.seconds = 1.37;
  spec.audio = {"pcm_s24le", 48000, 6, "5.1"};
  spec.keepFraction = keepFraction;
  return spec;
}

class CompleteOutput : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(binding::LoadLibraries("", true)) << binding::LibraryLoadError(); }
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvane-complete-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    input = fixtures::MakeClip(Sound(1.0)).string();
    output = (dir / "out.wav").string();
    fs::copy_file(input, output);
  }
  void TearDown() override { fs::remove_all(dir); }

  fs::path dir;
  std::string input, output;
};

// A whole output is done until a mark names it; a mark names one file (its
// size and time), and one that cannot be read counts against the output.
TEST_F(CompleteOutput, TheMarkDecidesWhateverTheLength) {
  constexpr int64_t kProbedUs = 1370000;
  EXPECT_TRUE(cli::IsCompleteOutput(input, kProbedUs, output));

  ASSERT_TRUE(cli::MarkUnfinished(output, output));
  EXPECT_EQ(fs::path(cli::UnfinishedMarkName(output)).filename(), ".out.wav.unfinished");
  EXPECT_FALSE(cli::IsCompleteOutput(input, kProbedUs, output)) << "a stopped output taken for done";

  // Replaced by other means (a copy from elsewhere): the mark is another file's.
  fs::last_write_time(output, fs::last_write_time(output) + std::chrono::seconds(1));
  EXPECT_TRUE(cli::IsCompleteOutput(input, kProbedUs, output));

  std::ofstream(cli::UnfinishedMarkName(output)) << "garbled";
  EXPECT_FALSE(cli::IsCompleteOutput(input, kProbedUs, output));

  cli::RemoveUnfinishedMark(output);
  EXPECT_FALSE(fs::exists(cli::UnfinishedMarkName(output)));
  EXPECT_TRUE(cli::IsCompleteOutput(input, kProbedUs, output));
}

// A WAV cut short keeps its header, which promises the whole length: the
// packets tell. The input's header is not trusted either.
TEST_F(CompleteOutput, LengthsComeFromPacketsNotHeaders) {
  const std::string cut = fixtures::MakeClip(Sound(0.95)).string();
  fs::copy_file(cut, output, fs::copy_options::overwrite_existing);
  EXPECT_FALSE(cli::IsCompleteOutput(input, 1370000, output)) << "a cut file taken for done by its header";
  // The output of that cut input, as long as what it holds, is done.
  EXPECT_TRUE(cli::IsCompleteOutput(cut, 1370000, output));
  // An input whose packets cannot be read: its probed length stands in, and
  // without one the answer is no (when unsure, convert again).
  std::ofstream(dir / "not-media.wav") << "not media";
  EXPECT_FALSE(cli::IsCompleteOutput((dir / "not-media.wav").string(), 1370000, output));
  EXPECT_TRUE(cli::IsCompleteOutput((dir / "not-media.wav").string(), 1300000, output));
  EXPECT_FALSE(cli::IsCompleteOutput((dir / "not-media.wav").string(), -1, output));
  EXPECT_FALSE(cli::IsCompleteOutput(input, 1370000, (dir / "missing.wav").string()));
}

}  // namespace
