/*
 * Sets the WMV codecs, lets OOPFillBitrateSizeFrameRate fill the other lists, then selects a
 * default in each by its text and resets channels and aspect.
 */
#include "profiles/AudioOnly.h"
#include "profiles/Profiles.h"

namespace profiles {

void FillWMV(TProfileControls& c) {
  c.ComboVideoCodec->Refill({"WMV2"}, 0);
  c.ComboAudioCodec->Refill({"wmav2"}, 0);
  OOPFillBitrateSizeFrameRate(c);
  // These selections come after that call, so they pick from whatever lists it left.
  detail::SelectText(*c.ComboVideoSize, "320 x 240 (VGA)");
  detail::SelectText(*c.ComboVideoFramerate, "Auto");
  detail::SelectText(*c.ComboVideoBitrate, "1200 Kbps");
  detail::SelectText(*c.ComboAudioBitrate, "128 Kbps");
  detail::SelectText(*c.ComboSamplingRate, "48000 Hz");
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
