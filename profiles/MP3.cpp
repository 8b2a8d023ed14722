/*
 * Sets up the audio-only MP3 or MP2 profile. Any codec text other than "mp3" gives mp2, which
 * starts at "224 Kbps" (index 10) instead of "192 Kbps" (9).
 */
#include "profiles/AudioOnly.h"
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

void FillMP3(TProfileControls& c, const std::string& codec) {
  const bool mp3 = codec == "mp3";
  detail::ClearVideoLists(c);
  c.ComboAudioCodec->Refill({mp3 ? "mp3" : "mp2"}, 0);
  c.ComboAudioBitrate->Refill(lists::AudioBitrates(), mp3 ? 9 : 10);
  c.ComboSamplingRate->Refill(lists::SamplingRates(), 5);
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
