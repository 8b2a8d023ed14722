// quorvane-cli --watch: files that appear in the folder, written slowly, in
// pieces, deleted or renamed while they wait, each converted once when it has
// settled; a stop signal ends the watch with status 0 and no unfinished output.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <thread>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "Fixtures.h"

namespace clitest {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fixtures::ClipSpec Wav(const std::string& name, double seconds, int sampleRate = 48000, int channels = 2) {
  fixtures::ClipSpec spec;
  spec.name = name;
  spec.noVideo = true;
  spec.seconds = seconds;
  spec.extension = "wav";
  spec.audio.codec = "pcm_s16le";
  spec.audio.sampleRate = sampleRate;
  spec.audio.channels = channels;
  return spec;
}

double AudioSeconds(const fs::path& file) {
  const fixtures::MediaReport report = fixtures::Inspect(file);
  const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
  if (!report.opened || !audio || audio->decodeErrors != 0 || audio->sampleRate <= 0) return -1;
  return static_cast<double>(audio->decodedSamples) / audio->sampleRate;
}

// Writes Source to Target in Pieces parts, Gap apart, as a slow copy does.
void CopySlowly(const fs::path& source, const fs::path& target, int pieces, std::chrono::milliseconds gap) {
  const std::string bytes = ReadFile(source);
  std::ofstream out(target, std::ios::binary);
  const size_t piece = bytes.size() / static_cast<size_t>(pieces) + 1;
  for (size_t at = 0; at < bytes.size(); at += piece) {
    if (at > 0) std::this_thread::sleep_for(gap);
    out.write(bytes.data() + at, static_cast<std::streamsize>(std::min(piece, bytes.size() - at)));
    out.flush();
  }
}

// The "end" events of the JSON stream: input and the line.
std::multimap<std::string, std::string> EndEvents(const std::string& out) {
  std::multimap<std::string, std::string> ends;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    if (line.find("\"event\":\"end\"") == std::string::npos) continue;
    const size_t at = line.find("\"input\":\"") + 9;
    ends.emplace(line.substr(at, line.find('"', at) - at), line);
  }
  return ends;
}

class CliWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvane-watch-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::set<std::string> OutNames() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir / "out")) names.insert(entry.path().filename().string());
    return names;
  }
  // Waits until the running watch's stdout holds Count "end" events (or two minutes pass).
  void AwaitEnds(size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (EndEvents(ReadFile(dir / "cli.out")).size() < count && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(50ms);
  }

  fs::path dir;
};

// One file there at start, one written in pieces over 2 s, one copied in two
// parts, one renamed and one deleted while they wait: the four that stay are
// converted once each, to their whole length, and SIGTERM ends the watch with 0.
TEST_F(CliWatch, ConvertsEachSettledFileOnce) {
  const std::map<std::string, double> seconds = {{"early", 1.2}, {"pieces", 2.3}, {"slow", 1.7}, {"kept", 1.1}};
  std::map<std::string, fs::path> sources;
  for (const auto& [name, length] : seconds) sources[name] = fixtures::MakeClip(Wav("watch-" + name, length));
  const fs::path in = dir / "in";
  fs::copy_file(sources["early"], in / "early.wav");

  CliProcess process({"--watch", in.string(), "-f", "m4a", "-o", (dir / "out").string(), "--json"}, dir);
  std::this_thread::sleep_for(300ms);
  // Written in five pieces, half a second apart: never still for the settle time.
  std::thread pieces([&] { CopySlowly(sources["pieces"], in / "pieces.wav", 5, 500ms); });
  CopySlowly(sources["slow"], in / "slow.wav", 2, 800ms);
  // Half a file that goes before it settles; a file renamed before it settles.
  std::ofstream(in / "gone.wav", std::ios::binary) << ReadFile(sources["pieces"]).substr(0, 40000);
  fs::copy_file(sources["kept"], in / "moved.wav");
  std::this_thread::sleep_for(600ms);
  fs::remove(in / "gone.wav");
  fs::rename(in / "moved.wav", in / "kept.wav");
  pieces.join();

  AwaitEnds(4);
  // Long enough for any file to be taken twice.
  std::this_thread::sleep_for(3s);
  process.Signal(SIGTERM);
  const CliResult result = process.Wait();
  EXPECT_EQ(result.exitCode, 0) << result.err;

  const auto ends = EndEvents(result.out);
  EXPECT_EQ(ends.size(), 4u) << result.out;
  for (const auto& [name, length] : seconds) {
    SCOPED_TRACE(name);
    const std::string input = (in / (name + ".wav")).string();
    ASSERT_EQ(ends.count(input), 1u) << result.out;
    EXPECT_NE(ends.find(input)->second.find("\"status\":\"Done\""), std::string::npos) << ends.find(input)->second;
    EXPECT_NEAR(AudioSeconds(dir / "out" / (name + ".m4a")), length, 0.03);
  }
  EXPECT_EQ(OutNames(), (std::set<std::string>{"early.m4a", "pieces.m4a", "slow.m4a", "kept.m4a"}));
}

