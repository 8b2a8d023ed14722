/*
 * Fills the Apple TV profile: MPEG4 with AAC at 640 x 480, with the quality picking the bitrate
 * selections.
 */
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

void FillAppleTV(TProfileControls& c, const std::string& quality) {
  // Any quality except "Good" selects lower indexes: video 2 instead of 3, and audio 5 instead of
  // 7.
  const bool good = quality == "Good";
  c.ComboVideoCodec->Refill({"MPEG4"}, 0);
  c.ComboAudioCodec->Refill({"mpeg4aac"}, 0);
  c.ComboVideoSize->Refill({"640 x 480"}, 0);
  c.ComboVideoBitrate->Refill(lists::DeviceVideoBitrates(), good ? 3 : 2);
  c.ComboAudioBitrate->Refill(lists::AudioBitrates(), good ? 7 : 5);
  c.ComboVideoFramerate->Refill(lists::FrameRates(), 0);
  c.ComboSamplingRate->Refill(lists::SamplingRates(), 4);
  c.ComboAudioChannels->SetItemIndex(0);
  c.ComboAspectRatio->SetItemIndex(0);
}

}  // namespace profiles
