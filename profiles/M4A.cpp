/*
 * Fills the full lists, runs ClearVideoLists, offers only mpeg4aac, then picks audio index 7 ("128
 * Kbps") and sampling index 5 ("48000 Hz").
 */
#include "profiles/AudioOnly.h"
#include "profiles/Profiles.h"

namespace profiles {

void FillM4A(TProfileControls& c) {
  OOPFillBitrateSizeFrameRate(c);
  detail::ClearVideoLists(c);
  c.ComboAudioCodec->Refill({"mpeg4aac"}, 0);
  c.ComboAudioBitrate->SetItemIndex(7);
  c.ComboSamplingRate->SetItemIndex(5);
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
