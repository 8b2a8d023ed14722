#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

// No size is selected: the reading then asks for no frame size and the
// source's size stays. Channels and aspect are left as they are.
void FillDVD(TProfileControls& c) {
  c.ComboVideoCodec->Refill({"MPEG2VIDEO"}, 0);
  c.ComboAudioCodec->Refill({"ac3", "mp2"}, 0);
  lists::TItems sizes = lists::DiscSizes();
  sizes.insert(sizes.end(), {"724 x 480", "724 x 576"});
  c.ComboVideoSize->Refill(sizes, -1);
  c.ComboVideoBitrate->Refill({"6000 Kbps"}, 0);
  detail::RefillSelecting(*c.ComboVideoFramerate, lists::DiscFrameRates(), "29.97 fps [NTSC]");
  detail::RefillSelecting(*c.ComboAudioBitrate, lists::AudioBitrates(), "224 Kbps");
  detail::RefillSelecting(*c.ComboSamplingRate, {"44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"}, "48000 Hz");
}

}  // namespace profiles
