// Measures quorvane-transcode against minimal loops written directly with
// the same libraries: a stream copy, and two conversions with the iPod and
// Apple TV H.264 settings. Each run is a child process of its own, so wall
// time, CPU time and peak memory (getrusage of the child) are its alone.
//
//   quorvane-bench [clip folder]
// The minimal loops run as this program started afresh with a mode argument,
// so both sides pay the same process start and library loading.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "MinimalLoops.h"

namespace fs = std::filesystem;

namespace {

// Results of one child run; status stays -1 unless the child exited by itself, and Best and Report
// treat any nonzero status as a failure.
struct Measure {
  double wall = 0, cpu = 0;  // seconds
  long peakKb = 0;
  int status = -1;
};

// Runs Work in a child process and measures it.
Measure InChild(const std::function<int()>& work) {
  // The clock starts before fork, so wall time includes creating the process and, for Program, the
  // exec and library loading.
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  // In the child the value of work becomes the exit status; _exit skips flushing the stdio buffers
  // copied from the parent, so earlier printf output is not written twice.
  if (child == 0) _exit(work());
  int status = 0;
  rusage usage{};
  // wait4 reports this child's resource use alone, not the sum over every child waited for so far.
  wait4(child, &status, 0, &usage);
  Measure m;
  m.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // User and system times are summed by part: 1 s + 600000 us user and 0 s + 500000 us system give
  // 1 + 1.1 = 2.1 s.
  m.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  // ru_maxrss is in kilobytes on Linux; Report divides by 1024 to print MB.
  m.peakKb = usage.ru_maxrss;
  m.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m;
}

// Runs program with argv[0] set to its own path, followed by arguments.
Measure Program(const char* program, const std::vector<std::string>& arguments) {
  return InChild([&] {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program));
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Only the child's stderr is dropped; its stdout still reaches the terminal.
    freopen("/dev/null", "w", stderr);
    execv(program, argv.data());
    // Reached only when execv fails; 127 makes Best stop and Report print FAILED.
    return 127;
  });
}

// Keeps the run with the lowest CPU time; the first failing run is returned at once and later runs
// are skipped. With runs 1 this is just that run.
Measure Best(int runs, const std::function<Measure()>& one) {
  Measure best;
  for (int i = 0; i < runs; ++i) {
    const Measure m = one();
    if (m.status != 0) return m;
    if (i == 0 || m.cpu < best.cpu) best = m;
  }
  return best;
}

