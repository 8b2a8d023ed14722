/*
 * Sets up the audio-only Vorbis profile. The bitrate and sampling lists are refilled, and their
 * defaults, 160 Kbps and 48000 Hz, are chosen by text rather than by index.
 */
#include "profiles/AudioOnly.h"
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

void FillOGG(TProfileControls& c) {
  detail::ClearVideoLists(c);
  c.ComboAudioCodec->Refill({"vorbis"}, 0);
  detail::RefillSelecting(*c.ComboAudioBitrate, lists::AudioBitrates(), "160 Kbps");
  detail::RefillSelecting(*c.ComboSamplingRate, lists::SamplingRates(), "48000 Hz");
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
