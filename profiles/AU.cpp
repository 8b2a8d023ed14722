/*
 * Fills the AU profile: no video lists, big-endian 16-bit PCM audio, 128 Kbps and 48000 Hz in the
 * full lists, and the first channels and aspect items.
 */
#include "profiles/AudioOnly.h"
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

void FillAU(TProfileControls& c) {
  detail::ClearVideoLists(c);
  c.ComboAudioCodec->Refill({"pcm_s16be"}, 0);
  detail::RefillSelecting(*c.ComboAudioBitrate, lists::AudioBitrates(), "128 Kbps");
  detail::RefillSelecting(*c.ComboSamplingRate, lists::SamplingRates(), "48000 Hz");
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
