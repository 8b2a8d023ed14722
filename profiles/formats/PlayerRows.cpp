// The rows of other players: Zune, PSP, PS3, Archos (with Creative Zen
// Vision and iRiver), BlackBerry.
#include "profiles/formats/Profiles.h"
#include "profiles/formats/RowLists.h"

namespace profiles {

namespace {

// The first Zune size carries a trailing space; the reading removes it.
const lists::TItems kZuneSizes = {"320 x 240 ", "640 x 480"};
const lists::TItems kZuneVideoBitrates = {"256 Kbps", "512 Kbps", "768 Kbps", "1200 Kbps", "1500 Kbps", "2000 Kbps"};

void FillZuneMP4(TProfileControls& c, lists::TItems videoCodecs) {
  FillRowLists(c, {PickAt(std::move(videoCodecs), 0), PickAt(kZuneSizes, 0), Pick(kZuneVideoBitrates, "1500 Kbps"),
                   PickAt({"29.97 fps"}, -1), PickAt({"mpeg4aac"}, 0), Pick(lists::AudioBitrates(), "128 Kbps"),
                   Pick(lists::WavSamplingRates(), "44100 Hz"), TChannelRule::Reset});
}

// The Archos shape, shared by the Creative Zen Vision and the iRiver PMP100.
// Channels and aspect are left as they are.
void FillArchos(TProfileControls& c, const char* size, TListFill videoBitrate) {
  FillRowLists(c, {PickAt({"MPEG4"}, 0),
                   Pick({"Auto", "160 x 120", "320 x 240", "480 x 272", "720 x 480", "640 x 480"}, size),
                   std::move(videoBitrate), Pick(lists::FrameRates(), "Auto"), PickAt({"mp3", "mp2"}, 0),
                   Pick(lists::AudioBitrates(), "128 Kbps"), Pick(lists::SamplingRates(), "48000 Hz"),
                   TChannelRule::Keep});
}

// Channels and aspect are left as they are by every BlackBerry profile.
void FillBlackBerry(TProfileControls& c, lists::TItems videoCodecs, lists::TItems audioCodecs, lists::TItems sizes,
                    const char* size) {
  FillRowLists(c, {PickAt(std::move(videoCodecs), 0), Pick(std::move(sizes), size),
                   Pick({"80 Kbps", "120 Kbps", "200 Kbps", "256 Kbps", "300 Kbps", "512 Kbps"}, "300 Kbps"),
                   Pick({"11 fps", "15 fps", "20 fps", "24 fps", "25 fps"}, "24 fps"),
                   PickAt(std::move(audioCodecs), 0),
                   Pick({"40 Kbps", "48 Kbps", "64 Kbps", "80 Kbps", "96 Kbps", "112 Kbps"}, "80 Kbps"),
                   Pick(lists::SamplingRates(), "44100 Hz"), TChannelRule::Keep});
}

}  // namespace

void FillZuneMPEG4(TProfileControls& c) { FillZuneMP4(c, {"MPEG4", "H264"}); }
void FillZuneAVC(TProfileControls& c) { FillZuneMP4(c, {"H264"}); }

// The frame-rate list is refilled, not appended to: choosing the entry again
// must not pile up copies of the seven rates.
void FillZuneWMV(TProfileControls& c) {
  FillRowLists(c, {PickAt({"WMV2"}, 0), PickAt(kZuneSizes, 0), Pick(kZuneVideoBitrates, "1200 Kbps"),
                   PickAt(lists::FrameRates(), 0), PickAt({"wmav2"}, 0), Pick(lists::AudioBitrates(), "128 Kbps"),
                   Pick(lists::WavSamplingRates(), "48000 Hz"), TChannelRule::Reset});
}

// quality "Normal Quality", "Small File Size"; any other text is "Good Quality".
void FillPSP(TProfileControls& c, const std::string& quality) {
  const bool normal = quality == "Normal Quality", small = quality == "Small File Size";
  FillRowLists(c, {PickAt({"MPEG4", "H264", "XVID"}, 0),
                   Pick({"160 x 112", "320 x 240", "368 x 208", "480 x 272"}, small ? "160 x 112" : "368 x 208"),
                   PickAt({small ? "216 Kbps" : normal ? "512 Kbps" : "768 Kbps"}, 0),
                   Pick({"14.985 fps", "29.97 fps"}, "29.97 fps"), PickAt({"mpeg4aac"}, 0),
                   Pick({"32 Kbps", "48 Kbps", "64 Kbps", "96 Kbps", "128 Kbps", "160 Kbps"}, "64 Kbps"),
                   PickAt({"24000 Hz"}, 0), TChannelRule::Reset});
}

// size "720P", "1080P"; any other text is "480P".
void FillPS3(TProfileControls& c, const std::string& size) {
  const bool hd720 = size == "720P", hd1080 = size == "1080P";
  FillRowLists(c, {PickAt({"H264"}, 0),
                   hd720 || hd1080 ? PickAt({hd720 ? "1280 x 720" : "1920 x 1072"}, 0)
                                   : Pick({"640 x 480", "720 x 480", "720 x 576"}, "720 x 480"),
                   Pick({"1200 Kbps", "1500 Kbps", "2000 Kbps", "2500 Kbps", "3000 Kbps"},
                        hd720 || hd1080 ? "2000 Kbps" : "1200 Kbps"),
                   PickAt({"29.97 fps"}, 0), PickAt({"mpeg4aac"}, 0), Pick(lists::AudioBitrates(), "96 Kbps"),
                   Pick(lists::WavSamplingRates(), "44100 Hz"), TChannelRule::Reset});
}

void FillArchosAV500(TProfileControls& c) {
  FillArchos(c, "480 x 272", Pick(lists::FullVideoBitrates(), "1200 Kbps"));
}
void FillArchosAV700(TProfileControls& c) {
  FillArchos(c, "720 x 480", Pick({"1000 Kbps", "1200 Kbps", "1500 Kbps", "2000 Kbps", "2500 Kbps"}, "2000 Kbps"));
}
void FillCreativeZenVision(TProfileControls& c) {
  FillArchos(c, "640 x 480", Pick(lists::FullVideoBitrates(), "1200 Kbps"));
}
void FilliRiverPMP100(TProfileControls& c) { FillCreativeZenVision(c); }

void FillBlackBerryMPEG4(TProfileControls& c) {
  FillBlackBerry(c, {"MPEG4"}, {"mpeg4aac"}, {"176 x 144", "240 x 180", "320 x 240"}, "320 x 240");
}
void FillBlackBerryAVI(TProfileControls& c) {
  FillBlackBerry(c, {"H263"}, {"mp3", "pcm_s16le"}, {"176 x 144"}, "176 x 144");
}

void FillBlackBerry3GP(TProfileControls& c) {
  FillRowLists(c, {PickAt({"MPEG4", "H263"}, 0), Pick({"176 x 144", "240 x 180", "320 x 240"}, "176 x 144"),
                   Pick({"48 Kbps", "64 Kbps", "96 Kbps", "120 Kbps", "128 Kbps", "256 Kbps", "512 Kbps"}, "120 Kbps"),
                   Pick({"Auto", "11 fps", "15 fps", "20 fps", "24 fps", "25 fps"}, "15 fps"),
                   PickAt({"amr_nb", "mpeg4aac"}, 0), Pick(lists::AmrBitrates(), "4750 bps"),
                   PickAt({"8000  Hz", "16000 Hz"}, 0), TChannelRule::Keep});
}

// The AMR bitrates without "4750 bps".
void FillBlackBerryAMR(TProfileControls& c) {
  const lists::TItems bitrates(lists::AmrBitrates().begin() + 1, lists::AmrBitrates().end());
  FillRowLists(c, AudioOnlyRow("amr_nb", Pick(bitrates, "5900 bps"), PickAt({"8000  Hz", "16000 Hz"}, 0),
                               TChannelRule::Keep));
}

}  // namespace profiles
