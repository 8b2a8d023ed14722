// quorvane-cli --check on a folder of 1,000 short files (time per file), and
// --copy-fitting against converting on a file that fits the iPod: H.264
// Baseline 320x240 + AAC, 60 s of camera-like footage. Wall-clock time, best
// of three rounds (one with --quick). Exits 1 when a run fails.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "QuietRun.h"

namespace {

namespace fs = std::filesystem;

// The exit status of quorvane-cli run with Arguments (stdout and stderr dropped).
int RunCli(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {QUORVANE_CLI};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return bench::RunQuietly(std::move(command));
}

// Best wall time of Rounds runs, seconds; negative when a run's status was not Expected.
double BestTime(const std::vector<std::string>& arguments, int rounds, int expected) {
  double best = 1e9;
  for (int round = 0; round < rounds; ++round) {
    const auto start = std::chrono::steady_clock::now();
    if (RunCli(arguments) != expected) return -1;
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

fixtures::ClipSpec IpodClip(const std::string& name, double seconds) {
  fixtures::ClipSpec s = fixtures::IpodFittingSpec();
  s.name = name;
  s.container = "mp4";
  s.seconds = seconds;
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 && std::string(argv[1]) == "--quick" ? 1 : 3;
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const fs::path work = fs::temp_directory_path() / ("quorvane-check-bench-" + std::to_string(getpid()));
  fs::create_directories(work / "library");
  fs::create_directories(work / "out");

  // 1,000 files: five kinds of 2.2 s clip (fitting, a new container needed,
  // High profile, 5.1 sound, 60 fps), each linked 200 times.
  std::vector<fixtures::ClipSpec> kinds = {IpodClip("fits", 2.2), IpodClip("copy", 2.2), IpodClip("high", 2.2),
                                           IpodClip("surround", 2.2), IpodClip("fast", 2.2)};
  kinds[0].container = "ipod";
  kinds[2].videoOptions = {{"profile", "high"}};
  kinds[3].audio.channels = 6;
  kinds[3].audio.layout = "5.1";
  kinds[4].frameRate = {60, 1};
  int64_t bytes = 0;
  for (int i = 0; i < 1000; ++i) {
    const fs::path clip = fixtures::MakeClip(kinds[static_cast<size_t>(i % 5)]);
    char name[32];
    std::snprintf(name, sizeof name, "%04d.mp4", i);
    fs::create_hard_link(clip, work / "library" / name);
    bytes += static_cast<int64_t>(fs::file_size(clip));
  }
  const double check = BestTime({"--check", "-f", "ipod", (work / "library").string()}, rounds, 4);
  if (check < 0) {
    std::fprintf(stderr, "quorvane-cli --check failed\n");
    return 1;
  }
  std::printf("--check -f ipod on 1,000 files of 2.2 s (%.1f MB): %.2f s, %.2f ms per file\n", bytes / 1e6, check,
              check);

  // One 60 s file that fits but for its container: copied against converted.
  fixtures::ClipSpec long60 = IpodClip("fits60", 60.0);
  long60.footage = true;
  const std::string input = fixtures::MakeClip(long60).string();
  const double checkOne = BestTime({"--check", "-f", "ipod", input}, rounds, 4);
  // The fixed cost of any run: the program starts and loads the media
  // libraries (a check of one 2.2 s file is little more).
  const double start = BestTime({"--check", "-f", "ipod", fixtures::MakeClip(kinds[0]).string()}, rounds, 0);
  const std::vector<std::string> common = {"-y", "-q", "-f", "ipod", "-o", (work / "out").string()};
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> arguments = common;
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    arguments.push_back(input);
    return arguments;
  };
  const double copied = BestTime(with({"--copy-fitting"}), rounds, 0);
  const double mpeg4 = BestTime(with({}), rounds, 0);
  const double h264 = BestTime(with({"--video-codec", "H264"}), rounds, 0);
  if (start < 0 || checkOne < 0 || copied < 0 || mpeg4 < 0 || h264 < 0) {
    std::fprintf(stderr, "a run failed\n");
    return 1;
  }
  std::printf("60 s 320x240 H.264 Baseline + AAC, \"iPod (*.mp4)\":\n");
  std::printf("  --check:                     %.3f s\n", checkOne);
  std::printf("  --copy-fitting:              %.3f s\n", copied);
  std::printf("  converted, MPEG4 (default):  %.3f s  (%.0f times the copy)\n", mpeg4, mpeg4 / copied);
  std::printf("  converted, --video-codec H264: %.3f s  (%.0f times the copy)\n", h264, h264 / copied);
  std::printf("  start of any run (a check of one 2.2 s file): %.3f s; without it the conversions take\n"
              "  %.0f (MPEG4) and %.0f (H264) times the copy\n",
              start, (mpeg4 - start) / (copied - start), (h264 - start) / (copied - start));
  fs::remove_all(work);
  return 0;
}
