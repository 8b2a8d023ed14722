// What the Apple players' limits cost in conversion time: the same clips
// through the same entries, once with the entry's reading alone (as the
// encoder defaults left it) and once as the task builder now builds it, with
// the player's limits. CPU seconds and wall-clock seconds, best of two
// rounds each. Exits 1 when a conversion fails.
#include <unistd.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Fixtures.h"
#include "profiles/OutputFormats.h"
#include "profiles/TaskBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace profiles;

struct Timing {
  double cpu = 1e9;
  double wall = 1e9;
};

double ProcessCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One conversion of input by the selected entry, run on this thread.
bool Convert(const fs::path& input, const fs::path& folder, TMemoryControls& controls, bool withLimits,
             Timing& best) {
  component::TMediaConverter converter;
  if (!converter.LoadLibraries("", true)) return false;
  component::TOutputOptions options;
  int index = -1;
  const std::string output = (folder / "out.mp4").string();
  if (withLimits) {
    const TTaskSettings settings{folder.string(), true, 255};
    const TBuiltTask built = BuildConversionTask(converter, controls, {input.string(), ""}, settings, options);
    if (built.Result != TBuildResult::Added) return false;
    index = built.TaskIndex;
  } else {
    // The builder's steps without the frame-rate setting and the limits.
    component::TInputOptions inputOptions;
    component::ResetInputOptions(inputOptions);
    index = converter.AddInputTask(input.string(), &inputOptions);
    component::ResetOutputOptions(options);
    ReadOutputProfile(controls, options);
    if (index < 0 || !converter.SetTaskOutput(index, output, &options)) return false;
  }
  const double cpu = ProcessCpuSeconds();
  const auto start = std::chrono::steady_clock::now();
  component::TFFmpeg& task = converter.Task(index);
  task.Start(false);
  best.cpu = std::min(best.cpu, ProcessCpuSeconds() - cpu);
  best.wall = std::min(best.wall, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return !task.Failed;
}

fixtures::ClipSpec BenchClip(const char* name, AVRational frameRate) {
  fixtures::ClipSpec spec;
  spec.name = name;
  spec.videoCodec = "libx264";
  spec.width = 640;
  spec.height = 360;
  spec.frameRate = frameRate;
  spec.seconds = 10.0;
  spec.audio.sampleRate = 48000;
  spec.audio.channels = 6;
  spec.audio.layout = "5.1";
  return spec;
}

}  // namespace

int main() {
  // A phone's clip (60 fps), where "Auto" and the players' caps also halve
  // the frames, and a 30 fps clip, where only the encoder settings differ.
  const fs::path phone = fixtures::MakeClip(BenchClip("device-bench-60", {60, 1}));
  const fs::path film = fixtures::MakeClip(BenchClip("device-bench-30", {30, 1}));
  const fs::path folder = fs::temp_directory_path() / ("quorvane-device-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);

  struct Run {
    const fs::path* input;
    const char* caption;
    const char* videoCodec;
  };
  const Run runs[] = {{&phone, "Apple TV H264 (1280 x 720) (*.mp4)", "H264"},
                      {&phone, "iPod Extra (640 x 480) (*.mp4)", "H264"},
                      {&phone, "iPhone (*.mp4)", "MPEG4"},
                      {&film, "Apple TV H264 (640 x 480) (*.mp4)", "H264"},
                      {&film, "iPod Extra (640 x 480) (*.mp4)", "H264"}};
  std::printf("%-6s %-38s %-6s %20s %20s\n", "source", "entry", "codec", "before cpu / wall s",
              "after cpu / wall s");
  bool ok = true;
  for (const Run& run : runs) {
    Timing before, after;
    for (int round = 0; round < 2; ++round) {
      for (bool withLimits : {false, true}) {
        TMemoryControls controls;
        ComboOutputFormatChange(controls);
        controls.OutputFormat.SetItemIndex(controls.OutputFormat.IndexOf(run.caption));
        ComboOutputFormatChange(controls);
        controls.VideoCodec.SetItemIndex(controls.VideoCodec.IndexOf(run.videoCodec));
        ok &= Convert(*run.input, folder, controls, withLimits, withLimits ? after : before);
      }
    }
    std::printf("%-6s %-38s %-6s %9.2f / %8.2f %9.2f / %8.2f\n", run.input == &phone ? "60 fps" : "30 fps",
                run.caption, run.videoCodec, before.cpu, before.wall, after.cpu, after.wall);
  }
  fs::remove_all(folder);
  if (!ok) std::fprintf(stderr, "a conversion failed\n");
  return ok ? 0 : 1;
}
