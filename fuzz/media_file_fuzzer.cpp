// Whole-file target: the input's bytes are written to a scratch file, which
// the engine opens as its input (OpenInputFile) and converts in full
// (Transcode) to MPEG-4 video at 32x24 and PCM audio in AVI, bounded to a
// few frames and a fraction of a second so that every input ends quickly.
// A refused input or a failed run is a normal answer; a crash, a sanitizer
// report or a hang (libFuzzer's -timeout) is a finding.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "engine/FFmpeg.h"

namespace {

engine::TCustomFFmpeg* gEngine = nullptr;
std::filesystem::path gInput, gOutput;

std::filesystem::path ScratchFolder() {
  std::error_code error;
  if (std::filesystem::is_directory("/dev/shm", error)) return "/dev/shm";
  return std::filesystem::temp_directory_path();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::LoadLibrariesOrAbort();
  gEngine = new engine::TCustomFFmpeg();
  const std::string tag = "quorvane-fuzz-" + std::to_string(::getpid());
  gInput = ScratchFolder() / (tag + ".in");
  gOutput = ScratchFolder() / (tag + ".avi");
  std::atexit([] {
    std::error_code error;
    std::filesystem::remove(gInput, error);
    std::filesystem::remove(gOutput, error);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (FILE* file = std::fopen(gInput.c_str(), "wb")) {
    if (size > 0) std::fwrite(data, 1, size, file);
    std::fclose(file);
  } else {
    return 0;
  }
  gEngine->Reset();
  gEngine->LogHandler = [](engine::TCustomFFmpeg*, int, const std::string&) {};
  try {
    gEngine->ParseOption("v", "-1");
    if (gEngine->OpenInputFile(gInput.string())) {
      gEngine->ParseOption("vframes", "8");
      gEngine->ParseOption("aframes", "8");
      gEngine->ParseOption("t", "0.4");
      gEngine->ParseOption("vcodec", "mpeg4");
      gEngine->ParseOption("s", "32x24");
      gEngine->ParseOption("acodec", "pcm_s16le");
      gEngine->ParseOption("ar", "8000");
      gEngine->ParseOption("ac", "1");
      if (gEngine->OpenOutputFile(gOutput.string())) gEngine->Start(false);
    }
  } catch (const engine::FFMpegException&) {
  }
  gEngine->FreeResources();
  gEngine->LogHandler = nullptr;
  return 0;
}
