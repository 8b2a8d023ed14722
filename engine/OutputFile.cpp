// Creating output files and their streams.
#include "engine/FFmpeg.h"

namespace engine {

bool TCustomFFmpeg::OpenOutputFile(const std::string& fileName) {
  LastErrorMessage = fileName + ": Error while opening file";
  return false;
}

void TCustomFFmpeg::NewStream(AVMediaType, TOutputFile&) {}

}  // namespace engine
