// A batch of many short clips into "iPod": quorvane-cli at its default
// --jobs (one file per usable core) against the ffmpeg program under GNU
// parallel with one job per core, on the same files with the same encoder
// settings (those of bench/PeersBench.cpp's "ipod" work). Wall-clock time of
// the whole batch, the median of several rounds, the two sides taking turns
// to go first. The outputs of the last round are decoded to their end: both
// sides must make every file with the same video frames and duration.
//   quorvane-cli-parallel-bench [--files N] [--seconds S] [--rounds N] [--ffmpeg-threads N]
// --ffmpeg-threads 1 gives each ffmpeg process one codec thread, as
// quorvane-cli gives each of its tasks one core's share: on a machine busy
// with other work, where the cores go to runnable threads in turn, that
// makes the wall times comparable.
// Prints the figures; exits 1 when a run fails or the outputs differ, 0
// otherwise (a measurement, not a gate).
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Fixtures.h"
#include "QuietRun.h"

namespace {

namespace fs = std::filesystem;

// The same settings quorvane-cli gives the encoders for "iPod" (see
// bench/PeersBench.cpp), as the ffmpeg program's options.
const std::vector<std::string> kIpodSettings = {
    "-c:v", "mpeg4", "-b:v", "512k", "-maxrate", "1875k", "-bufsize", "500k", "-rc_init_occupancy", "375k",
    "-s", "320x240", "-aspect", "16:9", "-pix_fmt", "yuv420p", "-profile:v", "0", "-level:v", "4", "-bf", "0",
    "-g", "12", "-c:a", "aac", "-b:a", "64k", "-ar", "44100", "-ac", "2"};

int Cores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1L, sysconf(_SC_NPROCESSORS_ONLN));
}

// The machine's load over the last minute (runnable threads), -1 unknown.
double LoadAverage() {
  double load = -1;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// User and system time of the finished children so far.
double ChildCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct TTimed {
  bool ok = false;
  double wall = 0, cpu = 0;
};

TTimed Time(std::vector<std::string> command) {
  const double cpuBefore = ChildCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  TTimed timed;
  timed.ok = bench::RunQuietly(std::move(command)) == 0;
  timed.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  timed.cpu = ChildCpuSeconds() - cpuBefore;
  return timed;
}

// Empties Folder, so that a round writes every output afresh.
void Renew(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
}

// Video frames and whole seconds (tenths) of an output, for the comparison;
// frames -1 when it does not decode cleanly.
struct TOutputFacts {
  int64_t frames = -1;
  double seconds = 0;
};

TOutputFacts Facts(const fs::path& file) {
  const fixtures::MediaReport report = fixtures::Inspect(file);
  TOutputFacts facts;
  const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
  if (!report.opened || !report.error.empty() || !video || video->decodeErrors) return facts;
  facts.frames = video->frames;
  facts.seconds = std::round(report.durationUs / 1e5) / 10;
  return facts;
}

}  // namespace

