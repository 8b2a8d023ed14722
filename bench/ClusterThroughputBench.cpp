// The figures of the throughput model in docs/cluster.md, for "iPod" (a
// 640x480 25 fps H.264 + AAC camera-like clip) and "MP3" (a 44.1 kHz stereo
// WAV): the CPU time quorvane-cli spends per file, as its own process and
// within one run of 20 files (as a Slurm task or a parallel group runs them),
// split into a start cost and a cost per second of media by converting a
// short and a long input; and the bytes read and written per CPU second.
// CPU time (user + system, all threads) counts, not the clock: on a busy
// machine it still says what a core does. --jobs 1 throughout.
//   quorvane-cluster-bench [long seconds]
// Exits 1 when a conversion fails.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "Spawn.h"

namespace {

namespace fs = std::filesystem;

struct TRun {
  bool ok = false;
  double cpuSeconds = 0;
  double wallSeconds = 0;
};

TRun Run(const std::vector<std::string>& arguments) {
  TRun run;
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = clitest::SpawnProcess(arguments, "/dev/null", "/dev/null", "/dev/null");
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return run;
  run.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  run.cpuSeconds = usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + 1e-6 * (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec);
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

struct TFormat {
  const char* caption;
  const char* format;  // quorvane-cli -f
  fixtures::ClipSpec (*spec)(double seconds);
};

fixtures::ClipSpec CameraClip(double seconds) {
  fixtures::ClipSpec spec;
  spec.name = "cluster-bench-camera";
  spec.videoCodec = "libx264";
  spec.width = 640;
  spec.height = 480;
  spec.footage = true;
  spec.audio.sampleRate = 48000;
  spec.seconds = seconds;
  return spec;
}

fixtures::ClipSpec Song(double seconds) {
  fixtures::ClipSpec spec;
  spec.name = "cluster-bench-song";
  spec.extension = "wav";
  spec.noVideo = true;
  spec.audio.codec = "pcm_s16le";
  spec.audio.noise = 0.05;
  spec.seconds = seconds;
  return spec;
}

// The smallest CPU time of Repeats runs (the least disturbed by other work).
TRun Best(const std::vector<std::string>& arguments, int repeats) {
  TRun best;
  for (int i = 0; i < repeats; ++i) {
    const TRun run = Run(arguments);
    if (!run.ok) return run;
    if (!best.ok || run.cpuSeconds < best.cpuSeconds) best = run;
  }
  return best;
}

uintmax_t FolderBytes(const fs::path& folder) {
  uintmax_t bytes = 0;
  for (const auto& entry : fs::directory_iterator(folder)) bytes += entry.file_size();
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  const double shortSeconds = 1.0, longSeconds = argc > 1 ? std::atof(argv[1]) : 20.0;
  const int batch = 20;
  const fs::path root = fs::temp_directory_path() / ("quorvane-cluster-bench-" + std::to_string(getpid()));
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const std::vector<TFormat> formats = {{"iPod", "ipod", CameraClip}, {"MP3", "mp3", Song}};
  for (const TFormat& format : formats) {
    fs::remove_all(root);
    fs::create_directories(root / "batch");
    const fs::path shortClip = fixtures::MakeClip(format.spec(shortSeconds));
    const fs::path longClip = fixtures::MakeClip(format.spec(longSeconds));
    for (int i = 0; i < batch; ++i)
      fs::create_hard_link(shortClip, root / "batch" / ("take" + std::to_string(i) + shortClip.extension().string()));
    auto convert = [&](const fs::path& input, const std::string& out, int repeats) {
      fs::remove_all(root / out);
      fs::create_directories(root / out);
      return Best({QUORVANE_CLI, "-q", "-y", "-j", "1", "-f", format.format, "-o", (root / out).string(), input.string()},
                  repeats);
    };
    const TRun one = convert(shortClip, "one", 5);
    const TRun twenty = convert(root / "batch", "twenty", 2);
    const TRun longOne = convert(longClip, "long", 2);
    if (!one.ok || !twenty.ok || !longOne.ok) {
      std::fprintf(stderr, "%s: a conversion failed\n", format.caption);
      fs::remove_all(root);
      return 1;
    }
    const double perMediaSecond = (longOne.cpuSeconds - one.cpuSeconds) / (longSeconds - shortSeconds);
    const double processStart = one.cpuSeconds - perMediaSecond * shortSeconds;
    const double inBatchStart = twenty.cpuSeconds / batch - perMediaSecond * shortSeconds;
    const double inRate = static_cast<double>(fs::file_size(longClip)) / longSeconds;
    const double outRate = static_cast<double>(FolderBytes(root / "long")) / longSeconds;
    std::printf("%s (%s, %.0f s and %.0f s inputs), CPU seconds:\n", format.caption, shortClip.filename().c_str(),
                shortSeconds, longSeconds);
    std::printf("  one file a process: %.3f s (wall %.3f s); 20 files in one process: %.3f s a file; %.0f s file: %.3f s\n",
                one.cpuSeconds, one.wallSeconds, twenty.cpuSeconds / batch, longSeconds, longOne.cpuSeconds);
    std::printf("  start cost: %.3f s as its own process, %.3f s within a batch; per second of media: %.4f s "
                "(%.0fx real time on one core)\n",
                processStart, inBatchStart, perMediaSecond, 1 / perMediaSecond);
    std::printf("  input %.0f KB/s of media, output %.0f KB/s of media: per CPU second %.0f KB read, %.0f KB written\n",
                inRate / 1000, outRate / 1000, inRate / perMediaSecond / 1000, outRate / perMediaSecond / 1000);
    for (double minutes : {4.0, 22.0}) {
      const double perFile = inBatchStart + perMediaSecond * minutes * 60;
      std::printf("  a %.0f-minute file: %.1f CPU s, %.0f files an hour a core\n", minutes, perFile, 3600 / perFile);
    }
  }
  fs::remove_all(root);
  return 0;
}
