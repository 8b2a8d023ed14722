// The "target" presets.
#include "engine/FFmpeg.h"

namespace engine {

void TCustomFFmpeg::SetTarget(const std::string& target) { TargetOption = target; }

}  // namespace engine
