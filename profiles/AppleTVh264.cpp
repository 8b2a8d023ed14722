/*
 * Fills the H.264 Apple TV profile at the given size, and picks the bitrate and frame-rate
 * selections from that size.
 */
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

void FillAppleTVh264(TProfileControls& c, const std::string& size) {
  c.ComboVideoCodec->Refill({"H264"}, 0);
  c.ComboAudioCodec->Refill({"mpeg4aac"}, 0);
  c.ComboVideoSize->Refill({size}, 0);
  const bool hd = size == "1280 x 720";
  // 1280 x 720 selects index 5, 640 x 480 selects index 4, and any other size selects index 2.
  c.ComboVideoBitrate->Refill(lists::H264VideoBitrates(), hd ? 5 : size == "640 x 480" ? 4 : 2);
  c.ComboAudioBitrate->Refill(lists::AudioBitrates(), 3);
  // Only 1280 x 720 takes frame-rate index 3; every other size takes 5.
  c.ComboVideoFramerate->Refill(lists::FrameRates(), hd ? 3 : 5);
  c.ComboSamplingRate->Refill(lists::SamplingRates(), 5);
  c.ComboAudioChannels->SetItemIndex(0);
  c.ComboAspectRatio->SetItemIndex(0);
}

}  // namespace profiles
