// quorvane-cli against its peers, the ffmpeg command-line program and
// HandBrakeCLI, on the same sources with the same encoder settings. Each
// conversion is a whole process, timed from outside (wall clock, user + system
// CPU and peak resident memory from wait4), one warm-up and then the median of
// several runs. The outputs are decoded with the fixture library and a ratio
// is printed only when both sides made the same number of video frames and the
// same duration. A measurement, not a gate: exits 0 whatever the figures,
// 2 on a usage error.
//   quorvane-peers-bench [--quick] [--runs N] [--work appletv|ipod|iphone|mp3]
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Fixtures.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Settings {
  bool quick = false;  // one run, no warm-up, short sources
  int runs = 3;
  std::string work;    // empty: every work
};

// One side of a comparison: a command line, or why the tool cannot do the work.
struct Side {
  std::string tool;
  std::vector<std::string> command;  // empty: n/a
  std::string notApplicable;
  fs::path output;
};

struct Work {
  std::string key;       // for --work
  std::string title;
  std::string settings;  // what every side is asked for
  fixtures::ClipSpec source;
  std::vector<Side> sides;  // quorvane-cli first
};

struct Figures {
  double wall = 0, cpu = 0, peakMb = 0;
};

// What the decoded output holds.
struct Content {
  std::string error;
  int64_t videoFrames = 0;
  int width = 0, height = 0;
  AVRational sampleAspect{0, 1};
  double videoSeconds = 0;   // frames / frame rate
  double videoFrameSeconds = 0;  // one picture
  double audioSeconds = 0;   // decoded samples / sample rate
  double audioFrameSeconds = 0;  // one coded audio frame
  bool hasVideo = false, hasAudio = false;
};

struct Result {
  std::string failure;  // empty when every run succeeded
  Figures median;
  Content content;
};

std::string Quoted(const std::vector<std::string>& command) {
  std::string line;
  for (const std::string& word : command) {
    if (!line.empty()) line += ' ';
    const bool plain = !word.empty() && word.find_first_of(" \"'()*&;|<>$") == std::string::npos;
    line += plain ? word : "\"" + word + "\"";
  }
  return line;
}

double Seconds(const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; }

// The program's path: as given when it has a slash, else found on PATH.
std::optional<fs::path> FindProgram(const std::string& name) {
  if (name.find('/') != std::string::npos)
    return access(name.c_str(), X_OK) == 0 ? std::optional<fs::path>(name) : std::nullopt;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= folders.size();) {
    const size_t end = std::min(folders.find(':', start), folders.size());
    const fs::path candidate = fs::path(folders.substr(start, end - start)) / name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Runs the command, its output going to `log`, and measures it as a whole
// process: wall clock here, CPU from wait4, and the peak resident memory from
// GNU time (a child of this process would report this process's own peak when
// it is larger: Linux keeps the high-water mark across the exec).
std::optional<Figures> Measure(const std::vector<std::string>& command, const fs::path& log, std::string& failure) {
  const std::optional<fs::path> program = FindProgram(command[0]);
  const std::optional<fs::path> time = FindProgram("/usr/bin/time");
  if (!program || !time) {
    failure = (program ? "/usr/bin/time" : command[0]) + " is not installed (bench/peers installs it)";
    return std::nullopt;
  }
  const fs::path peakFile = log.string() + ".peak";
  std::vector<std::string> words = {time->string(), "-f", "%M", "-o", peakFile.string(), program->string()};
  words.insert(words.end(), command.begin() + 1, command.end());
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    failure = "cannot start " + command[0] + ": " + std::strerror(spawned);
    return std::nullopt;
  }
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) {
    failure = "lost " + command[0];
    return std::nullopt;
  }
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    failure = command[0] + " failed (exit status " +
              (WIFEXITED(status) ? std::to_string(WEXITSTATUS(status)) : "signal") + "); see " + log.string();
    return std::nullopt;
  }
  double peakKb = 0;
  if (FILE* peak = std::fopen(peakFile.c_str(), "r")) {
    if (std::fscanf(peak, "%lf", &peakKb) != 1) peakKb = 0;
    std::fclose(peak);
  }
  return Figures{wall, Seconds(usage.ru_utime) + Seconds(usage.ru_stime), peakKb / 1024.0};
}

