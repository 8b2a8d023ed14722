/*
 * Sets up the PS3 H.264 profile. 720P and 1080P each offer a single frame size (1280 x 720 or 1920
 * x 1072) and default to 2000 Kbps. 480P offers three sizes and defaults to 720 x 480 at 1200
 * Kbps.
 */
#include "profiles/AudioOnly.h"
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

// size "720P", "1080P"; any other text is "480P".
void FillPS3(TProfileControls& c, const std::string& size) {
  const bool hd720 = size == "720P", hd1080 = size == "1080P";
  c.ComboVideoCodec->Refill({"H264"}, 0);
  c.ComboAudioCodec->Refill({"mpeg4aac"}, 0);
  if (hd720 || hd1080)
    c.ComboVideoSize->Refill({hd720 ? "1280 x 720" : "1920 x 1072"}, 0);
  else
    detail::RefillSelecting(*c.ComboVideoSize, {"640 x 480", "720 x 480", "720 x 576"}, "720 x 480");
  detail::RefillSelecting(*c.ComboVideoBitrate, {"1200 Kbps", "1500 Kbps", "2000 Kbps", "2500 Kbps", "3000 Kbps"},
                          hd720 || hd1080 ? "2000 Kbps" : "1200 Kbps");
  c.ComboVideoFramerate->Refill({"29.97 fps"}, 0);
  detail::RefillSelecting(*c.ComboAudioBitrate, lists::AudioBitrates(), "96 Kbps");
  // WavSamplingRates differs from SamplingRates only in its first item's spacing, so "44100 Hz" is
  // found.
  detail::RefillSelecting(*c.ComboSamplingRate, lists::WavSamplingRates(), "44100 Hz");
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
