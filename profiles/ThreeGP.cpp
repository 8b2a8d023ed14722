#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

// The 3GP and 3G2 rows (read by Get3GPCodec). The sampling items say "bps";
// only their leading number is read.
void Fill3GP(TProfileControls& c) {
  c.ComboVideoCodec->Refill({"MPEG4", "H263", "H264"}, 0);
  c.ComboAudioCodec->Refill({"amr_nb", "mpeg4aac"}, 0);
  detail::RefillSelecting(*c.ComboVideoSize,
                          {"128 x 96 (SQCIF)", "160 x 120 (QVGA)", "176 x 144 (QCIF)", "208 x 176", "220 x 176",
                           "320 x 240 (VGA)", "352 x 288 (CIF)"},
                          "176 x 144 (QCIF)");
  detail::RefillSelecting(*c.ComboVideoBitrate, {"48 Kbps", "64 Kbps", "96 Kbps", "128 Kbps", "256 Kbps", "512 Kbps"},
                          "128 Kbps");
  c.ComboVideoFramerate->Refill({"Auto", "11 fps", "14.985 fps", "15 fps"}, 0);
  detail::RefillSelecting(*c.ComboAudioBitrate, lists::AmrBitrates(), "7400 bps");
  c.ComboSamplingRate->Refill({"8000  bps", "16000 bps"}, 0);
  c.ComboAudioChannels->SetItemIndex(1);  // "Mono"
}

}  // namespace profiles
