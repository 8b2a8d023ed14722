// What every audio-only profile does besides its own lists.
#pragma once

#include "profiles/Controls.h"

namespace profiles::detail {

// Empties the video codec, size, bitrate and frame-rate lists.
void ClearVideoLists(TProfileControls& c);
// Selects the first channel and aspect items ("Stereo", "Original").
void ResetChannelsAndAspect(TProfileControls& c);

}  // namespace profiles::detail
