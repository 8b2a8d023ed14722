/*
 * Fills the AVI profile. The kind picks the codec lists, and every kind gets the other lists
 * rebuilt with the same selections.
 */
#include "profiles/AudioOnly.h"
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

// kind "divx", "xvid", "uncompress"; any other text is "normal".
void FillAVI(TProfileControls& c, const std::string& kind) {
  // Only an exact, case-sensitive match selects a kind; "DivX", for example, falls through to
  // normal.
  const bool divx = kind == "divx", xvid = kind == "xvid", uncompress = kind == "uncompress";
  // The normal kind offers MPEG4 and H264, with MPEG4 selected.
  c.ComboVideoCodec->Refill(divx ? lists::TItems{"MPEG4"}
                            : xvid ? lists::TItems{"XVID"}
                            : uncompress ? lists::TItems{"RAWVIDEO"}
                                         : lists::TItems{"MPEG4", "H264"},
                            0);
  // DivX and XviD get mp3 only. The other kinds list PCM first, so pcm_s16le is selected.
  c.ComboAudioCodec->Refill(divx || xvid ? lists::TItems{"mp3"} : lists::TItems{"pcm_s16le", "mp3", "mp2", "ac3"}, 0);
  // The full video bitrates without "1600 Kbps" and "2000 Kbps".
  detail::RefillSelecting(*c.ComboVideoBitrate,
                          {"192 Kbps", "200 Kbps", "216 Kbps", "384 Kbps", "512 Kbps", "640 Kbps", "768 Kbps",
                           "1000 Kbps", "1200 Kbps", "1500 Kbps", "2500 Kbps"},
                          "1200 Kbps");
  detail::RefillSelecting(*c.ComboVideoSize, lists::FullSizes(), "Original Video Size");
  detail::RefillSelecting(*c.ComboVideoFramerate, lists::FrameRates(), "Auto");
  detail::RefillSelecting(*c.ComboAudioBitrate, lists::AudioBitrates(), "128 Kbps");
  detail::RefillSelecting(*c.ComboSamplingRate, lists::SamplingRates(), "48000 Hz");
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