// MB/s uses inputMb, in units of 10^6 bytes, while peak memory is divided by 1024.
void Report(const char* label, const Measure& engine, const Measure& minimal, double frames, double inputMb) {
  std::printf("%s\n", label);
  // Both names are padded to the same width so the figures line up in columns.
  for (const auto& [name, m] : {std::pair{"  quorvane-transcode", engine}, std::pair{"  minimal loop      ", minimal}}) {
    if (m.status != 0) {
      std::printf("%s FAILED (status %d)\n", name, m.status);
      continue;
    }
    // Rates come from wall time: 1800 frames in 12 s give 150 frames/s.
    std::printf("%s wall %6.2f s  cpu %6.2f s  %7.1f frames/s  %7.1f MB/s  peak %6.1f MB\n", name, m.wall, m.cpu,
                frames / m.wall, inputMb / m.wall, static_cast<double>(m.peakKb) / 1024);
  }
  // Ratios are printed only when both sides succeeded. Minimal 10 s against engine 12.5 s wall
  // gives a throughput ratio of 0.8; a cpu or memory ratio above 1 means the engine used more.
  if (engine.status == 0 && minimal.status == 0)
    std::printf("  throughput ratio (minimal wall / engine wall) %.3f, cpu ratio (engine / minimal) %.3f, "
                "peak memory ratio %.3f\n\n",
                minimal.wall / engine.wall, engine.cpu / minimal.cpu,
                static_cast<double>(engine.peakKb) / static_cast<double>(minimal.peakKb));
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "--remux" && argc == 4) {
    bench::MinimalRemux(argv[2], argv[3]);
    return 0;
  }
  // Ten arguments: program, mode, input, output, encoder, width, height, video bit rate, audio bit
  // rate, sample rate, in the order the settings loop passes them; std::stoi throws on text that
  // is not a number.
  if (mode == "--transcode" && argc == 10) {
    bench::MinimalTranscode(argv[2], argv[3],
                            {argv[4], std::stoi(argv[5]), std::stoi(argv[6]), std::stoi(argv[7]), std::stoi(argv[8]),
                             std::stoi(argv[9])});
    return 0;
  }
  // The minimal loops re-run this same binary; /proc/self/exe makes this Linux only.
  const std::string self = fs::read_symlink("/proc/self/exe").string();
  fixtures::SetCacheDir(argc > 1 ? fs::path(argv[1]) : fs::temp_directory_path() / "quorvane-bench-clips");
  fixtures::ClipSpec spec = fixtures::H264AacMp4Spec();
  spec.name = "bench-720p30-60s";
  spec.width = 1280;
  spec.height = 720;
  spec.frameRate = {30, 1};
  spec.gop = 60;
  spec.videoBitRate = 4000000;
  spec.audio.bitRate = 128000;
  spec.seconds = 60.0;
  std::printf("making the 60 s 1280x720 30 fps H.264 + AAC clip (cached)...\n");
  const fs::path clip = fixtures::MakeClip(spec);
  // Frame count is fixed at 60 s x 30 fps = 1800, matching the spec above.
  const double frames = 60.0 * 30, megabytes = static_cast<double>(fs::file_size(clip)) / 1e6;
  // The process id in the folder name keeps concurrent runs from sharing outputs.
  const fs::path out = fs::temp_directory_path() / ("quorvane-bench-" + std::to_string(getpid()));
  fs::create_directories(out);
  std::printf("clip %s, %.1f MB\n\n", clip.c_str(), megabytes);

  const Measure copyEngine = Best(5, [&] {
    return Program(QUORVANE_TRANSCODE, {"-i", clip.string(), "-vcodec", "copy", "-acodec", "copy", (out / "copy-engine.mp4").string()});
  });
  const Measure copyMinimal =
      Best(5, [&] { return Program(self.c_str(), {"--remux", clip.string(), (out / "copy-minimal.mp4").string()}); });
  Report("stream copy (-vcodec copy -acodec copy)", copyEngine, copyMinimal, frames, megabytes);

  struct Settings {
    const char* label;
    std::vector<std::string> options;
    bench::EncodeSettings minimal;
  };
  const Settings settings[] = {
      {"iPod: -vcodec mpeg4 -s 320x240 -b 512000 -acodec libfaac -ab 64000 -ar 44100",
       {"-vcodec", "mpeg4", "-s", "320x240", "-b", "512000", "-acodec", "libfaac", "-ab", "64000", "-ar", "44100"},
       {"mpeg4", 320, 240, 512000, 64000, 44100}},
      {"Apple TV H.264: -vcodec libx264 -s 640x480 -b 2000000 -acodec libfaac -ab 64000 -ar 48000",
       {"-vcodec", "libx264", "-s", "640x480", "-b", "2000000", "-acodec", "libfaac", "-ab", "64000", "-ar", "48000"},
       {"libx264", 640, 480, 2000000, 64000, 48000}},
  };
  for (const Settings& s : settings) {
    std::vector<std::string> arguments = {"-i", clip.string()};
    arguments.insert(arguments.end(), s.options.begin(), s.options.end());
    arguments.push_back((out / "encode-engine.mp4").string());
    // Encodes run once each, not best of five; both settings write to the same file names,
    // overwriting the previous settings' outputs.
    const Measure engine = Best(1, [&] { return Program(QUORVANE_TRANSCODE, arguments); });
    const bench::EncodeSettings& m = s.minimal;
    const Measure minimal = Best(1, [&] {
      return Program(self.c_str(), {"--transcode", clip.string(), (out / "encode-minimal.mp4").string(),
                                    m.videoEncoder, std::to_string(m.width), std::to_string(m.height),
                                    std::to_string(m.videoBitRate), std::to_string(m.audioBitRate),
                                    std::to_string(m.sampleRate)});
    });
    Report(s.label, engine, minimal, frames, megabytes);
  }
  // Only the outputs are removed; the clip stays in the cache folder for the next run.
  fs::remove_all(out);
  return 0;
}
