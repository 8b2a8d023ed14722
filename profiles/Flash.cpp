/*
 * Fills the combo boxes for Flash output: FLV video, MP3 audio and three sampling rates.
 */
#include "profiles/AudioOnly.h"
#include "profiles/Profiles.h"

namespace profiles {

// Flash takes MP3 at 11025, 22050 and 44100 Hz only.
void FillFlash(TProfileControls& c) {
  c.ComboVideoCodec->Refill({"FLV"}, 0);
  c.ComboAudioCodec->Refill({"mp3"}, 0);
  OOPFillBitrateSizeFrameRate(c);
  detail::RefillSelecting(*c.ComboSamplingRate, {"11025 Hz", "22050 Hz", "44100 Hz"}, "44100 Hz");
  // Each default is chosen by its text after OOPFillBitrateSizeFrameRate runs.
  detail::SelectText(*c.ComboVideoSize, "Original Video Size");
  detail::SelectText(*c.ComboVideoFramerate, "15.0 fps");
  detail::SelectText(*c.ComboVideoBitrate, "200 Kbps");
  detail::SelectText(*c.ComboAudioBitrate, "64 Kbps");
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
