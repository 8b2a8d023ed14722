// A stop signal to either command-line program, with and without an output
// already in the way: the exit status says which signal, quorvane-cli's line
// says "Abort", the input is untouched, no temporary file is left, and the
// output either plays to its (early) end or is not there; an output that was
// there before and was not to be replaced keeps its bytes.
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "Fixtures.h"
#include "Playback.h"

namespace clitest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr double kClipSeconds = 30.0;
const std::string kOld = "an earlier file of this name";

fs::path LongClip() {
  fixtures::ClipSpec spec;
  spec.name = "cli-long";
  spec.width = 160;
  spec.height = 120;
  spec.seconds = kClipSeconds;
  return fixtures::MakeClip(spec);
}

enum Program { kCli, kTranscode };

std::string Name(const ::testing::TestParamInfo<std::tuple<Program, int, bool>>& info) {
  const auto [program, signal, exists] = info.param;
  return std::string(program == kCli ? "Cli" : "Transcode") + sigabbrev_np(signal) +
         (exists ? "OverAnOutput" : "");
}

// (program, signal, an output already there: quorvane-cli is then told to
// replace it with -y).
class StopSignal : public ::testing::TestWithParam<std::tuple<Program, int, bool>> {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : name)
      if (ch == '/') ch = '_';
    dir = fs::temp_directory_path() / ("quorvane-signal-" + std::to_string(::getpid()) + "-" + name);
    fs::create_directories(dir / "out");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Starts the program on the input, waits for its first progress report on
  // stderr that counts pictures ("frames 27" from quorvane-cli, "frame=   27"
  // from quorvane-transcode), sends the signal and waits.
  CliResult RunAndSignal(Program program, const fs::path& input, const fs::path& output, int signal,
                         bool replace) {
    std::vector<std::string> arguments;
    if (program == kCli) {
      arguments = {QUORVANE_CLI_PATH, "-f", "Apple TV H264 (1280 x 720) (*.mp4)", "-o", (dir / "out").string()};
      if (replace) arguments.insert(arguments.begin() + 1, "-y");
      arguments.push_back(input.string());
    } else {
      arguments = {QUORVANE_TRANSCODE_PATH, "-i", input.string(), "-vcodec", "libx264", "-s", "1280x720",
                   "-acodec", "aac", output.string()};
    }
    const fs::path out = dir / "run.out", err = dir / "run.err";
    const pid_t pid = SpawnProcess(arguments, "/dev/null", out.string(), err.string());
    CliResult result;
    if (pid <= 0) return result;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    // A report with pictures counted: the first one may come before any.
    // (Not x264's banner, whose options read "bframes=3".)
    const std::regex reported(R"((^|\s)frames?(=| ) *[1-9])");
    while (!std::regex_search(ReadFile(err), reported) && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    ::kill(pid, signal);
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid)
      result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
  }

  fs::path dir;
};

TEST_P(StopSignal, EndsWithTheSignalsStatusAndLeavesNoHalfFile) {
  const auto [program, signal, outputExists] = GetParam();
  const fs::path input = dir / "long.mp4";
  fs::copy_file(LongClip(), input);
  const std::string inputBytes = ReadFile(input);
  const fs::path output = dir / "out" / "long.mp4";
  if (outputExists) std::ofstream(output) << kOld;

  const CliResult result = RunAndSignal(program, input, output, signal, outputExists);
  EXPECT_EQ(result.exitCode, 128 + signal) << result.err;
  EXPECT_EQ(ReadFile(input), inputBytes) << "the input changed";

  // quorvane-cli replaces an output only with a whole conversion: stopped,
  // it keeps the earlier file and names no output. quorvane-transcode writes
  // its output in place, as it was told.
  const bool keptEarlier = program == kCli && outputExists;
  if (program == kCli) {
    const auto lines = result.Lines();
    ASSERT_EQ(lines.size(), 1u) << result.out << result.err;
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Abort", input.string(), keptEarlier ? "" : output.string()}));
  }
  std::set<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir / "out")) left.insert(entry.path().filename().string());
  // quorvane-cli marks a stopped output it keeps as unfinished, so a later
  // --skip-existing converts it again.
  const bool marked = program == kCli && !keptEarlier;
  const std::set<std::string> expected =
      marked ? std::set<std::string>{"long.mp4", ".long.mp4.unfinished"} : std::set<std::string>{"long.mp4"};
  EXPECT_EQ(left, expected) << "a temporary file was left";
  if (keptEarlier) {
    EXPECT_EQ(ReadFile(output), kOld);
    return;
  }
  // The output plays to its end, which is where the signal stopped it.
  const fixtures::Playback play = fixtures::Play(output);
  EXPECT_TRUE(play.Clean()) << play.Describe();
  EXPECT_GT(play.pictures, 0) << play.Describe();
  EXPECT_LT(play.videoSeconds, kClipSeconds - 1) << play.Describe();
  EXPECT_NEAR(play.audioSeconds, play.videoSeconds, 0.5) << play.Describe();
}

INSTANTIATE_TEST_SUITE_P(Programs, StopSignal,
                         ::testing::Combine(::testing::Values(kCli, kTranscode),
                                            ::testing::Values(SIGINT, SIGTERM, SIGHUP, SIGPIPE), ::testing::Bool()),
                         Name);

}  // namespace
}  // namespace clitest
