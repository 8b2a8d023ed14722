/*
 * Sets up MPEG-1 or MPEG-2 output. MPEG-1 offers only mp2 audio and defaults to 1600 Kbps; MPEG-2
 * adds ac3 and defaults to 2000 Kbps. Both default to 320 x 240 at 25 fps with 192 Kbps, 44100 Hz
 * audio.
 */
#include "profiles/AudioOnly.h"
#include "profiles/Profiles.h"

namespace profiles {

// variant "mpeg1"; any other text is "mpeg2".
void FillMPEG(TProfileControls& c, const std::string& variant) {
  const bool mpeg1 = variant == "mpeg1";
  c.ComboVideoCodec->Refill({mpeg1 ? "MPEG1VIDEO" : "MPEG2VIDEO"}, 0);
  c.ComboAudioCodec->Refill(mpeg1 ? std::vector<std::string>{"mp2"} : std::vector<std::string>{"mp2", "ac3"}, 0);
  OOPFillBitrateSizeFrameRate(c);
  detail::SelectText(*c.ComboVideoSize, "320 x 240 (VGA)");
  detail::SelectText(*c.ComboVideoFramerate, "25.0 fps");
  detail::SelectText(*c.ComboVideoBitrate, mpeg1 ? "1600 Kbps" : "2000 Kbps");
  detail::SelectText(*c.ComboAudioBitrate, "192 Kbps");
  detail::SelectText(*c.ComboSamplingRate, "44100 Hz");
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
