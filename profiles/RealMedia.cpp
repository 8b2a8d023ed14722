/*
 * Profile routines for RealMedia outputs. The video routine fills every list with its items and
 * defaults. The audio-only routine empties the video lists and fills the sound ones. Both end by
 * resetting the channels and the aspect.
 */
#include "profiles/AudioOnly.h"
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

void FillRealVideo(TProfileControls& c) {
  c.ComboVideoCodec->Refill({"RV10", "RV20"}, 0);
  c.ComboAudioCodec->Refill({"ac3"}, 0);
  // The default is selected by its text, so it has to match a list item exactly as written.
  detail::RefillSelecting(*c.ComboVideoSize, lists::FullSizes(), "320 x 240 (VGA)");
  // The three lowest carry two spaces before "Kbps".
  c.ComboVideoBitrate->Refill({"384  Kbps", "400  Kbps", "600  Kbps", "1200 Kbps", "1800 Kbps", "2200 Kbps",
                               "2600 Kbps", "3000 Kbps"},
                              0);
  detail::RefillSelecting(*c.ComboVideoFramerate, lists::FrameRates(), "Auto");
  detail::RefillSelecting(*c.ComboAudioBitrate, lists::AudioBitrates(), "128 Kbps");
  detail::RefillSelecting(*c.ComboSamplingRate, lists::WavSamplingRates(), "48000 Hz");
  detail::ResetChannelsAndAspect(c);
}

void FillRealAudio(TProfileControls& c) {
  detail::ClearVideoLists(c);
  c.ComboAudioCodec->Refill({"ac3"}, 0);
  detail::RefillSelecting(*c.ComboAudioBitrate, lists::AudioBitrates(), "128 Kbps");
  detail::RefillSelecting(*c.ComboSamplingRate, lists::WavSamplingRates(), "48000 Hz");
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
