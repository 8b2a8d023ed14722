#include "profiles/AudioOnly.h"
#include "profiles/Profiles.h"

namespace profiles {

// "ASF" is a no-video container for the reading, so only the audio lists
// reach the output.
void FillASF(TProfileControls& c) {
  c.ComboVideoCodec->Refill({"MSMPEG4"}, 0);
  c.ComboAudioCodec->Refill({"mp3"}, 0);
  OOPFillBitrateSizeFrameRate(c);
  c.ComboVideoBitrate->Refill({"1200 Kbps", "1500 Kbps", "2000 Kbps", "2500 Kbps", "3000 Kbps"}, -1);
  detail::SelectText(*c.ComboVideoSize, "Original Video Size");
  detail::SelectText(*c.ComboVideoFramerate, "Auto");
  detail::SelectText(*c.ComboAudioBitrate, "128 Kbps");
  detail::SelectText(*c.ComboSamplingRate, "48000 Hz");
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
