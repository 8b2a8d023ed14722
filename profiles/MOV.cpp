/*
 * FillMOV and FillMP4 share one routine that differs only in the video codec items. Both offer
 * mpeg4aac audio and select the first codec.
 */
#include "profiles/AudioOnly.h"
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

namespace {

// The QuickTime family: MPEG-4 AAC audio, the full lists.
void FillQuickTime(TProfileControls& c, const lists::TItems& videoCodecs) {
  c.ComboVideoCodec->Refill(videoCodecs, 0);
  c.ComboAudioCodec->Refill({"mpeg4aac"}, 0);
  // OOPFillBitrateSizeFrameRate replaces these lists, so the SelectText calls must come after it.
  OOPFillBitrateSizeFrameRate(c);
  detail::SelectText(*c.ComboVideoSize, "Original Video Size");
  detail::SelectText(*c.ComboVideoBitrate, "1200 Kbps");
  detail::SelectText(*c.ComboVideoFramerate, "Auto");
  detail::SelectText(*c.ComboAudioBitrate, "128 Kbps");
  detail::SelectText(*c.ComboSamplingRate, "44100 Hz");
  detail::ResetChannelsAndAspect(c);
}

}  // namespace

void FillMOV(TProfileControls& c) { FillQuickTime(c, {"MPEG4"}); }

void FillMP4(TProfileControls& c) { FillQuickTime(c, {"MPEG4", "H264", "XVid"}); }

}  // namespace profiles
