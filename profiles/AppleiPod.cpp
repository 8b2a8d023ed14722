/*
 * Fills the iPod-shaped profiles from a shape that holds the normal size and two base bitrate
 * indexes. The variant then picks the size and may raise the selections.
 */
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

namespace detail {

void FillAppleiPodShape(TProfileControls& c, const std::string& variant, const TiPodShape& shape) {
  c.ComboVideoCodec->Refill({"MPEG4", "H264"}, 0);
  c.ComboAudioCodec->Refill({"mpeg4aac"}, 0);
  // An unknown variant gives an empty size, which clears the size list instead of adding an empty
  // item.
  const std::string size = variant == "Normal"  ? shape.normalSize
                           : variant == "Extra" ? "640 x 480"
                           : variant == "Wide Screen" ? "720 x 406"
                                                      : "";
  if (size.empty())
    c.ComboVideoSize->Clear();
  else
    c.ComboVideoSize->Refill({size}, 0);
  c.ComboVideoBitrate->Refill(lists::DeviceVideoBitrates(), shape.baseVideoBitrate);
  c.ComboAudioBitrate->Refill(lists::AudioBitrates(), shape.baseAudioBitrate);
  c.ComboVideoFramerate->Refill(lists::FrameRates(), 0);
  c.ComboSamplingRate->Refill(lists::SamplingRates(), 4);
  // Extra and Wide Screen move the video bitrate to index 3 after the base selections. Wide Screen
  // also moves audio to index 7 and resets channels and aspect, which the other variants leave as
  // they were.
  if (variant == "Extra") {
    c.ComboVideoBitrate->SetItemIndex(3);
  } else if (variant == "Wide Screen") {
    c.ComboVideoBitrate->SetItemIndex(3);
    c.ComboAudioBitrate->SetItemIndex(7);
    c.ComboAudioChannels->SetItemIndex(0);
    c.ComboAspectRatio->SetItemIndex(0);
  }
}

}  // namespace detail

void FillAppleiPod(TProfileControls& c, const std::string& variant) {
  // Normal size 320 x 240, with video bitrate index 0 and audio index 3.
  detail::FillAppleiPodShape(c, variant, {"320 x 240", 0, 3});
}

}  // namespace profiles