int main(int argc, char** argv) {
  int files = 24, rounds = 5, ffmpegThreads = 0;
  double seconds = 5.0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    if (name == "--files") files = std::max(1, std::atoi(argv[i + 1]));
    else if (name == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (name == "--seconds") seconds = std::max(1.0, std::atof(argv[i + 1]));
    else if (name == "--ffmpeg-threads") ffmpegThreads = std::max(0, std::atoi(argv[i + 1]));
    else {
      std::fprintf(stderr, "usage: %s [--files N] [--seconds S] [--rounds N] [--ffmpeg-threads N]\n", argv[0]);
      return 2;
    }
  }
  if (bench::RunQuietly({"/bin/sh", "-c", "command -v parallel && command -v ffmpeg"}) != 0) {
    std::fprintf(stderr, "needs GNU parallel and the ffmpeg program (scripts/deps.sh installs them)\n");
    return 1;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const fs::path work = fs::temp_directory_path() / ("quorvane-parallel-bench-" + std::to_string(getpid()));
  const fs::path sources = work / "sources", ours = work / "quorvane", theirs = work / "ffmpeg";
  fs::create_directories(sources);
  // The clips are kept between runs, beside the other benchmarks' sources.
  fixtures::SetCacheDir(QUORVANE_BENCH_SOURCES);

  // Camera-like 720p30 H.264 + AAC 48 kHz clips; four different ones, each
  // under several names.
  std::vector<std::string> inputs;
  for (int i = 0; i < files; ++i) {
    fixtures::ClipSpec clip;
    clip.name = "parallel-720p30-" + std::to_string(i % 4);
    clip.videoCodec = "libx264";
    clip.width = 1280;
    clip.height = 720;
    clip.frameRate = {30, 1};
    clip.gop = 60;
    clip.videoBitRate = 4'000'000;
    clip.footage = true;
    clip.audio = {"aac", 48000, 2, "stereo", 128000, 330.0 + 110 * (i % 4)};
    clip.audio.noise = 0.05;
    clip.seconds = seconds;
    const fs::path input = sources / ("clip-" + std::to_string(i) + ".mp4");
    fs::copy_file(fixtures::MakeClip(clip), input, fs::copy_options::overwrite_existing);
    inputs.push_back(input.string());
  }

  const int cores = Cores();
  std::vector<std::string> quorvane = {QUORVANE_CLI, "-q", "-y", "-f", "iPod", "-o", ours.string()};
  quorvane.insert(quorvane.end(), inputs.begin(), inputs.end());
  // One ffmpeg process per file, one job per core; {/.} is the file's name
  // without its folder and extension.
  std::vector<std::string> ffmpeg = {"/usr/bin/env", "parallel", "--will-cite", "-j", std::to_string(cores), "ffmpeg", "-nostdin",
                                     "-hide_banner", "-loglevel", "error", "-y"};
  // Before the input for its decoder, after it for the encoders.
  const std::vector<std::string> threads = {"-threads", std::to_string(ffmpegThreads)};
  if (ffmpegThreads > 0) ffmpeg.insert(ffmpeg.end(), threads.begin(), threads.end());
  ffmpeg.insert(ffmpeg.end(), {"-i", "{}"});
  if (ffmpegThreads > 0) ffmpeg.insert(ffmpeg.end(), threads.begin(), threads.end());
  ffmpeg.insert(ffmpeg.end(), kIpodSettings.begin(), kIpodSettings.end());
  ffmpeg.push_back((theirs / "{/.}.mp4").string());
  ffmpeg.push_back(":::");
  ffmpeg.insert(ffmpeg.end(), inputs.begin(), inputs.end());

  std::printf("%d clips of %.0f s, 1280x720 30 fps H.264 + AAC 48 kHz, to \"iPod\"; %d cores\n", files, seconds,
              cores);
  std::printf("quorvane-cli: default --jobs (reads each output back); ffmpeg: GNU parallel -j %d%s\n", cores,
              ffmpegThreads > 0 ? (", -threads " + std::to_string(ffmpegThreads)).c_str() : "");
  // On a machine busy with other work the cores go to runnable threads in
  // turn, so wall time then favours the side with more threads (ffmpeg's
  // codecs take every core in each process; quorvane-cli gives each task
  // its share): compare the CPU times too, or run on an idle machine.
  if (const double load = LoadAverage(); load > 0.5 * cores)
    std::printf("note: load average %.1f on %d cores; the wall times are not a fair comparison\n", load, cores);
  std::vector<double> oursWall, theirsWall, oursCpu, theirsCpu;
  for (int round = 0; round < rounds; ++round) {
    TTimed q, f;
    for (int turn = 0; turn < 2; ++turn) {
      const bool quorvaneTurn = (turn == 0) == (round % 2 == 0);
      Renew(quorvaneTurn ? ours : theirs);
      (quorvaneTurn ? q : f) = Time(quorvaneTurn ? quorvane : ffmpeg);
    }
    if (!q.ok || !f.ok) {
      std::fprintf(stderr, "round %d: %s failed\n", round + 1, q.ok ? "ffmpeg under parallel" : "quorvane-cli");
      fs::remove_all(work);
      return 1;
    }
    oursWall.push_back(q.wall);
    theirsWall.push_back(f.wall);
    oursCpu.push_back(q.cpu);
    theirsCpu.push_back(f.cpu);
    std::printf("round %d  quorvane-cli %.2f s wall %.2f s cpu   ffmpeg+parallel %.2f s wall %.2f s cpu\n", round + 1,
                q.wall, q.cpu, f.wall, f.cpu);
  }

  // The last round's outputs: the same pictures and length on both sides.
  bool same = true;
  for (const std::string& input : inputs) {
    const std::string name = fs::path(input).stem().string() + ".mp4";
    const TOutputFacts a = Facts(ours / name), b = Facts(theirs / name);
    if (a.frames < 0 || a.frames != b.frames || std::abs(a.seconds - b.seconds) > 0.15) {
      std::fprintf(stderr, "%s: quorvane-cli %lld frames %.1f s, ffmpeg %lld frames %.1f s\n", name.c_str(),
                   static_cast<long long>(a.frames), a.seconds, static_cast<long long>(b.frames), b.seconds);
      same = false;
    }
  }
  const double q = Median(oursWall), f = Median(theirsWall);
  // "Faster": the share of ffmpeg's time that quorvane-cli saves.
  std::printf("median of %d: quorvane-cli %.2f s, ffmpeg+parallel %.2f s: %.0f %% less time (%.2fx)%s\n", rounds, q, f,
              (f - q) / f * 100, f / q, same ? "" : " (outputs differ, see above)");
  std::printf("median cpu: quorvane-cli %.2f s, ffmpeg+parallel %.2f s (%.2fx)\n", Median(oursCpu),
              Median(theirsCpu), Median(theirsCpu) / Median(oursCpu));
  fs::remove_all(work);
  return same ? 0 : 1;
}
