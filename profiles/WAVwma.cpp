#include "profiles/AudioOnly.h"
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

void FillWAV(TProfileControls& c) {
  detail::ClearVideoLists(c);
  c.ComboAudioCodec->Refill({"pcm_s16le"}, 0);
  c.ComboAudioBitrate->Refill(lists::AudioBitrates(), 7);
  c.ComboSamplingRate->Refill(lists::WavSamplingRates(), 4);
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
