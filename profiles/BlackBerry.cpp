/*
 * Fills the window's combo boxes for the four BlackBerry output formats. MPEG4 and AVI differ only
 * in their codec and size lists, so both go through FillBlackBerryShape, which fixes the bitrate,
 * frame-rate and sampling-rate lists and their defaults. 3GP sets every list itself, and AMR
 * empties the video lists and fills only the audio ones. Each codec list is refilled with its
 * first entry selected.
 */
#include "profiles/AudioOnly.h"
#include "profiles/ItemLists.h"
#include "profiles/Profiles.h"

namespace profiles {

// Channels and aspect are left as they are by every BlackBerry profile.

namespace {

void FillBlackBerryShape(TProfileControls& c, const lists::TItems& videoCodecs, const lists::TItems& audioCodecs,
                         const lists::TItems& sizes, const std::string& size) {
  // Index 0 selects the first codec, so AVI starts on "mp3" rather than "pcm_s16le".
  c.ComboVideoCodec->Refill(videoCodecs, 0);
  c.ComboAudioCodec->Refill(audioCodecs, 0);
  detail::RefillSelecting(*c.ComboVideoBitrate,
                          {"80 Kbps", "120 Kbps", "200 Kbps", "256 Kbps", "300 Kbps", "512 Kbps"}, "300 Kbps");
  detail::RefillSelecting(*c.ComboVideoSize, sizes, size);
  detail::RefillSelecting(*c.ComboVideoFramerate, {"11 fps", "15 fps", "20 fps", "24 fps", "25 fps"}, "24 fps");
  detail::RefillSelecting(*c.ComboAudioBitrate, {"40 Kbps", "48 Kbps", "64 Kbps", "80 Kbps", "96 Kbps", "112 Kbps"},
                          "80 Kbps");
  detail::RefillSelecting(*c.ComboSamplingRate, lists::SamplingRates(), "44100 Hz");
}

}  // namespace

void FillBlackBerryMPEG4(TProfileControls& c) {
  // MPEG4 offers three sizes and starts on the largest, 320 x 240.
  FillBlackBerryShape(c, {"MPEG4"}, {"mpeg4aac"}, {"176 x 144", "240 x 180", "320 x 240"}, "320 x 240");
}

void FillBlackBerryAVI(TProfileControls& c) {
  FillBlackBerryShape(c, {"H263"}, {"mp3", "pcm_s16le"}, {"176 x 144"}, "176 x 144");
}

void FillBlackBerry3GP(TProfileControls& c) {
  c.ComboVideoCodec->Refill({"MPEG4", "H263"}, 0);
  c.ComboAudioCodec->Refill({"amr_nb", "mpeg4aac"}, 0);
  detail::RefillSelecting(*c.ComboVideoBitrate,
                          {"48 Kbps", "64 Kbps", "96 Kbps", "120 Kbps", "128 Kbps", "256 Kbps", "512 Kbps"},
                          "120 Kbps");
  detail::RefillSelecting(*c.ComboVideoSize, {"176 x 144", "240 x 180", "320 x 240"}, "176 x 144");
  detail::RefillSelecting(*c.ComboVideoFramerate, {"Auto", "11 fps", "15 fps", "20 fps", "24 fps", "25 fps"},
                          "15 fps");
  // Get3GPCodec reads this bitrate as bits, so "4750 bps" gives 4750.
  detail::RefillSelecting(*c.ComboAudioBitrate, lists::AmrBitrates(), "4750 bps");
  // The reading keeps only the text before the first space, so "8000  Hz" with its two spaces
  // still gives 8000.
  c.ComboSamplingRate->Refill({"8000  Hz", "16000 Hz"}, 0);
}

void FillBlackBerryAMR(TProfileControls& c) {
  detail::ClearVideoLists(c);
  c.ComboAudioCodec->Refill({"amr_nb"}, 0);
  lists::TItems bitrates(lists::AmrBitrates().begin() + 1, lists::AmrBitrates().end());  // without "4750 bps"
  detail::RefillSelecting(*c.ComboAudioBitrate, bitrates, "5900 bps");
  c.ComboSamplingRate->Refill({"8000  Hz", "16000 Hz"}, 0);
}

}  // namespace profiles
