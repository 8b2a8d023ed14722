// The GNU parallel recipe of docs/cluster.md on this machine: a batch of 200
// short files over local job slots, stopped half way, resumed; every file
// ends with exactly one complete output.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "Spawn.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 200;
constexpr int kSampleRate = 8000;

// A mono 16-bit WAV of a tone, Samples long.
void WriteWav(const fs::path& path, int samples) {
  std::ofstream out(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  u32(36 + samples * 2);
  out.write("WAVEfmt ", 8);
  u32(16), u16(1), u16(1), u32(kSampleRate), u32(kSampleRate * 2), u16(2), u16(16);
  out.write("data", 4);
  u32(samples * 2);
  for (int i = 0; i < samples; ++i) u16(static_cast<uint16_t>((i * 37) % 2000 - 1000));
}

bool OnPath(const std::string& program) {
  std::istringstream path(getenv("PATH") ? getenv("PATH") : "");
  for (std::string folder; std::getline(path, folder, ':');)
    if (!folder.empty() && ::access((fs::path(folder) / program).c_str(), X_OK) == 0) return true;
  return false;
}

int Wait(pid_t pid) {
  int status = 0;
  if (pid <= 0 || ::waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

size_t LineCount(const fs::path& file) {
  std::ifstream in(file);
  size_t lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

TEST(ClusterRecipe, GnuParallelStoppedHalfWayAndResumed) {
  if (!OnPath("parallel")) GTEST_SKIP() << "GNU parallel is not installed (scripts/deps.sh installs it)";
  const fs::path dir = fs::temp_directory_path() / ("quorvane-cluster-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "in");
  fs::create_directories(dir / "out");
  {
    std::ofstream list(dir / "files.txt");
    for (int i = 0; i < kFiles; ++i) {
      const fs::path file = dir / "in" / ("take " + std::to_string(i) + ".wav");
      WriteWav(file, kSampleRate / 4 + i);  // a quarter second and a little
      list << file.string() << "\n";
    }
  }
  // Four job slots on this machine (":"), as a cluster's file names its nodes.
  std::ofstream(dir / "nodes") << "4/:\n";
  const std::vector<std::string> recipe = {
      "parallel", "--sshloginfile", (dir / "nodes").string(), "--joblog", (dir / "jobs.log").string(), "--resume",
      QUORVANE_CLI_PATH, "--skip-existing", "-y", "--json", "-f", "wav", "-o", (dir / "out").string(), "{}",
      "::::", (dir / "files.txt").string()};
  const std::string events = dir / "events.jsonl", errors = dir / "errors.txt";

  // Stopped (SIGTERM, as a scheduler stops a job) once about half the files are done.
  const pid_t first = clitest::SpawnProcess(recipe, "/dev/null", events, errors, true);
  ASSERT_GT(first, 0);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (LineCount(dir / "jobs.log") < kFiles / 2 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::kill(first, SIGTERM);
  Wait(first);
  const size_t logged = LineCount(dir / "jobs.log") - 1;  // the header line
  EXPECT_LT(logged, static_cast<size_t>(kFiles));

  const int second = Wait(clitest::SpawnProcess(recipe, "/dev/null", events, errors, true));
  EXPECT_EQ(second, 0) << std::ifstream(errors).rdbuf();

  // Exactly one output a file, each as long as its input.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir / "out")) names.insert(entry.path().filename().string());
  EXPECT_EQ(names.size(), static_cast<size_t>(kFiles));
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = "take " + std::to_string(i) + ".wav";
    ASSERT_EQ(names.count(name), 1u) << name;
    const fixtures::MediaReport report = fixtures::Inspect(dir / "out" / name);
    const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(report.opened && audio) << name;
    EXPECT_EQ(audio->decodeErrors, 0) << name;
    const double seconds = static_cast<double>(audio->decodedSamples) / audio->sampleRate;
    EXPECT_NEAR(seconds, (kSampleRate / 4.0 + i) / kSampleRate, 0.005) << name;
  }
  fs::remove_all(dir);
}

}  // namespace
