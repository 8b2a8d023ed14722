/*
 * Fills the lists for the iPhone profile at the given frame size, which becomes the size list's
 * only item; "480 x 320" selects lower bitrate indices (video 2, audio 4) than any other size (3
 * and 7).
 */
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

void FilliPhone(TProfileControls& c, const std::string& size) {
  const bool small = size == "480 x 320";
  c.ComboVideoCodec->Refill({"MPEG4", "H264"}, 0);
  c.ComboAudioCodec->Refill({"mpeg4aac"}, 0);
  c.ComboAudioChannels->SetItemIndex(0);
  c.ComboAspectRatio->SetItemIndex(0);
  c.ComboVideoSize->Refill({size}, 0);
  c.ComboVideoBitrate->Refill(lists::DeviceVideoBitrates(), small ? 2 : 3);
  c.ComboAudioBitrate->Refill(lists::AudioBitrates(), small ? 4 : 7);
  c.ComboVideoFramerate->Refill(lists::FrameRates(), 0);
  c.ComboSamplingRate->Refill(lists::SamplingRates(), 4);
}

}  // namespace profiles