// A stop while a file converts: the file ends "Abort", its unfinished output
// is gone (no temporary either), and the watch ends with status 0; files
// already done stay and --skip-existing does not take them again.
TEST_F(CliWatch, AStopLeavesNoUnfinishedOutput) {
  const fs::path in = dir / "in";
  fs::copy_file(fixtures::MakeClip(Wav("watch-short", 1.0)), in / "short.wav");
  const std::vector<std::string> arguments = {"--watch", in.string(), "--settle", "0.5", "-f", "m4a",
                                              "-o", (dir / "out").string(), "--json", "--skip-existing"};
  {
    CliProcess process(arguments, dir);
    AwaitEnds(1);
    // A long file, then the stop once it has started.
    fs::copy_file(fixtures::MakeClip(Wav("watch-long", 900.0, 8000, 1)), in / "long.wav");
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (ReadFile(dir / "cli.out").find("long.wav\",\"output\"") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(20ms);
    std::this_thread::sleep_for(300ms);
    process.Signal(SIGTERM);
    const CliResult result = process.Wait();
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.err.find("stopping the watch; the files being converted are removed"), std::string::npos)
        << result.err;
    const auto ends = EndEvents(result.out);
    ASSERT_EQ(ends.count((in / "long.wav").string()), 1u) << result.out;
    EXPECT_NE(ends.find((in / "long.wav").string())->second.find("\"status\":\"Abort\",\"output\":\"\""),
              std::string::npos)
        << result.out;
    EXPECT_EQ(OutNames(), (std::set<std::string>{"short.m4a"}));
  }
  fs::remove(in / "long.wav");
  CliProcess again(arguments, dir);
  AwaitEnds(1);
  again.Signal(SIGINT);
  const CliResult result = again.Wait();
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.out.find("\"status\":\"Skip\""), std::string::npos) << result.out;
  EXPECT_NEAR(AudioSeconds(dir / "out" / "short.m4a"), 1.0, 0.03);
  EXPECT_EQ(OutNames(), (std::set<std::string>{"short.m4a"}));
}

// Usage errors: an output folder inside the watched one, inputs besides it.
TEST_F(CliWatch, RefusesAnOutputFolderInsideTheWatchedOne) {
  fs::create_directories(dir / "in" / "converted");
  const CliResult inside = RunCli({"--watch", (dir / "in").string(), "-o", (dir / "in" / "converted").string()}, dir);
  EXPECT_EQ(inside.exitCode, 2);
  EXPECT_NE(inside.err.find("is inside the watched folder"), std::string::npos) << inside.err;
  const CliResult files = RunCli({"--watch", (dir / "in").string(), "-o", (dir / "out").string(), "x.wav"}, dir);
  EXPECT_EQ(files.exitCode, 2);
  EXPECT_NE(files.err.find("name no other inputs"), std::string::npos) << files.err;
}

}  // namespace
}  // namespace clitest
