// quorvane-cli reads every output back before it calls it "Done": the
// summary's fifth column and --json say what was verified, --no-verify
// leaves it out, and an output that breaks its player's rules ends "Fail"
// with the rule, kept under its name.
#include <filesystem>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "Fixtures.h"
#include "Playback.h"

namespace clitest {
namespace {

namespace fs = std::filesystem;

class CliVerify : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvane-verify-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Out() const { return (dir / "out").string(); }

  // 1.3 s of H.264 at 30 fps with 48 kHz AAC.
  static fs::path Clip() {
    fixtures::ClipSpec spec = fixtures::H264AacMp4Spec();
    spec.name = "verify-cli";
    spec.seconds = 1.3;
    spec.frameRate = {30, 1};
    spec.audio.sampleRate = 48000;
    return fixtures::MakeClip(spec);
  }

  fs::path dir;
};

// The "end" object of a --json run's first file.
std::string EndEvent(const CliResult& result) {
  const size_t at = result.out.find("{\"event\":\"end\"");
  return at == std::string::npos ? std::string() : result.out.substr(at, result.out.find('\n', at) - at);
}

TEST_F(CliVerify, DoneRowsSayWhatWasVerified) {
  const std::string clip = Clip().string();
  struct Case {
    std::vector<std::string> options;
    std::string column;  // the fifth column
    std::string json;    // the "verified" value, up to the checks' count
  };
  const Case cases[] = {
      {{"-f", "ipod"}, "verified:iPod", "{\"device\":\"iPod\",\"checks\":"},
      {{"-f", "apple tv h264 720"}, "verified:Apple TV", "{\"device\":\"Apple TV\",\"checks\":"},
      {{"-f", "m4a"}, "verified", "{\"device\":null,\"checks\":"},
      {{"-f", "ipod", "--no-verify"}, "", "null"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {"-q", "-y", "-o", Out(), clip});
    const CliResult result = RunCli(arguments, dir);
    EXPECT_EQ(result.exitCode, 0) << c.column << ": " << result.err;
    ASSERT_EQ(result.Lines().size(), 1u) << result.out;
    EXPECT_EQ(result.Lines()[0][0], "Done") << result.out;
    EXPECT_EQ(result.Verified()[0], c.column) << result.out;
    // The warning's column is there, empty, before the fifth.
    EXPECT_EQ(result.out.find("\t\tverified") != std::string::npos, !c.column.empty()) << result.out;
    const fixtures::Playback play = fixtures::Play(result.Lines()[0][2]);
    EXPECT_TRUE(play.Clean()) << play.Describe();

    arguments.insert(arguments.begin(), "--json");
    const std::string end = EndEvent(RunCli(arguments, dir));
    const size_t at = end.find(",\"verified\":");
    ASSERT_NE(at, std::string::npos) << end;
    const std::string value = end.substr(at + 12);
    EXPECT_EQ(value.substr(0, c.json.size()), c.json) << end;
    // A device row holds it to a player's rules besides decoding and timing.
    if (c.column.starts_with("verified:")) EXPECT_GE(std::stoi(value.substr(c.json.size())), 15) << end;
  }
}

TEST_F(CliVerify, OutputBreakingItsPlayersRuleFailsAndIsKept) {
  // Level 3.1 asked for by an expert option: the encoder writes it, the
  // iPod does not play it.
  const CliResult result = RunCli(
      {"-q", "-f", "ipod", "--video-codec", "h264", "--extra", "vlevel=31", "-o", Out(), Clip().string()}, dir);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  ASSERT_EQ(result.Lines().size(), 1u) << result.out;
  EXPECT_EQ(result.Lines()[0][0], "Fail") << result.out;
  EXPECT_EQ(result.Verified()[0], "") << result.out;
  EXPECT_NE(result.err.find(": level 3.1 above the iPod's 3.0\n"), std::string::npos) << result.err;
  // Kept under its name for a look (it plays, elsewhere).
  ASSERT_EQ(result.Lines()[0].size(), 3u) << result.out;
  EXPECT_EQ(fs::path(result.Lines()[0][2]).parent_path(), fs::path(Out())) << result.out;
  EXPECT_TRUE(fixtures::Play(result.Lines()[0][2]).Clean());
}

}  // namespace
}  // namespace clitest
