// The transcode: set-up, read loop and the end of a run.
#include "engine/FFmpeg.h"

namespace engine {

void TCustomFFmpeg::Transcode() {}

void TCustomFFmpeg::CloseOpenCodecs() {}

}  // namespace engine
