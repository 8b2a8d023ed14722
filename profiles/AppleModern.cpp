/*
 * Fills and reads the modern Apple rows. The variant picks H.264 or HEVC, and that choice sets the
 * codec, the largest size and the bitrate list. The reading reuses the MP4 device reading, then
 * maps "hevc" to the encoder name and reads the channel list.
 */
#include "profiles/AppleModern.h"

#include "profiles/GetAudioVideoCodec.h"
#include "profiles/ItemLists.h"

namespace profiles {

namespace {

const lists::TItems kH264Bitrates = {"2000 Kbps", "3000 Kbps", "4000 Kbps", "5000 Kbps",
                                     "6000 Kbps", "8000 Kbps", "10000 Kbps", "12000 Kbps"};
const lists::TItems kHevcBitrates = {"3000 Kbps",  "4000 Kbps",  "6000 Kbps",  "8000 Kbps",
                                     "10000 Kbps", "12000 Kbps", "16000 Kbps", "20000 Kbps"};
// "Auto" keeps the source's rate (up to 60 fps).
const lists::TItems kFrameRates = {"Auto",      "23.976 fps", "24.0 fps",  "25.0 fps", "29.97 fps",
                                   "30.0 fps",  "50.0 fps",   "59.94 fps", "60.0 fps"};

}  // namespace

void FillAppleModern(TProfileControls& c, const std::string& variant) {
  // Any variant except the exact text "Apple TV 4K", "iPhone" and "Apple TV HD" included, takes
  // the H.264 lists.
  const bool hevc = variant == "Apple TV 4K";
  c.ComboVideoCodec->Refill({hevc ? "HEVC" : "H264"}, 0);
  c.ComboAudioCodec->Refill({"mpeg4aac"}, 0);
  // The largest size; the source's own when smaller (never enlarged), its shape kept.
  c.ComboVideoSize->Refill({hevc ? "3840 x 2160 (at most)" : "1920 x 1080 (at most)"}, 0);
  c.ComboVideoBitrate->Refill(hevc ? kHevcBitrates : kH264Bitrates, 4);  // 10000 / 6000 Kbps
  c.ComboAudioBitrate->Refill(lists::AudioBitrates(), 8);  // 160 Kbps
  c.ComboVideoFramerate->Refill(kFrameRates, 0);
  c.ComboSamplingRate->Refill(lists::SamplingRates(), 5);  // 48000 Hz
  c.ComboAudioChannels->SetItemIndex(0);
  c.ComboAspectRatio->SetItemIndex(0);
}

void GetAppleModernCodec(const TProfileControls& c, component::TOutputOptions& options) {
  GetMP4DeviceCodec(c, options);
  // Only an "hevc" result from the MP4 reading becomes libx265; other codecs pass through
  // unchanged.
  if (options.VideoCodec == "hevc") options.VideoCodec = "libx265";
  // Any text other than "Mono", an empty list included, gives 2 channels.
  options.AudioChannels = c.ComboAudioChannels->Text() == "Mono" ? 1 : 2;
}

}  // namespace profiles
