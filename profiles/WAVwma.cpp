/*
 * Fills the window's lists for the WAV and WMA outputs: video lists emptied, one audio codec,
 * bitrate and sampling-rate lists with a default chosen, then channels and aspect reset.
 */
#include "profiles/AudioOnly.h"
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

void FillWAV(TProfileControls& c) {
  detail::ClearVideoLists(c);
  c.ComboAudioCodec->Refill({"pcm_s16le"}, 0);
  // WAV picks its defaults by position (items 7 and 4), so reordering these lists changes them;
  // FillWMA picks by text instead.
  c.ComboAudioBitrate->Refill(lists::AudioBitrates(), 7);
  c.ComboSamplingRate->Refill(lists::WavSamplingRates(), 4);
  detail::ResetChannelsAndAspect(c);
}

void FillWMA(TProfileControls& c) {
  detail::ClearVideoLists(c);
  c.ComboAudioCodec->Refill({"wmav2"}, 0);
  detail::RefillSelecting(*c.ComboAudioBitrate, lists::AudioBitrates(), "128 Kbps");
  detail::RefillSelecting(*c.ComboSamplingRate, lists::WavSamplingRates(), "48000 Hz");
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
