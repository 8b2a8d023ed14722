// Feeds arbitrary bytes as an option text to a freshly reset engine. Handler
// errors are the engine's normal answer to bad input; anything else (a crash,
// a sanitizer report, another exception) is a finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "binding/AVUtilHlpr.h"
#include "binding/Libraries.h"
#include "engine/FFmpeg.h"

namespace {

engine::TCustomFFmpeg* gEngine = nullptr;

void DiscardLibraryLog(void*, int, const char*, va_list) {}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!binding::LoadLibraries("", true)) {
    std::fprintf(stderr, "%s\n", binding::LibraryLoadError().c_str());
    std::abort();
  }
  // Options such as "v" and "debug" raise the library's log level; its lines
  // would only drown the fuzzer's own output.
  binding::AVUtilHlpr->av_log_set_callback(DiscardLibraryLog);
  gEngine = new engine::TCustomFFmpeg();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  // "vhook" loads the shared object its value names: fuzzed names would load
  // arbitrary system libraries into the fuzzer. The hook-argument splitting
  // is covered by the tests instead.
  if (text.find("vhook") != std::string::npos) return -1;
  gEngine->Reset();
  size_t logged = 0;
  gEngine->LogHandler = [&logged](engine::TCustomFFmpeg*, int, const std::string& text) { logged += text.size(); };
  try {
    gEngine->ParseOptionText(text);
  } catch (const engine::FFMpegException&) {
  }
  gEngine->LogHandler = nullptr;
  return 0;
}
