#include "profiles/AudioOnly.h"
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

namespace {

// The first size carries a trailing space; the reading removes it.
const lists::TItems kZuneSizes = {"320 x 240 ", "640 x 480"};
const lists::TItems kZuneVideoBitrates = {"256 Kbps", "512 Kbps", "768 Kbps", "1200 Kbps", "1500 Kbps", "2000 Kbps"};

void FillZuneMP4Shape(TProfileControls& c, const lists::TItems& videoCodecs) {
  c.ComboVideoCodec->Refill(videoCodecs, 0);
  c.ComboAudioCodec->Refill({"mpeg4aac"}, 0);
  c.ComboVideoSize->Refill(kZuneSizes, 0);
  detail::RefillSelecting(*c.ComboVideoBitrate, kZuneVideoBitrates, "1500 Kbps");
  c.ComboVideoFramerate->Refill({"29.97 fps"}, -1);
  detail::RefillSelecting(*c.ComboAudioBitrate, lists::AudioBitrates(), "128 Kbps");
  detail::RefillSelecting(*c.ComboSamplingRate, lists::WavSamplingRates(), "44100 Hz");
  detail::ResetChannelsAndAspect(c);
}

}  // namespace

void FillZuneMPEG4(TProfileControls& c) { FillZuneMP4Shape(c, {"MPEG4", "H264"}); }

void FillZuneAVC(TProfileControls& c) { FillZuneMP4Shape(c, {"H264"}); }

// The frame-rate list is refilled, not appended to: choosing the entry again
// must not pile up copies of the seven rates.
void FillZuneWMV(TProfileControls& c) {
  c.ComboVideoCodec->Refill({"WMV2"}, 0);
  c.ComboAudioCodec->Refill({"wmav2"}, 0);
  c.ComboVideoSize->Refill(kZuneSizes, 0);
  detail::RefillSelecting(*c.ComboVideoBitrate, kZuneVideoBitrates, "1200 Kbps");
  detail::RefillSelecting(*c.ComboAudioBitrate, lists::AudioBitrates(), "128 Kbps");
  detail::RefillSelecting(*c.ComboSamplingRate, lists::WavSamplingRates(), "48000 Hz");
  c.ComboVideoFramerate->Refill(lists::FrameRates(), 0);
  detail::ResetChannelsAndAspect(c);
}

}  // namespace profiles
