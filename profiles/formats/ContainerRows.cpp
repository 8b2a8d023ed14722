// The rows named after a container: AVI, QuickTime, MPEG, Real, Windows
// Media, Flash, the discs and 3GP.
#include "profiles/formats/Profiles.h"
#include "profiles/formats/RowLists.h"

namespace profiles {

namespace {

// The shape of most container rows: the full size, frame-rate and audio
// bitrate lists (the video bitrates and sampling rates unless the row has its
// own), an item selected by its text in each; channels and aspect reset.
struct TFullLists {
  lists::TItems VideoCodecs, AudioCodecs;
  const char *Size, *VideoBitrate, *FrameRate, *AudioBitrate, *SamplingRate;
  lists::TItems VideoBitrates = lists::FullVideoBitrates();
  lists::TItems SamplingRates = lists::SamplingRates();
};

void FillFullLists(TProfileControls& c, TFullLists row) {
  FillRowLists(c, {PickAt(std::move(row.VideoCodecs), 0), Pick(lists::FullSizes(), row.Size),
                   Pick(std::move(row.VideoBitrates), row.VideoBitrate), Pick(lists::FrameRates(), row.FrameRate),
                   PickAt(std::move(row.AudioCodecs), 0), Pick(lists::AudioBitrates(), row.AudioBitrate),
                   Pick(std::move(row.SamplingRates), row.SamplingRate), TChannelRule::Reset});
}

// The disc shape: MPEG-2 audio, one video bitrate, 44100 Hz only; channels
// and aspect are left as they are.
void FillDisc(TProfileControls& c, const char* videoCodec, const char* size, const char* videoBitrate) {
  FillRowLists(c, {PickAt({videoCodec}, 0), Pick(lists::DiscSizes(), size), PickAt({videoBitrate}, 0),
                   Pick(lists::DiscFrameRates(), "29.97 fps [NTSC]"), PickAt({"mp2"}, 0),
                   Pick(lists::AudioBitrates(), "224 Kbps"), PickAt({"44100 Hz"}, 0), TChannelRule::Keep});
}

}  // namespace

// kind "divx", "xvid", "uncompress"; any other text is "normal". The AVI
// video bitrates are the full list without "1600 Kbps" and "2000 Kbps".
void FillAVI(TProfileControls& c, const std::string& kind) {
  const bool divx = kind == "divx", xvid = kind == "xvid", uncompress = kind == "uncompress";
  FillFullLists(c, {divx ? lists::TItems{"MPEG4"} : xvid ? lists::TItems{"XVID"}
                    : uncompress                         ? lists::TItems{"RAWVIDEO"}
                                                         : lists::TItems{"MPEG4", "H264"},
                    divx || xvid ? lists::TItems{"mp3"} : lists::TItems{"pcm_s16le", "mp3", "mp2", "ac3"},
                    "Original Video Size", "1200 Kbps", "Auto", "128 Kbps", "48000 Hz",
                    {"192 Kbps", "200 Kbps", "216 Kbps", "384 Kbps", "512 Kbps", "640 Kbps", "768 Kbps",
                     "1000 Kbps", "1200 Kbps", "1500 Kbps", "2500 Kbps"}});
}

// The QuickTime family: MPEG-4 AAC audio.
void FillMOV(TProfileControls& c) {
  FillFullLists(c, {{"MPEG4"}, {"mpeg4aac"}, "Original Video Size", "1200 Kbps", "Auto", "128 Kbps", "44100 Hz"});
}
void FillMP4(TProfileControls& c) {
  FillFullLists(c, {{"MPEG4", "H264", "XVid"}, {"mpeg4aac"}, "Original Video Size", "1200 Kbps", "Auto", "128 Kbps",
                    "44100 Hz"});
}

// variant "mpeg1"; any other text is "mpeg2".
void FillMPEG(TProfileControls& c, const std::string& variant) {
  const bool mpeg1 = variant == "mpeg1";
  FillFullLists(c, {{mpeg1 ? "MPEG1VIDEO" : "MPEG2VIDEO"}, mpeg1 ? lists::TItems{"mp2"} : lists::TItems{"mp2", "ac3"},
                    "320 x 240 (VGA)", mpeg1 ? "1600 Kbps" : "2000 Kbps", "25.0 fps", "192 Kbps", "44100 Hz"});
}

// The three lowest video bitrates carry two spaces before "Kbps".
void FillRealVideo(TProfileControls& c) {
  FillFullLists(c, {{"RV10", "RV20"}, {"ac3"}, "320 x 240 (VGA)", "384  Kbps", "Auto", "128 Kbps", "48000 Hz",
                    {"384  Kbps", "400  Kbps", "600  Kbps", "1200 Kbps", "1800 Kbps", "2200 Kbps", "2600 Kbps",
                     "3000 Kbps"},
                    lists::WavSamplingRates()});
}

void FillWMV(TProfileControls& c) {
  FillFullLists(c, {{"WMV2"}, {"wmav2"}, "320 x 240 (VGA)", "1200 Kbps", "Auto", "128 Kbps", "48000 Hz"});
}

// Flash takes MP3 at 11025, 22050 and 44100 Hz only. The SWF and FLV rows.
void FillFlash(TProfileControls& c) {
  FillFullLists(c, {{"FLV"}, {"mp3"}, "Original Video Size", "200 Kbps", "15.0 fps", "64 Kbps", "44100 Hz",
                    lists::FullVideoBitrates(), {"11025 Hz", "22050 Hz", "44100 Hz"}});
}

// "ASF" is a no-video container for the reading, so only the audio lists
// reach the output; no video bitrate is selected.
void FillASF(TProfileControls& c) {
  FillFullLists(c, {{"MSMPEG4"}, {"mp3"}, "Original Video Size", "", "Auto", "128 Kbps", "48000 Hz",
                    {"1200 Kbps", "1500 Kbps", "2000 Kbps", "2500 Kbps", "3000 Kbps"}});
}

void FillVideoCD(TProfileControls& c) { FillDisc(c, "MPEG1VIDEO", "352 x 240", "1150 Kbps"); }
void FillSuperVideoCD(TProfileControls& c) { FillDisc(c, "MPEG2VIDEO", "480 x 480", "2040 Kbps"); }

// No size is selected: the reading then asks for no frame size and the
// source's size stays. Channels and aspect are left as they are.
void FillDVD(TProfileControls& c) {
  lists::TItems sizes = lists::DiscSizes();
  sizes.insert(sizes.end(), {"724 x 480", "724 x 576"});
  FillRowLists(c, {PickAt({"MPEG2VIDEO"}, 0), PickAt(std::move(sizes), -1), PickAt({"6000 Kbps"}, 0),
                   Pick(lists::DiscFrameRates(), "29.97 fps [NTSC]"), PickAt({"ac3", "mp2"}, 0),
                   Pick(lists::AudioBitrates(), "224 Kbps"),
                   Pick({"44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"}, "48000 Hz"), TChannelRule::Keep});
}

// The 3GP and 3G2 rows (read by Get3GPCodec): AMR-NB is mono only. The
// sampling items say "bps"; only their leading number is read.
void Fill3GP(TProfileControls& c) {
  FillRowLists(c, {PickAt({"MPEG4", "H263", "H264"}, 0),
                   Pick({"128 x 96 (SQCIF)", "160 x 120 (QVGA)", "176 x 144 (QCIF)", "208 x 176", "220 x 176",
                         "320 x 240 (VGA)", "352 x 288 (CIF)"},
                        "176 x 144 (QCIF)"),
                   Pick({"48 Kbps", "64 Kbps", "96 Kbps", "128 Kbps", "256 Kbps", "512 Kbps"}, "128 Kbps"),
                   PickAt({"Auto", "11 fps", "14.985 fps", "15 fps"}, 0), PickAt({"amr_nb", "mpeg4aac"}, 0),
                   Pick(lists::AmrBitrates(), "7400 bps"), PickAt({"8000  bps", "16000 bps"}, 0),
                   TChannelRule::Mono});
}

}  // namespace profiles
