// What reading each output back costs, as a share of its conversion's wall
// time: the same clip through Apple entries, converted with the read-back
// off, then the read-back alone on that output (as the component runs it,
// with the task's decoder threads), best of two rounds each. Exits 1 when a
// conversion fails or its output does not pass.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "Fixtures.h"
#include "engine/verify/Verifier.h"
#include "profiles/OutputFormats.h"
#include "profiles/TaskBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace profiles;
using TClock = std::chrono::steady_clock;

double Since(TClock::time_point start) { return std::chrono::duration<double>(TClock::now() - start).count(); }

struct Result {
  double convertWall = 1e9;
  double verifyWall = 1e9;
  int checks = 0;
  std::string failure;
};

// One conversion by the selected entry on this thread, read-back off, then
// the read-back of what it wrote.
bool ConvertAndVerify(const fs::path& input, const fs::path& folder, TMemoryControls& controls, Result& best) {
  component::TMediaConverter converter;
  if (!converter.LoadLibraries("", true)) return false;
  converter.VerifyOutputs = false;
  component::TOutputOptions options;
  const TTaskSettings settings{folder.string(), true, 255};
  const TBuiltTask built = BuildConversionTask(converter, controls, {input.string(), ""}, settings, options);
  if (built.Result != TBuildResult::Added) return false;
  component::TFFmpeg& task = converter.Task(built.TaskIndex);
  task.CoreShare = 0;  // the machine's cores, as a single task gets them
  auto start = TClock::now();
  task.Start(false);
  best.convertWall = std::min(best.convertWall, Since(start));
  if (task.Failed || task.WrittenFiles.size() != 1) return false;
  start = TClock::now();
  const engine::TVerifyResult verified = engine::VerifyWrittenFile(task.WrittenFiles[0], task.Verify.Device, 0);
  best.verifyWall = std::min(best.verifyWall, Since(start));
  best.checks = verified.Checks;
  best.failure = verified.Failure;
  return verified.Passed;
}

}  // namespace

int main() {
  // Camera-like pictures (detail, motion, grain): 10 s of 640x360 at 30 fps
  // with 48 kHz stereo AAC, as a phone's clip.
  fixtures::ClipSpec spec;
  spec.name = "verify-bench";
  spec.videoCodec = "libx264";
  spec.width = 640;
  spec.height = 360;
  spec.frameRate = {30, 1};
  spec.footage = true;
  spec.seconds = 10.0;
  spec.audio.sampleRate = 48000;
  const fs::path clip = fixtures::MakeClip(spec);
  const fs::path folder = fs::temp_directory_path() / ("quorvane-verify-bench-" + std::to_string(getpid()));
  fs::create_directories(folder);

  struct Run {
    const char* caption;
    const char* videoCodec;
  };
  const Run runs[] = {{"iPod (*.mp4)", "MPEG4"},
                      {"iPod (*.mp4)", "H264"},
                      {"iPod Extra (640 x 480) (*.mp4)", "H264"},
                      {"Apple TV H264 (1280 x 720) (*.mp4)", "H264"}};
  std::printf("%-36s %-6s %12s %12s %7s %7s\n", "entry", "codec", "convert s", "read-back s", "share", "checks");
  bool ok = true;
  for (const Run& run : runs) {
    Result best;
    for (int round = 0; round < 2; ++round) {
      TMemoryControls controls;
      ComboOutputFormatChange(controls);
      controls.OutputFormat.SetItemIndex(controls.OutputFormat.IndexOf(run.caption));
      ComboOutputFormatChange(controls);
      controls.VideoCodec.SetItemIndex(controls.VideoCodec.IndexOf(run.videoCodec));
      ok &= ConvertAndVerify(clip, folder, controls, best);
    }
    std::printf("%-36s %-6s %12.2f %12.2f %6.1f%% %7d %s\n", run.caption, run.videoCodec, best.convertWall,
                best.verifyWall, 100.0 * best.verifyWall / best.convertWall, best.checks, best.failure.c_str());
  }
  fs::remove_all(folder);
  if (!ok) std::fprintf(stderr, "a conversion failed or did not pass its read-back\n");
  return ok ? 0 : 1;
}
