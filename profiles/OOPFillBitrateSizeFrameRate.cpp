/*
 * Puts the full video size, video bitrate, frame rate, audio bitrate and sampling lists into their
 * combos, passing -1 as each index. Callers then select their defaults by text or by index.
 */
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

void OOPFillBitrateSizeFrameRate(TProfileControls& c) {
  c.ComboVideoSize->Refill(lists::FullSizes(), -1);
  c.ComboVideoBitrate->Refill(lists::FullVideoBitrates(), -1);
  c.ComboVideoFramerate->Refill(lists::FrameRates(), -1);
  c.ComboAudioBitrate->Refill(lists::AudioBitrates(), -1);
  c.ComboSamplingRate->Refill(lists::SamplingRates(), -1);
}

}  // namespace profiles
