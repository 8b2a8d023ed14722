/*
 * Sets up the PSP profile. The quality picks the default size (160 x 112 for Small File Size, 368
 * x 208 otherwise) and the single video bitrate item: 216, 512 or 768 Kbps.
 */
#include "profiles/AudioOnly.h"
#include "profiles/Profiles.h"

namespace profiles {

// quality "Normal Quality", "Small File Size"; any other text is "Good Quality".
void FillPSP(TProfileControls& c, const std::string& quality) {
  const bool normal = quality == "Normal Quality", small = quality == "Small File Size";
  c.ComboVideoCodec->Refill({"MPEG4", "H264", "XVID"}, 0);
  c.ComboAudioCodec->Refill({"mpeg4aac"}, 0);
  detail::RefillSelecting(*c.ComboVideoSize, {"160 x 112", "320 x 240", "368 x 208", "480 x 272"},
                          small ? "160 x 112" : "368 x 208");
  c.ComboVideoBitrate->Refill({small ? "216 Kbps" : normal ? "512 Kbps" : "768 Kbps"}, 0);
  detail::RefillSelecting(*c.ComboVideoFramerate, {"14.985 fps", "29.97 fps"}, "29.97 fps");
  detail::RefillSelecting(*c.ComboAudioBitrate, {"32 Kbps", "48 Kbps", "64 Kbps", "96 Kbps", "128 Kbps", "160 Kbps"},
                          "64 Kbps");
  // "24000 Hz" appears in none of the shared sampling lists, so it is the only item offered.
  c.ComboSamplingRate->Refill({"24000 Hz"}, 0);
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
