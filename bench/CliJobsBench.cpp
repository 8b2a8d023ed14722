// quorvane-cli with --jobs 1 against --jobs 2 and against its default (no
// --jobs: one file per usable core): four files, wall-clock time of the whole
// run, best of three rounds each (one with --quick). Prints the figures and
// the speed-ups; exits 1 when a run fails.
#include <unistd.h>
#include <sys/resource.h>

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

bool RunCli(const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {QUORVANE_CLI};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return bench::RunQuietly(std::move(command)) == 0;
}

// User and system time of the finished children so far.
double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 && std::string(argv[1]) == "--quick" ? 1 : 3;
  const fs::path out = fs::temp_directory_path() / ("quorvane-cli-bench-" + std::to_string(getpid()));
  fs::create_directories(out);
  std::vector<std::string> files;
  for (int i = 0; i < 4; ++i) {
    fixtures::ClipSpec spec;
    spec.name = "bench-" + std::to_string(i);
    spec.seconds = 20.0;
    spec.audio.toneHz = 300.0 + 100 * i;
    files.push_back(fixtures::MakeClip(spec).string());
  }
  const std::string format = "iPod Extra (640 x 480) (*.mp4)";
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("4 files of 20 s, 320x240 25 fps MPEG-4 + AAC, to \"%s\"\n", format.c_str());
  // Index 0: the default, without --jobs.
  double best[3] = {1e9, 1e9, 1e9};
  for (int round = 0; round < rounds; ++round) {
    for (int jobs : {1, 2, 0}) {
      std::vector<std::string> arguments = {"-y", "-f", format, "-o", out.string()};
      if (jobs > 0) arguments.insert(arguments.begin() + 1, {"-j", std::to_string(jobs)});
      arguments.insert(arguments.end(), files.begin(), files.end());
      const double cpuBefore = ChildCpuSeconds();
      const auto start = std::chrono::steady_clock::now();
      if (!RunCli(arguments)) {
        std::fprintf(stderr, "quorvane-cli --jobs %d failed (0: the default)\n", jobs);
        return 1;
      }
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      best[jobs] = std::min(best[jobs], seconds);
      // CPU over wall time: how many cores the run kept busy.
      const double cpu = ChildCpuSeconds() - cpuBefore;
      std::printf("round %d  %-9s %.2f s wall, %.2f s cpu (%.2f cores)\n", round + 1,
                  jobs > 0 ? ("--jobs " + std::to_string(jobs)).c_str() : "default", seconds, cpu, cpu / seconds);
    }
  }
  std::printf("best: --jobs 1 %.2f s, --jobs 2 %.2f s (speed-up %.2fx), default %.2f s (speed-up %.2fx)\n",
              best[1], best[2], best[1] / best[2], best[0], best[1] / best[0]);
  fs::remove_all(out);
  return 0;
}
