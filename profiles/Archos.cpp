/*
 * Fills the Archos-style profiles. The AV500 fill builds every list except channels and aspect,
 * and the other fills call it first, then change the size selection or the video bitrates.
 */
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

// The Archos shape, shared by the Creative Zen Vision and the iRiver PMP100.
// Channels and aspect are left as they are.
void FillArchosAV500(TProfileControls& c) {
  c.ComboVideoCodec->Refill({"MPEG4"}, 0);
  // mp3 comes first, so it is selected.
  c.ComboAudioCodec->Refill({"mp3", "mp2"}, 0);
  detail::RefillSelecting(*c.ComboVideoBitrate, lists::FullVideoBitrates(), "1200 Kbps");
  detail::RefillSelecting(*c.ComboVideoSize,
                          {"Auto", "160 x 120", "320 x 240", "480 x 272", "720 x 480", "640 x 480"}, "480 x 272");
  detail::RefillSelecting(*c.ComboVideoFramerate, lists::FrameRates(), "Auto");
  detail::RefillSelecting(*c.ComboAudioBitrate, lists::AudioBitrates(), "128 Kbps");
  detail::RefillSelecting(*c.ComboSamplingRate, lists::SamplingRates(), "48000 Hz");
}

void FillArchosAV700(TProfileControls& c) {
  FillArchosAV500(c);
  // Selects in the list the AV500 fill has just built, so that call must come first.
  detail::SelectText(*c.ComboVideoSize, "720 x 480");
  // Replaces the AV500 bitrate list with five higher rates and selects 2000 Kbps.
  detail::RefillSelecting(*c.ComboVideoBitrate, {"1000 Kbps", "1200 Kbps", "1500 Kbps", "2000 Kbps", "2500 Kbps"},
                          "2000 Kbps");
}

void FillCreativeZenVision(TProfileControls& c) {
  FillArchosAV500(c);
  // Only the size selection differs from the AV500 fill.
  detail::SelectText(*c.ComboVideoSize, "640 x 480");
}

void FilliRiverPMP100(TProfileControls& c) {
  FillArchosAV500(c);
  detail::SelectText(*c.ComboVideoSize, "640 x 480");
}

}  // namespace profiles