Content Decode(const fs::path& file) {
  Content content;
  const fixtures::MediaReport report = fixtures::Inspect(file);
  if (!report.opened) {
    content.error = "does not open: " + report.error;
    return content;
  }
  if (const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO)) {
    content.hasVideo = true;
    content.videoFrames = video->frames;
    content.width = video->width;
    content.height = video->height;
    content.sampleAspect = video->sampleAspect;
    if (video->frameRate.num > 0) {
      content.videoFrameSeconds = 1 / av_q2d(video->frameRate);
      content.videoSeconds = video->frames * content.videoFrameSeconds;
    }
    if (video->decodeErrors) content.error = std::to_string(video->decodeErrors) + " video decode errors";
  }
  if (const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO)) {
    content.hasAudio = true;
    if (audio->sampleRate > 0) {
      content.audioSeconds = static_cast<double>(audio->decodedSamples) / audio->sampleRate;
      content.audioFrameSeconds = (audio->codecName == "mp3" ? 1152.0 : 1024.0) / audio->sampleRate;
    }
    if (audio->decodeErrors) content.error = std::to_string(audio->decodeErrors) + " audio decode errors";
  }
  return content;
}

// Why the two outputs are not the same work done; empty when they are.
std::string Mismatch(const Content& ours, const Content& theirs) {
  char text[200] = {};
  if (ours.hasVideo != theirs.hasVideo || ours.hasAudio != theirs.hasAudio) return "different streams";
  if (ours.hasVideo && std::llabs(ours.videoFrames - theirs.videoFrames) > 1) {
    std::snprintf(text, sizeof text, "video frames %lld against %lld", static_cast<long long>(ours.videoFrames),
                  static_cast<long long>(theirs.videoFrames));
    return text;
  }
  const double picture = std::max(ours.videoFrameSeconds, theirs.videoFrameSeconds);
  if (ours.hasVideo && std::fabs(ours.videoSeconds - theirs.videoSeconds) > picture + 1e-9) {
    std::snprintf(text, sizeof text, "video %.3f s against %.3f s (more than one picture)", ours.videoSeconds,
                  theirs.videoSeconds);
    return text;
  }
  const double audioFrame = std::max(ours.audioFrameSeconds, theirs.audioFrameSeconds);
  if (ours.hasAudio && std::fabs(ours.audioSeconds - theirs.audioSeconds) > audioFrame + 1e-9) {
    std::snprintf(text, sizeof text, "audio %.3f s against %.3f s (more than one audio frame, %.3f s)",
                  ours.audioSeconds, theirs.audioSeconds, audioFrame);
    return text;
  }
  return {};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The filters HandBrakeCLI may take from its default preset, all off: the
// other sides filter nothing.
const std::vector<std::string> kHandBrakeNoFilters = {
    "--no-comb-detect", "--no-decomb", "--no-deinterlace", "--no-bwdif",  "--no-detelecine",
    "--no-hqdn",        "--no-nlmeans", "--no-chroma-smooth", "--no-unsharp", "--no-lapsharp",
    "--no-deblock",     "--no-grayscale", "--no-markers", "--no-optimize"};

// The whole 16:9 picture (no cropping) stored in a 4:3 frame size with 4:3
// pixels, as the other sides store it.
std::vector<std::string> HandBrake(const fs::path& source, const fs::path& output,
                                   const std::vector<std::string>& options) {
  std::vector<std::string> command = {"HandBrakeCLI", "-i", source.string(), "-o", output.string(),
                                      "--format", "av_mp4", "--min-duration", "0", "--crop", "0:0:0:0",
                                      "--custom-anamorphic", "--pixel-aspect", "4:3"};
  command.insert(command.end(), kHandBrakeNoFilters.begin(), kHandBrakeNoFilters.end());
  command.insert(command.end(), options.begin(), options.end());
  return command;
}

std::vector<std::string> Ffmpeg(const fs::path& source, const fs::path& output,
                                const std::vector<std::string>& codecs) {
  std::vector<std::string> command = {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y",
                                      "-i", source.string()};
  command.insert(command.end(), codecs.begin(), codecs.end());
  command.push_back(output.string());
  return command;
}

Side Quorvane(const std::string& format, const fs::path& source, const fs::path& output) {
  return {"quorvane-cli", {QUORVANE_CLI, "-q", "-y", "-f", format, "-o", output.string(), source.string()}, {}, output};
}

// The works, with the settings quorvane-cli gives the encoders for each
// entry (the entry's lists at their defaults, then the player's limits of
// profiles/DeviceLimits.cpp: rate cap 75 % and buffer 20 % of the player's
// figure, initial buffer fill 3/4) written as each peer's options.
std::vector<Work> Works(const Settings& settings, const fs::path& out) {
  const double videoSeconds = settings.quick ? 10 : 60;
  const double audioSeconds = settings.quick ? 60 : 600;
  fixtures::ClipSpec footage;
  footage.name = "peers-720p30";
  footage.videoCodec = "libx264";
  footage.width = 1280;
  footage.height = 720;
  footage.frameRate = {30, 1};
  footage.gop = 60;
  footage.videoBitRate = 4'000'000;
  footage.footage = true;
  footage.audio = {"aac", 48000, 2, "stereo", 128000, 440.0};
  footage.audio.noise = 0.05;
  footage.seconds = videoSeconds;
  // Today's Apple rows take full HD: the same footage at 1920x1080.
  fixtures::ClipSpec footage1080 = footage;
  footage1080.name = "peers-1080p30";
  footage1080.width = 1920;
  footage1080.height = 1080;
  footage1080.videoBitRate = 8'000'000;
  footage1080.seconds = settings.quick ? 5 : 20;
  fixtures::ClipSpec wav;
  wav.name = "peers-wav";
  wav.extension = "wav";
  wav.noVideo = true;
  wav.audio = {"pcm_s16le", 48000, 2, "stereo", 0, 440.0};
  wav.audio.noise = 0.05;
  wav.seconds = audioSeconds;

  // Per work: quorvane-cli's entry, then the same settings as ffmpeg's and
  // HandBrakeCLI's options (none: the reason HandBrake cannot do it).
  struct Plan {
    const char* key;
    const char* entry;
    const char* extension;
    const char* settings;
    const fixtures::ClipSpec& source;
    std::vector<std::string> ffmpeg;
    std::vector<std::string> handBrake;
    const char* handBrakeMissing;
  };
  const Plan plans[] = {
      {"appletv", "Apple TV H264 (640 x 480)", "mp4",
       "libx264 2000k (cap 3750k, buffer 1000k) 640x480 29.97 fps yuv420p Main 3.1, no B-pyramid, no weighted P; "
       "AAC 64k 48 kHz stereo",
       footage,
       {"-c:v", "libx264", "-b:v", "2000k", "-maxrate", "3750k", "-bufsize", "1000k", "-rc_init_occupancy", "750k",
        "-s", "640x480", "-aspect", "16:9", "-r", "30000/1001", "-pix_fmt", "yuv420p", "-profile:v", "main",
        "-level:v", "3.1", "-b-pyramid", "none", "-weightp", "none", "-c:a", "aac", "-b:a", "64k", "-ar", "48000",
        "-ac", "2"},
       {"-w", "640", "-l", "480", "-e", "x264", "--encoder-preset", "medium", "--encoder-profile", "main",
        "--encoder-level", "3.1", "-b", "2000", "-r", "29.97", "--cfr", "-x",
        "vbv-maxrate=3750:vbv-bufsize=1000:vbv-init=0.75:b-pyramid=none:weightp=0:keyint=250:min-keyint=25", "-E",
        "av_aac", "-B", "64", "-R", "48", "-6", "stereo"},
       nullptr},
      {"ipod", "iPod", "mp4",
       "MPEG-4 Part 2 512k (cap 1875k, buffer 500k) 320x240 30 fps (the source's) yuv420p Simple Profile level 4, "
       "no B-frames, GOP 12; AAC 64k 44.1 kHz stereo",
       footage,
       {"-c:v", "mpeg4", "-b:v", "512k", "-maxrate", "1875k", "-bufsize", "500k", "-rc_init_occupancy", "375k", "-s",
        "320x240", "-aspect", "16:9", "-pix_fmt", "yuv420p", "-profile:v", "0", "-level:v", "4", "-bf", "0", "-g",
        "12", "-c:a", "aac", "-b:a", "64k", "-ar", "44100", "-ac", "2"},
       {"-w", "320", "-l", "240", "-e", "mpeg4", "-b", "512", "-r", "30", "--cfr", "-x",
        "maxrate=1875000:bufsize=500000:rc_init_occupancy=375000:bf=0:g=12", "-E", "av_aac", "-B", "64", "-R",
        "44.1", "-6", "stereo"},
       nullptr},
      // HandBrake's "Apple 1080p30 Surround" preset with the same x264 settings
      // (its own RF 22 quality replaced by the entry's bit rate and caps).
      {"iphone", "iphone-1080p", "mp4",
       "libx264 medium 6000k (cap 18750k, buffer 5000k) 1920x1080 30 fps yuv420p High 4.0; AAC 160k 48 kHz "
       "stereo; index at the front",
       footage1080,
       {"-c:v", "libx264", "-b:v", "6000k", "-maxrate", "18750k", "-bufsize", "5000k", "-rc_init_occupancy",
        "3750k", "-pix_fmt", "yuv420p", "-profile:v", "high", "-level:v", "4.0", "-c:a", "aac", "-b:a", "160k",
        "-ar", "48000", "-ac", "2", "-movflags", "+faststart"},
       {"-Z", "Apple 1080p30 Surround", "-w", "1920", "-l", "1080", "-e", "x264", "--encoder-preset", "medium",
        "--encoder-profile", "high", "--encoder-level", "4.0", "-b", "6000", "-r", "30", "--cfr", "-x",
        "vbv-maxrate=18750:vbv-bufsize=5000:vbv-init=0.75", "-E", "av_aac", "-B", "160", "-R", "48", "-6",
        "stereo", "--optimize"},
       nullptr},
      {"mp3", "MP3 - Mpeg Layer3 Audio", "mp3", "LAME MP3 192k 48 kHz stereo", wav,
       {"-c:a", "libmp3lame", "-b:a", "192k", "-ar", "48000", "-ac", "2"},
       {},
       "n/a: HandBrake writes no audio-only file (MP4, MKV, WebM only)"},
  };

  std::vector<Work> works;
  for (const Plan& plan : plans) {
    if (!settings.work.empty() && settings.work != plan.key) continue;
    Work work{plan.key, std::string("\"") + plan.entry + "\"", plan.settings, plan.source, {}};
    const fs::path source = fixtures::MakeClip(work.source);
    auto output = [&](const char* tool) { return out / (std::string(plan.key) + "-" + tool + "." + plan.extension); };
    work.sides.push_back(Quorvane(plan.entry, source, output("quorvane")));
    work.sides.push_back({"ffmpeg", Ffmpeg(source, output("ffmpeg"), plan.ffmpeg), {}, output("ffmpeg")});
    if (plan.handBrakeMissing)
      work.sides.push_back({"HandBrakeCLI", {}, plan.handBrakeMissing, {}});
    else
      work.sides.push_back(
          {"HandBrakeCLI", HandBrake(source, output("handbrake"), plan.handBrake), {}, output("handbrake")});
    works.push_back(std::move(work));
  }
  return works;
}

std::string SourceText(const fixtures::ClipSpec& s) {
  char text[200];
  if (s.noVideo)
    std::snprintf(text, sizeof text, "%.0f s %d Hz %d-channel 16-bit WAV, tone + noise", s.seconds,
                  s.audio.sampleRate, s.audio.channels);
  else
    std::snprintf(text, sizeof text, "%.0f s %dx%d %d fps H.264 + AAC %d Hz stereo, panning textured scene + grain",
                  s.seconds, s.width, s.height, s.frameRate.num / s.frameRate.den, s.audio.sampleRate);
  return text;
}

// Prints the work's table; false when a side failed (its log is kept).
bool RunWork(const Work& work, const Settings& settings, const fs::path& out) {
  std::printf("\n== %s\nsource: %s\nsettings: %s\n", work.title.c_str(), SourceText(work.source).c_str(),
              work.settings.c_str());
  std::vector<Result> results(work.sides.size());
  std::vector<std::vector<Figures>> runs(work.sides.size());
  const int warmUps = settings.quick ? 0 : 1;
  // Round by round, every side in turn, so a change in the machine's load
  // falls on all of them.
  for (int round = 0; round < warmUps + settings.runs; ++round)
    for (size_t i = 0; i < work.sides.size(); ++i) {
      const Side& side = work.sides[i];
      if (side.command.empty() || !results[i].failure.empty()) continue;
      std::string failure;
      const fs::path log = out / (work.key + "-" + side.tool + ".log");
      const std::optional<Figures> figures = Measure(side.command, log, failure);
      if (!figures)
        results[i].failure = failure;
      else if (round >= warmUps)
        runs[i].push_back(*figures);
    }
  for (size_t i = 0; i < work.sides.size(); ++i) {
    if (!results[i].failure.empty() || runs[i].empty()) continue;
    auto median = [&runs, i](double Figures::*field) {
      std::vector<double> values;
      for (const Figures& f : runs[i]) values.push_back(f.*field);
      return Median(values);
    };
    results[i].median = {median(&Figures::wall), median(&Figures::cpu), median(&Figures::peakMb)};
    results[i].content = Decode(work.sides[i].output);
  }

  std::printf("%-13s %8s %8s %8s %7s %8s %8s %-12s %s\n", "tool", "wall s", "CPU s", "peak MB", "frames", "video s",
              "audio s", "picture sar", "quorvane / tool: wall, CPU, peak memory");
  const Result& ours = results[0];
  const bool oursGood = ours.failure.empty() && ours.content.error.empty();
  for (size_t i = 0; i < work.sides.size(); ++i) {
    const Side& side = work.sides[i];
    const Result& r = results[i];
    if (side.command.empty()) {
      std::printf("%-13s %s\n", side.tool.c_str(), side.notApplicable.c_str());
      continue;
    }
    if (!r.failure.empty()) {
      std::printf("%-13s failed: %s\n", side.tool.c_str(), r.failure.c_str());
      continue;
    }
    const Content& c = r.content;
    auto seconds = [](bool has, double value) {
      char text[32] = "-";
      if (has) std::snprintf(text, sizeof text, "%.3f", value);
      return std::string(text);
    };
    std::string picture = c.hasVideo ? std::to_string(c.width) + "x" + std::to_string(c.height) : "-";
    if (c.sampleAspect.num > 0)
      picture += " " + std::to_string(c.sampleAspect.num) + ":" + std::to_string(c.sampleAspect.den);
    std::printf("%-13s %8.2f %8.2f %8.1f %7lld %8s %8s %-12s ", side.tool.c_str(), r.median.wall, r.median.cpu,
                r.median.peakMb, static_cast<long long>(c.videoFrames), seconds(c.hasVideo, c.videoSeconds).c_str(),
                seconds(c.hasAudio, c.audioSeconds).c_str(), picture.c_str());
    if (!c.error.empty())
      std::printf("output: %s", c.error.c_str());
    else if (i > 0 && oursGood) {
      const std::string mismatch = Mismatch(ours.content, c);
      if (!mismatch.empty())
        std::printf("no ratio, outputs differ: %s", mismatch.c_str());
      else
        std::printf("%.2fx, %.2fx, %.2fx", ours.median.wall / r.median.wall, ours.median.cpu / r.median.cpu,
                    ours.median.peakMb / r.median.peakMb);
    }
    std::printf("\n");
  }

  // The targets: wall <= 0.9x ffmpeg and < HandBrake, CPU <= 1.05x ffmpeg,
  // peak memory <= ffmpeg; judged only where the outputs agree.
  auto comparable = [&](size_t i) {
    return oursGood && !work.sides[i].command.empty() && results[i].failure.empty() &&
           results[i].content.error.empty() && Mismatch(ours.content, results[i].content).empty();
  };
  auto verdict = [](bool holds) { return holds ? "yes" : "NO"; };
  std::printf("targets:");
  for (size_t i = 1; i < work.sides.size(); ++i) {
    const Figures& peer = results[i].median;
    if (work.sides[i].tool == "ffmpeg") {
      if (!comparable(i)) {
        std::printf(" against ffmpeg: not judged;");
        continue;
      }
      std::printf(" wall <= 0.9x ffmpeg: %s; CPU <= 1.05x ffmpeg: %s; peak memory <= ffmpeg: %s;",
                  verdict(ours.median.wall <= 0.9 * peer.wall), verdict(ours.median.cpu <= 1.05 * peer.cpu),
                  verdict(ours.median.peakMb <= peer.peakMb));
    } else if (work.sides[i].tool == "HandBrakeCLI") {
      if (!comparable(i))
        std::printf(" against HandBrake: %s;", work.sides[i].command.empty() ? "n/a" : "not judged");
      else
        std::printf(" wall < HandBrake: %s;", verdict(ours.median.wall < peer.wall));
    }
  }
  std::printf("\ncommands:\n");
  for (const Side& side : work.sides)
    if (!side.command.empty()) std::printf("  %s\n", Quoted(side.command).c_str());
  return std::all_of(results.begin(), results.end(), [](const Result& r) { return r.failure.empty(); });
}

bool ParseSettings(int argc, char** argv, Settings& settings) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--quick") {
      settings.quick = true;
      settings.runs = 1;
    } else if (arg == "--runs" && i + 1 < argc) {
      settings.runs = std::atoi(argv[++i]);
      if (settings.runs < 1) return false;
    } else if (arg == "--work" && i + 1 < argc) {
      settings.work = argv[++i];
      if (settings.work != "appletv" && settings.work != "ipod" && settings.work != "iphone" && settings.work != "mp3")
        return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Settings settings;
  if (!ParseSettings(argc, argv, settings)) {
    std::fprintf(stderr, "usage: %s [--quick] [--runs N] [--work appletv|ipod|iphone|mp3]\n", argv[0]);
    return 2;
  }
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  fixtures::SetCacheDir(QUORVANE_BENCH_SOURCES);
  const fs::path out = fs::temp_directory_path() / ("quorvane-peers-bench-" + std::to_string(getpid()));
  fs::create_directories(out);
  std::printf("quorvane-cli against ffmpeg and HandBrakeCLI: whole processes, %s; sources cached in %s\n",
              settings.quick ? "one run (--quick)" : ("one warm-up, median of " + std::to_string(settings.runs) +
                                                      " runs").c_str(),
              QUORVANE_BENCH_SOURCES);
  bool clean = true;
  for (const Work& work : Works(settings, out)) clean &= RunWork(work, settings, out);
  if (clean)
    fs::remove_all(out);
  else
    std::printf("\noutputs and logs kept in %s\n", out.c_str());
  return 0;
}
