// quorvane-cli on a batch of 2000 short audio files against one of 20: the
// peak memory (maximum resident set) and the peak number of open descriptors
// of the whole run must stay within 10 % of the small batch's, since each
// file's task is built only when a job slot is free. One ffmpeg run on one
// of the files is printed beside them for scale.
//   quorvane-cli-batch-bench [large count] [jobs]
// Exits 1 when a run fails or a figure is off by more than 10 %.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "Fixtures.h"
#include "Spawn.h"

namespace {

namespace fs = std::filesystem;

struct TRunFigures {
  bool ok = false;
  long peakRssKb = 0;
  int peakDescriptors = 0;
  double seconds = 0;
};

int OpenDescriptors(pid_t pid) {
  DIR* folder = ::opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
  if (!folder) return 0;
  int count = 0;
  while (const dirent* entry = ::readdir(folder))
    if (entry->d_name[0] != '.') ++count;
  ::closedir(folder);
  return count;
}

// Runs the program with stdout and stderr to /dev/null, sampling its open
// descriptors every 2 ms; the peak memory comes from the kernel at the end.
TRunFigures Run(const std::vector<std::string>& arguments) {
  TRunFigures figures;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = clitest::SpawnProcess(arguments, "/dev/null", "/dev/null", "/dev/null");
  if (pid < 0) return figures;
  int status = 0;
  rusage usage{};
  for (;;) {
    const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
    if (done == pid) break;
    if (done < 0) return figures;
    figures.peakDescriptors = std::max(figures.peakDescriptors, OpenDescriptors(pid));
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  figures.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  figures.peakRssKb = usage.ru_maxrss;
  figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return figures;
}

// Count hard links of one clip in a folder of their own.
fs::path Batch(const fs::path& root, const fs::path& clip, int count) {
  const fs::path folder = root / ("in-" + std::to_string(count));
  fs::create_directories(folder);
  for (int i = 0; i < count; ++i) fs::create_hard_link(clip, folder / ("take" + std::to_string(i) + ".wav"));
  return folder;
}

bool Within(double value, double reference, double fraction) {
  return value <= reference * (1 + fraction) && value >= reference * (1 - fraction);
}

}  // namespace

int main(int argc, char** argv) {
  const int large = argc > 1 ? std::atoi(argv[1]) : 2000;
  const std::string jobs = argc > 2 ? argv[2] : "2";
  const fs::path root = fs::temp_directory_path() / ("quorvane-batch-bench-" + std::to_string(getpid()));
  fs::create_directories(root);
  fixtures::ClipSpec spec;
  spec.name = "batch-bench";
  spec.extension = "wav";
  spec.noVideo = true;
  spec.seconds = 0.5;
  spec.audio.codec = "pcm_s16le";
  const fs::path clip = fixtures::MakeClip(spec);

  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::printf("WAV files of 0.5 s, 44.1 kHz stereo, to M4A (AAC), --jobs %s\n", jobs.c_str());
  TRunFigures small, big;
  for (int count : {20, large}) {
    const fs::path out = root / ("out-" + std::to_string(count));
    fs::create_directories(out);
    const TRunFigures figures =
        Run({QUORVANE_CLI, "-q", "-j", jobs, "-f", "m4a", "-o", out.string(), Batch(root, clip, count).string()});
    if (!figures.ok) {
      std::fprintf(stderr, "quorvane-cli on %d files failed\n", count);
      fs::remove_all(root);
      return 1;
    }
    std::printf("%5d files: %7.2f s (%.1f ms a file), peak memory %6ld KiB, peak open descriptors %d\n", count,
                figures.seconds, 1000 * figures.seconds / count, figures.peakRssKb, figures.peakDescriptors);
    (count == 20 ? small : big) = figures;
  }
  const TRunFigures peer = Run({"ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i", clip.string(), "-c:a", "aac",
                                (root / "peer.m4a").string()});
  if (peer.ok)
    std::printf("ffmpeg, one file: %.2f s, peak memory %ld KiB, peak open descriptors %d\n", peer.seconds,
                peer.peakRssKb, peer.peakDescriptors);
  fs::remove_all(root);

  const bool memoryFlat = Within(big.peakRssKb, small.peakRssKb, 0.10);
  const bool descriptorsFlat = Within(big.peakDescriptors, small.peakDescriptors, 0.10);
  std::printf("memory %d vs 20 files: %+.1f %% (%s); descriptors: %+.1f %% (%s)\n", large,
              100.0 * (big.peakRssKb - small.peakRssKb) / small.peakRssKb, memoryFlat ? "within 10 %" : "OFF",
              100.0 * (big.peakDescriptors - small.peakDescriptors) / small.peakDescriptors,
              descriptorsFlat ? "within 10 %" : "OFF");
  return memoryFlat && descriptorsFlat ? 0 : 1;
}
