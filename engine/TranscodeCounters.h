// What one run counts and decides frame by frame: its byte and frame
// statistics and the frame hooks' per-frame state. Each starts at its
// initialiser; Reset restores them by assigning a fresh struct.
#pragma once

#include <cstdint>

#include "engine/FrameHook.h"

namespace engine {

struct TTranscodeCounters {
  int64_t VideoSize = 0, AudioSize = 0, ExtraSize = 0;  // bytes written per kind, and codec headers
  int FramesDup = 0, FramesDrop = 0;
  // The hook decision for the current frame, the range the next search starts
  // at, and the count of frames seen by the hooks.
  THookAction CurrentHookAction = THookAction::haContinue;
  int HookRangeIndex = 0;
  int HookFrameNumber = 0;
};

}  // namespace engine
