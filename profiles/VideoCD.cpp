#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

namespace {

// The disc shape: one video bitrate, 44100 Hz only; channels and aspect are
// left as they are.
void FillDisc(TProfileControls& c, const char* videoCodec, const char* size, const char* videoBitrate) {
  c.ComboVideoCodec->Refill({videoCodec}, 0);
  c.ComboAudioCodec->Refill({"mp2"}, 0);
  detail::RefillSelecting(*c.ComboVideoSize, lists::DiscSizes(), size);
  c.ComboVideoBitrate->Refill({videoBitrate}, 0);
  detail::RefillSelecting(*c.ComboVideoFramerate, lists::DiscFrameRates(), "29.97 fps [NTSC]");
  detail::RefillSelecting(*c.ComboAudioBitrate, lists::AudioBitrates(), "224 Kbps");
  c.ComboSamplingRate->Refill({"44100 Hz"}, 0);
}

}  // namespace

void FillVideoCD(TProfileControls& c) { FillDisc(c, "MPEG1VIDEO", "352 x 240", "1150 Kbps"); }

void FillSuperVideoCD(TProfileControls& c) { FillDisc(c, "MPEG2VIDEO", "480 x 480", "2040 Kbps"); }

}  // namespace profiles
