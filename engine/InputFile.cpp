// Opening input files.
#include "engine/FFmpeg.h"

namespace engine {

bool TCustomFFmpeg::OpenInputFile(const std::string& fileName) {
  LastErrorMessage = fileName + ": Error while opening file";
  return false;
}

}  // namespace engine
