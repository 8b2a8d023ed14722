#include "profiles/AudioOnly.h"
#include "profiles/Profiles.h"

namespace profiles {

// Keeps the bitrate and sampling-rate lists the previous profile left and only
// selects in them: after start-up (the window's initial lists) the sampling
// rate shows "44100 Hz", after any other profile "48000 Hz".
void FillAAC(TProfileControls& c) {
  detail::ClearVideoLists(c);
  c.ComboAudioCodec->Refill({"aac"}, 0);
  c.ComboAudioBitrate->SetItemIndex(7);
  c.ComboSamplingRate->SetItemIndex(5);
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
