// Structured target for the option handlers that parse a text of their own:
// the input is a list of lines, the first byte of each choosing the handler
// ("map", "map_meta_data", "itsscale", the two matrices, "aspect",
// "rc_override") and the rest its value. The lines are applied in order to one
// engine, so tables fill up to their limits; "rc_override" is read for real by
// opening an output (null muxer: no file) whose video stream parses it.
// Handler errors are the engine's normal answer; anything else is a finding.
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "engine/FFmpeg.h"

namespace {

engine::TCustomFFmpeg* gEngine = nullptr;

void Apply(char selector, const std::string& value) {
  switch (static_cast<unsigned char>(selector) % 8) {
    case 0: gEngine->AddStreamMap(value); break;
    case 1: gEngine->AddMetaDataMap(value); break;
    case 2: gEngine->SetInputTsScale(value); break;
    case 3: gEngine->SetIntraMatrix(value); break;
    case 4: gEngine->SetInterMatrix(value); break;
    case 5: gEngine->SetAspectRatio(value); break;
    default:
      gEngine->ParseOption("rc_override", value);
      gEngine->ParseOption("f", "null");
      gEngine->ParseOption("vcodec", "mpeg4");
      gEngine->ParseOption("an", "");
      gEngine->OpenOutputFile("fuzz.null");
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::LoadLibrariesOrAbort();
  gEngine = new engine::TCustomFFmpeg();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gEngine->Reset();
  gEngine->LogHandler = [](engine::TCustomFFmpeg*, int, const std::string&) {};
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (!rest.empty()) {
    const size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (line.empty()) continue;
    try {
      Apply(line[0], std::string(line.substr(1)));
    } catch (const engine::FFMpegException&) {
    }
  }
  gEngine->LogHandler = nullptr;
  return 0;
}
