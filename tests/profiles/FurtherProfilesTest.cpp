// The profiles of the format table's rows that the catalogue does not offer:
// each routine's lists and defaults, what it does to the channel and aspect
// choices, and what the row's reading makes of the defaults.
#include <gtest/gtest.h>

#include "profiles/FillComboOutputFormat.h"
#include "profiles/GetAudioVideoCodec.h"
#include "profiles/OutputFormats.h"
#include "profiles/formats/Profiles.h"

namespace {

using namespace profiles;
using Items = std::vector<std::string>;

// The general size list, shared by the AVI, MOV, MP4, MPEG, RM, WMV, FLV and ASF rows. Its first
// item, "Original Video Size", is read as an empty frame size, so the source keeps its size. The
// rows' Reading entries show this for AVI, MOV, MP4, FLV and ASF, where the default is that item
// and frameSize is "".
const Items kFullSizes = {"Original Video Size", "128 x 96 (SQCIF)", "160 x 120 (QVGA)", "176 x 120",
                          "176 x 144 (QCIF)",    "192 x 144",        "208 x 176",        "220 x 176",
                          "240 x 180",           "320 x 200",        "320 x 240 (VGA)",  "352 x 240",
                          "352 x 288 (CIF)",     "480 x 272",        "480 x 360",        "480 x 480",
                          "480 x 576",           "624 x 352",        "640 x 352",        "640 x 480",
                          "704 x 576 (4CIF)",    "720 x 480",        "720 x 576"};
// The general video bitrate list. kAviVideoBitrates below is the same list without "1600 Kbps" and
// "2000 Kbps". Lists are compared item by item, so these two may not be swapped.
const Items kFullVideoBitrates = {"192 Kbps", "200 Kbps",  "216 Kbps",  "384 Kbps",  "512 Kbps",
                                  "640 Kbps", "768 Kbps",  "1000 Kbps", "1200 Kbps", "1500 Kbps",
                                  "1600 Kbps", "2000 Kbps", "2500 Kbps"};
// The frame rates offered by most video rows, with "Auto" first. No output field receives a frame
// rate, so these items are checked only as combo contents.
const Items kFrameRates = {"Auto", "14.985 fps", "15.0 fps", "23.975 fps", "25.0 fps", "29.97 fps", "30.0 fps"};
// The general audio bitrates. "Kbps" items are read in thousands, so "128 Kbps" becomes an
// audioBitrate of 128000.
const Items kAudioBitrates = {"32 Kbps",  "40 Kbps",  "48 Kbps",  "64 Kbps",  "80 Kbps",  "96 Kbps", "112 Kbps",
                              "128 Kbps", "160 Kbps", "192 Kbps", "224 Kbps", "256 Kbps", "320 Kbps"};
// The usual sampling rates. "48000 Hz" is read as 48000.
const Items kSamplingRates = {"8000 Hz",  "16000 Hz", "22050 Hz", "32000 Hz",
                              "44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"};
// Differs from kSamplingRates only by the two spaces in "8000  Hz". The combo items are compared
// as exact strings, so that spacing must stay as the routines fill it.
const Items kWavSamplingRates = {"8000  Hz", "16000 Hz", "22050 Hz", "32000 Hz",
                                 "44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"};
// The sizes offered by the Video CD and Super Video CD rows. The DVD row lists these plus "724 x
// 480" and "724 x 576".
const Items kDiscSizes = {"128 x 96 (SQCIF)", "176 x 144 (QCIF)", "352 x 240", "352 x 288 (CIF)",
                          "480 x 272",        "480 x 480",        "640 x 480", "704 x 576 (4CIF)"};
// The disc frame rates, used by the Video CD, Super Video CD and DVD rows, each with "29.97 fps
// [NTSC]" as the default.
const Items kDiscFrameRates = {"23.976 fps [NTSC]", "24 fps", "25 fps [PAL]", "29.97 fps [NTSC]",
                               "30.0 fps",          "50 fps", "59.94 fps"};
// AMR bitrates, given in bps rather than Kbps. The reading takes them as bits, so "7400 bps" gives
// 7400, not 7400000. The BlackBerry AMR row uses this list without its first item.
const Items kAmrBitrates = {"4750 bps", "5150 bps", "5900 bps", "6700 bps",
                            "7400 bps", "7950 bps", "10200 bps", "12200 bps"};
// The AVI family's video bitrates, which stop at 2500 Kbps.
const Items kAviVideoBitrates = {"192 Kbps", "200 Kbps", "216 Kbps",  "384 Kbps",  "512 Kbps", "640 Kbps",
                                 "768 Kbps", "1000 Kbps", "1200 Kbps", "1500 Kbps", "2500 Kbps"};
// The 3GP sizes. The default "176 x 144 (QCIF)" is read as "176x144": the spaces and the bracketed
// name are dropped.
const Items k3gpSizes = {"128 x 96 (SQCIF)", "160 x 120 (QVGA)", "176 x 144 (QCIF)", "208 x 176",
                         "220 x 176",        "320 x 240 (VGA)",  "352 x 288 (CIF)"};
// The first item ends in a space, and the Zune rows select it with that space. It still reads as
// "320x240".
const Items kZuneSizes = {"320 x 240 ", "640 x 480"};
// Video bitrates for the three Zune rows. The defaults are "1500 Kbps" for the MPEG-4 rows and
// "1200 Kbps" for the WMV row.
const Items kZuneVideoBitrates = {"256 Kbps", "512 Kbps", "768 Kbps", "1200 Kbps", "1500 Kbps", "2000 Kbps"};
// The PSP sizes, written without the bracketed names that the general list carries.
const Items kPspSizes = {"160 x 112", "320 x 240", "368 x 208", "480 x 272"};
// Audio bitrates for the three PSP rows, each defaulting to "64 Kbps".
const Items kPspAudioBitrates = {"32 Kbps", "48 Kbps", "64 Kbps", "96 Kbps", "128 Kbps", "160 Kbps"};
// Video bitrates shared by the three PS3 rows.
const Items kPs3VideoBitrates = {"1200 Kbps", "1500 Kbps", "2000 Kbps", "2500 Kbps", "3000 Kbps"};
// Sizes for the Archos and Creative rows. "720 x 480" comes before "640 x 480" here, and the exact
// comparison keeps that order.
const Items kArchosSizes = {"Auto", "160 x 120", "320 x 240", "480 x 272", "720 x 480", "640 x 480"};
// Video bitrates for the BlackBerry MP4 and AVI rows, defaulting to "300 Kbps".
const Items kBlackBerryVideoBitrates = {"80 Kbps", "120 Kbps", "200 Kbps", "256 Kbps", "300 Kbps", "512 Kbps"};
// Sizes for the BlackBerry MP4 and 3GP rows. The AVI row offers only "176 x 144".
const Items kBlackBerrySizes = {"176 x 144", "240 x 180", "320 x 240"};
// Frame rates for the BlackBerry MP4 and AVI rows, defaulting to "24 fps".
const Items kBlackBerryFrameRates = {"11 fps", "15 fps", "20 fps", "24 fps", "25 fps"};
// Audio bitrates for the BlackBerry MP4 and AVI rows, defaulting to "80 Kbps".
const Items kBlackBerryAudioBitrates = {"40 Kbps", "48 Kbps", "64 Kbps", "80 Kbps", "96 Kbps", "112 Kbps"};

// A combo box's items and the selected text ("" for none).
struct List {
  // The exact item strings a combo must hold, in order.
  Items items;
  // The expected Text(). When it is empty, ExpectList also requires ItemIndex -1.
  std::string selected;
};
// The state of a video combo after an audio-only row: no items and nothing selected.
const List kCleared = {{}, ""};

// What a profile does to the user's "Mono" and "16:9".
enum Keeps { kResets, kUntouched, kMonoAspectUntouched };

// The TOutputOptions fields that ReadOutputProfile fills when the row's own defaults are left
// selected.
struct Reading {
  // Codec names as the reading gives them, which can differ from the list text: "mp3" reads as
  // "libmp3lame" and "mpeg4aac" as "libfaac". An empty frameSize leaves the source size.
  std::string videoCodec, audioCodec, frameSize;
  // Bitrates in bits per second: "1200 Kbps" gives 1200000, and "4750 bps" gives 4750. Video
  // bitrate is 0 when no video bitrate is selected or the lists are cleared. Channels is 2 where
  // the profile resets to Stereo and 1 where the earlier "Mono" stays or the reading forces mono.
  int videoBitrate, audioBitrate, sampleRate, channels;
  // True for ASF and the audio-only rows.
  bool disableVideo;
};

// One routine's expected result. The caption picks the row, and container is compared with
// OutputContainer.
struct RowCase {
  std::string caption, container;
  // The expected lists for the seven combos in the order ExpectList checks them. The channel and
  // aspect combos are checked through keeps.
  List videoCodec, size, videoBitrate, frameRate, audioCodec, audioBitrate, samplingRate;
  // Only equality with kResets is tested. kUntouched and kMonoAspectUntouched both expect "Mono"
  // and aspect index 2.
  Keeps keeps;
  // ReadOutputProfile also forces some values. For example, the AMR rows read as mono, which the
  // AmrIsReadAsMono test checks separately.
  Reading reading;  // at the defaults, from the state the profile leaves
};

// One row of each profile routine (the rows that share a routine are in
// SharedRoutinesGiveTheSameLists below).
const std::vector<RowCase> kRows = {
    {"3GP - Mobile Video Format (*.3gp)", "3GP", {{"MPEG4", "H263", "H264"}, "MPEG4"}, {k3gpSizes, "176 x 144 (QCIF)"},
     {{"48 Kbps", "64 Kbps", "96 Kbps", "128 Kbps", "256 Kbps", "512 Kbps"}, "128 Kbps"},
     {{"Auto", "11 fps", "14.985 fps", "15 fps"}, "Auto"}, {{"amr_nb", "mpeg4aac"}, "amr_nb"},
     {kAmrBitrates, "7400 bps"}, {{"8000  bps", "16000 bps"}, "8000  bps"}, kMonoAspectUntouched,
     {"mpeg4", "libamr_nb", "176x144", 128000, 7400, 8000, 1, false}},
    {"AVI - Audio Video Interleave (*.avi)", "AVI", {{"MPEG4", "H264"}, "MPEG4"}, {kFullSizes, "Original Video Size"},
     {kAviVideoBitrates, "1200 Kbps"}, {kFrameRates, "Auto"}, {{"pcm_s16le", "mp3", "mp2", "ac3"}, "pcm_s16le"},
     {kAudioBitrates, "128 Kbps"}, {kSamplingRates, "48000 Hz"}, kResets,
     {"mpeg4", "pcm_s16le", "", 1200000, 128000, 48000, 2, false}},
    {"AVI - DivX Video (*.avi)", "AVI", {{"MPEG4"}, "MPEG4"}, {kFullSizes, "Original Video Size"},
     {kAviVideoBitrates, "1200 Kbps"}, {kFrameRates, "Auto"}, {{"mp3"}, "mp3"}, {kAudioBitrates, "128 Kbps"},
     {kSamplingRates, "48000 Hz"}, kResets, {"mpeg4", "libmp3lame", "", 1200000, 128000, 48000, 2, false}},
    {"AVI - XviD Video (*.avi)", "AVI", {{"XVID"}, "XVID"}, {kFullSizes, "Original Video Size"},
     {kAviVideoBitrates, "1200 Kbps"}, {kFrameRates, "Auto"}, {{"mp3"}, "mp3"}, {kAudioBitrates, "128 Kbps"},
     {kSamplingRates, "48000 Hz"}, kResets, {"libxvid", "libmp3lame", "", 1200000, 128000, 48000, 2, false}},
    {"AVI - Uncompress (*.avi)", "AVI", {{"RAWVIDEO"}, "RAWVIDEO"}, {kFullSizes, "Original Video Size"},
     {kAviVideoBitrates, "1200 Kbps"}, {kFrameRates, "Auto"}, {{"pcm_s16le", "mp3", "mp2", "ac3"}, "pcm_s16le"},
     {kAudioBitrates, "128 Kbps"}, {kSamplingRates, "48000 Hz"}, kResets,
     {"rawvideo", "pcm_s16le", "", 1200000, 128000, 48000, 2, false}},
    {"MOV - QuickTime Video (*.mov)", "MOV", {{"MPEG4"}, "MPEG4"}, {kFullSizes, "Original Video Size"},
     {kFullVideoBitrates, "1200 Kbps"}, {kFrameRates, "Auto"}, {{"mpeg4aac"}, "mpeg4aac"},
     {kAudioBitrates, "128 Kbps"}, {kSamplingRates, "44100 Hz"}, kResets,
     {"mpeg4", "libfaac", "", 1200000, 128000, 44100, 2, false}},
    {"MP4 - MPEG4 Video (*.mp4)", "MP4", {{"MPEG4", "H264", "XVid"}, "MPEG4"}, {kFullSizes, "Original Video Size"},
     {kFullVideoBitrates, "1200 Kbps"}, {kFrameRates, "Auto"}, {{"mpeg4aac"}, "mpeg4aac"},
     {kAudioBitrates, "128 Kbps"}, {kSamplingRates, "44100 Hz"}, kResets,
     {"mpeg4", "libfaac", "", 1200000, 128000, 44100, 2, false}},
    {"MPEG-1 Movie (*.mpg)", "MPG", {{"MPEG1VIDEO"}, "MPEG1VIDEO"}, {kFullSizes, "320 x 240 (VGA)"},
     {kFullVideoBitrates, "1600 Kbps"}, {kFrameRates, "25.0 fps"}, {{"mp2"}, "mp2"}, {kAudioBitrates, "192 Kbps"},
     {kSamplingRates, "44100 Hz"}, kResets, {"mpeg1video", "mp2", "320x240", 1600000, 192000, 44100, 2, false}},
    {"MPEG-2 Movie (*.mpg)", "MPG", {{"MPEG2VIDEO"}, "MPEG2VIDEO"}, {kFullSizes, "320 x 240 (VGA)"},
     {kFullVideoBitrates, "2000 Kbps"}, {kFrameRates, "25.0 fps"}, {{"mp2", "ac3"}, "mp2"},
     {kAudioBitrates, "192 Kbps"}, {kSamplingRates, "44100 Hz"}, kResets,
     {"mpeg2video", "mp2", "320x240", 2000000, 192000, 44100, 2, false}},
    {"RM - Real Video (*.rm)", "RM", {{"RV10", "RV20"}, "RV10"}, {kFullSizes, "320 x 240 (VGA)"},
     {{"384  Kbps", "400  Kbps", "600  Kbps", "1200 Kbps", "1800 Kbps", "2200 Kbps", "2600 Kbps", "3000 Kbps"},
      "384  Kbps"},
     {kFrameRates, "Auto"}, {{"ac3"}, "ac3"}, {kAudioBitrates, "128 Kbps"}, {kWavSamplingRates, "48000 Hz"}, kResets,
     {"rv10", "ac3", "320x240", 384000, 128000, 48000, 2, false}},
    {"WMV - Windows Media Video (*.wmv)", "WMV", {{"WMV2"}, "WMV2"}, {kFullSizes, "320 x 240 (VGA)"},
     {kFullVideoBitrates, "1200 Kbps"}, {kFrameRates, "Auto"}, {{"wmav2"}, "wmav2"}, {kAudioBitrates, "128 Kbps"},
     {kSamplingRates, "48000 Hz"}, kResets, {"wmv2", "wmav2", "320x240", 1200000, 128000, 48000, 2, false}},
    {"FLV - Flash Video (*.flv)", "FLV", {{"FLV"}, "FLV"}, {kFullSizes, "Original Video Size"},
     {kFullVideoBitrates, "200 Kbps"}, {kFrameRates, "15.0 fps"}, {{"mp3"}, "mp3"}, {kAudioBitrates, "64 Kbps"},
     {{"11025 Hz", "22050 Hz", "44100 Hz"}, "44100 Hz"}, kResets,
     {"flv", "libmp3lame", "", 200000, 64000, 44100, 2, false}},
    {"Video CD (*.mpg)", "MPG", {{"MPEG1VIDEO"}, "MPEG1VIDEO"}, {kDiscSizes, "352 x 240"}, {{"1150 Kbps"}, "1150 Kbps"},
     {kDiscFrameRates, "29.97 fps [NTSC]"}, {{"mp2"}, "mp2"}, {kAudioBitrates, "224 Kbps"},
     {{"44100 Hz"}, "44100 Hz"}, kUntouched, {"mpeg1video", "mp2", "352x240", 1150000, 224000, 44100, 1, false}},
    {"Super Video CD (*.mpg)", "MPG", {{"MPEG2VIDEO"}, "MPEG2VIDEO"}, {kDiscSizes, "480 x 480"},
     {{"2040 Kbps"}, "2040 Kbps"}, {kDiscFrameRates, "29.97 fps [NTSC]"}, {{"mp2"}, "mp2"},
     {kAudioBitrates, "224 Kbps"}, {{"44100 Hz"}, "44100 Hz"}, kUntouched,
     {"mpeg2video", "mp2", "480x480", 2040000, 224000, 44100, 1, false}},
    // No size selected: an empty frame size, the source's size stays.
    {"DVD - VOB (*.vob)", "VOB", {{"MPEG2VIDEO"}, "MPEG2VIDEO"},
     {{"128 x 96 (SQCIF)", "176 x 144 (QCIF)", "352 x 240", "352 x 288 (CIF)", "480 x 272", "480 x 480", "640 x 480",
       "704 x 576 (4CIF)", "724 x 480", "724 x 576"},
      ""},
     {{"6000 Kbps"}, "6000 Kbps"}, {kDiscFrameRates, "29.97 fps [NTSC]"}, {{"ac3", "mp2"}, "ac3"},
     {kAudioBitrates, "224 Kbps"}, {{"44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"}, "48000 Hz"}, kUntouched,
     {"mpeg2video", "ac3", "", 6000000, 224000, 48000, 1, false}},
    // No video bitrate selected; "ASF" drops the video anyway.
    {"ASF - Advance Streaming Format (*.asf)", "ASF", {{"MSMPEG4"}, "MSMPEG4"}, {kFullSizes, "Original Video Size"},
     {{"1200 Kbps", "1500 Kbps", "2000 Kbps", "2500 Kbps", "3000 Kbps"}, ""}, {kFrameRates, "Auto"},
     {{"mp3"}, "mp3"}, {kAudioBitrates, "128 Kbps"}, {kSamplingRates, "48000 Hz"}, kResets,
     {"msmpeg4", "libmp3lame", "", 0, 128000, 48000, 2, true}},
    {"AU - SUN Audio (*.au)", "AU", kCleared, kCleared, kCleared, kCleared, {{"pcm_s16be"}, "pcm_s16be"},
     {kAudioBitrates, "128 Kbps"}, {kSamplingRates, "48000 Hz"}, kResets,
     {"", "pcm_s16be", "", 0, 128000, 48000, 2, true}},
    {"OGG - Ogg Vorbis Audio (*.ogg)", "OGG", kCleared, kCleared, kCleared, kCleared, {{"vorbis"}, "vorbis"},
     {kAudioBitrates, "160 Kbps"}, {kSamplingRates, "48000 Hz"}, kResets, {"", "vorbis", "", 0, 160000, 48000, 2, true}},
    {"RA - Real Audio (*.ra)", "RA", kCleared, kCleared, kCleared, kCleared, {{"ac3"}, "ac3"},
     {kAudioBitrates, "128 Kbps"}, {kWavSamplingRates, "48000 Hz"}, kResets, {"", "ac3", "", 0, 128000, 48000, 2, true}},
    {"WMA - Windows Media Audio (*.wma)", "WMA", kCleared, kCleared, kCleared, kCleared, {{"wmav2"}, "wmav2"},
     {kAudioBitrates, "128 Kbps"}, {kWavSamplingRates, "48000 Hz"}, kResets,
     {"", "wmav2", "", 0, 128000, 48000, 2, true}},
    {"MP2 - Mpeg Layer2 Audio (*.mp2)", "MP2", kCleared, kCleared, kCleared, kCleared, {{"mp2"}, "mp2"},
     {kAudioBitrates, "224 Kbps"}, {kSamplingRates, "48000 Hz"}, kResets, {"", "mp2", "", 0, 224000, 48000, 2, true}},
    {"Zune Mpeg4 Video (*.mp4)", "MP4", {{"MPEG4", "H264"}, "MPEG4"}, {kZuneSizes, "320 x 240 "},
     {kZuneVideoBitrates, "1500 Kbps"}, {{"29.97 fps"}, ""}, {{"mpeg4aac"}, "mpeg4aac"}, {kAudioBitrates, "128 Kbps"},
     {kWavSamplingRates, "44100 Hz"}, kResets, {"mpeg4", "libfaac", "320x240", 1500000, 128000, 44100, 2, false}},
    {"Zune Mpeg4 AVC Video (*.mp4)", "MP4", {{"H264"}, "H264"}, {kZuneSizes, "320 x 240 "},
     {kZuneVideoBitrates, "1500 Kbps"}, {{"29.97 fps"}, ""}, {{"mpeg4aac"}, "mpeg4aac"}, {kAudioBitrates, "128 Kbps"},
     {kWavSamplingRates, "44100 Hz"}, kResets, {"libx264", "libfaac", "320x240", 1500000, 128000, 44100, 2, false}},
    {"Zune WMV Windows Media Video (*.wmv)", "WMV", {{"WMV2"}, "WMV2"}, {kZuneSizes, "320 x 240 "},
     {kZuneVideoBitrates, "1200 Kbps"}, {kFrameRates, "Auto"}, {{"wmav2"}, "wmav2"}, {kAudioBitrates, "128 Kbps"},
     {kWavSamplingRates, "48000 Hz"}, kResets, {"wmv2", "wmav2", "320x240", 1200000, 128000, 48000, 2, false}},
    {"PSP Video - Good Quality (*.mp4)", "MP4", {{"MPEG4", "H264", "XVID"}, "MPEG4"}, {kPspSizes, "368 x 208"},
     {{"768 Kbps"}, "768 Kbps"}, {{"14.985 fps", "29.97 fps"}, "29.97 fps"}, {{"mpeg4aac"}, "mpeg4aac"},
     {kPspAudioBitrates, "64 Kbps"}, {{"24000 Hz"}, "24000 Hz"}, kResets,
     {"mpeg4", "libfaac", "368x208", 768000, 64000, 24000, 2, false}},
    {"PSP Video - Normal Quality (*.mp4)", "MP4", {{"MPEG4", "H264", "XVID"}, "MPEG4"}, {kPspSizes, "368 x 208"},
     {{"512 Kbps"}, "512 Kbps"}, {{"14.985 fps", "29.97 fps"}, "29.97 fps"}, {{"mpeg4aac"}, "mpeg4aac"},
     {kPspAudioBitrates, "64 Kbps"}, {{"24000 Hz"}, "24000 Hz"}, kResets,
     {"mpeg4", "libfaac", "368x208", 512000, 64000, 24000, 2, false}},
    {"PSP Video - Small File Size (*.mp4)", "MP4", {{"MPEG4", "H264", "XVID"}, "MPEG4"}, {kPspSizes, "160 x 112"},
     {{"216 Kbps"}, "216 Kbps"}, {{"14.985 fps", "29.97 fps"}, "29.97 fps"}, {{"mpeg4aac"}, "mpeg4aac"},
     {kPspAudioBitrates, "64 Kbps"}, {{"24000 Hz"}, "24000 Hz"}, kResets,
     {"mpeg4", "libfaac", "160x112", 216000, 64000, 24000, 2, false}},
    {"PS3 Video(480P) (*.mp4)", "MP4", {{"H264"}, "H264"}, {{"640 x 480", "720 x 480", "720 x 576"}, "720 x 480"},
     {kPs3VideoBitrates, "1200 Kbps"}, {{"29.97 fps"}, "29.97 fps"}, {{"mpeg4aac"}, "mpeg4aac"},
     {kAudioBitrates, "96 Kbps"}, {kWavSamplingRates, "44100 Hz"}, kResets,
     {"libx264", "libfaac", "720x480", 1200000, 96000, 44100, 2, false}},
    {"PS3 Video(720P) (*.mp4)", "MP4", {{"H264"}, "H264"}, {{"1280 x 720"}, "1280 x 720"},
     {kPs3VideoBitrates, "2000 Kbps"}, {{"29.97 fps"}, "29.97 fps"}, {{"mpeg4aac"}, "mpeg4aac"},
     {kAudioBitrates, "96 Kbps"}, {kWavSamplingRates, "44100 Hz"}, kResets,
     {"libx264", "libfaac", "1280x720", 2000000, 96000, 44100, 2, false}},
    {"PS3 Video(1080P) (*.mp4)", "MP4", {{"H264"}, "H264"}, {{"1920 x 1072"}, "1920 x 1072"},
     {kPs3VideoBitrates, "2000 Kbps"}, {{"29.97 fps"}, "29.97 fps"}, {{"mpeg4aac"}, "mpeg4aac"},
     {kAudioBitrates, "96 Kbps"}, {kWavSamplingRates, "44100 Hz"}, kResets,
     {"libx264", "libfaac", "1920x1072", 2000000, 96000, 44100, 2, false}},
    {"Archos AV500/GMini402 (*.avi)", "AVI", {{"MPEG4"}, "MPEG4"}, {kArchosSizes, "480 x 272"},
     {kFullVideoBitrates, "1200 Kbps"}, {kFrameRates, "Auto"}, {{"mp3", "mp2"}, "mp3"}, {kAudioBitrates, "128 Kbps"},
     {kSamplingRates, "48000 Hz"}, kUntouched, {"mpeg4", "libmp3lame", "480x272", 1200000, 128000, 48000, 1, false}},
    {"Archos AV700 (*.avi)", "AVI", {{"MPEG4"}, "MPEG4"}, {kArchosSizes, "720 x 480"},
     {{"1000 Kbps", "1200 Kbps", "1500 Kbps", "2000 Kbps", "2500 Kbps"}, "2000 Kbps"}, {kFrameRates, "Auto"},
     {{"mp3", "mp2"}, "mp3"}, {kAudioBitrates, "128 Kbps"}, {kSamplingRates, "48000 Hz"}, kUntouched,
     {"mpeg4", "libmp3lame", "720x480", 2000000, 128000, 48000, 1, false}},
    {"Creative Zen Vision (*.avi)", "AVI", {{"MPEG4"}, "MPEG4"}, {kArchosSizes, "640 x 480"},
     {kFullVideoBitrates, "1200 Kbps"}, {kFrameRates, "Auto"}, {{"mp3", "mp2"}, "mp3"}, {kAudioBitrates, "128 Kbps"},
     {kSamplingRates, "48000 Hz"}, kUntouched, {"mpeg4", "libmp3lame", "640x480", 1200000, 128000, 48000, 1, false}},
    {"BlackBerry MPEG-4 Video (*.mp4)", "MP4", {{"MPEG4"}, "MPEG4"}, {kBlackBerrySizes, "320 x 240"},
     {kBlackBerryVideoBitrates, "300 Kbps"}, {kBlackBerryFrameRates, "24 fps"}, {{"mpeg4aac"}, "mpeg4aac"},
     {kBlackBerryAudioBitrates, "80 Kbps"}, {kSamplingRates, "44100 Hz"}, kUntouched,
     {"mpeg4", "libfaac", "320x240", 300000, 80000, 44100, 1, false}},
    {"BlackBerry AVI Video (*.avi)", "AVI", {{"H263"}, "H263"}, {{"176 x 144"}, "176 x 144"},
     {kBlackBerryVideoBitrates, "300 Kbps"}, {kBlackBerryFrameRates, "24 fps"}, {{"mp3", "pcm_s16le"}, "mp3"},
     {kBlackBerryAudioBitrates, "80 Kbps"}, {kSamplingRates, "44100 Hz"}, kUntouched,
     {"h263", "libmp3lame", "176x144", 300000, 80000, 44100, 1, false}},
    // Read by the general reading: "4750 bps" is taken as bits.
    {"BlackBerry 3GP Video (*.3gp)", "3GP", {{"MPEG4", "H263"}, "MPEG4"}, {kBlackBerrySizes, "176 x 144"},
     {{"48 Kbps", "64 Kbps", "96 Kbps", "120 Kbps", "128 Kbps", "256 Kbps", "512 Kbps"}, "120 Kbps"},
     {{"Auto", "11 fps", "15 fps", "20 fps", "24 fps", "25 fps"}, "15 fps"}, {{"amr_nb", "mpeg4aac"}, "amr_nb"},
     {kAmrBitrates, "4750 bps"}, {{"8000  Hz", "16000 Hz"}, "8000  Hz"}, kUntouched,
     {"mpeg4", "libamr_nb", "176x144", 120000, 4750, 8000, 1, false}},
    {"BlackBerry AMR Audio", "AMR", kCleared, kCleared, kCleared, kCleared, {{"amr_nb"}, "amr_nb"},
     {Items(kAmrBitrates.begin() + 1, kAmrBitrates.end()), "5900 bps"}, {{"8000  Hz", "16000 Hz"}, "8000  Hz"},
     kUntouched, {"", "libamr_nb", "", 0, 5900, 8000, 1, true}},
};

// Chooses a row of the table as the command line does: a row the catalogue
// does not offer is added to this list first.
void ChooseRow(TMemoryControls& c, const std::string& caption) {
  // IndexOf gives a negative index for a caption not yet in the list, so the caption is added
  // first and the lookup below finds it.
  if (c.OutputFormat.IndexOf(caption) < 0) c.OutputFormat.Add(caption);
  // Selecting the item alone changes nothing else. ComboOutputFormatChange is what runs the row's
  // profile routine on the controls.
  c.OutputFormat.SetItemIndex(c.OutputFormat.IndexOf(caption));
  // ASSERT_TRUE leaves only this helper when it fails. The calling test goes on and reports
  // whatever state the controls are in.
  ASSERT_TRUE(ComboOutputFormatChange(c));
}

// Checks one combo against a List, naming it in each failure message so a row's failures can be
// told apart.
void ExpectList(const IComboBox& combo, const List& list, const char* name) {
  EXPECT_EQ(combo.Items(), list.items) << name;
  EXPECT_EQ(combo.Text(), list.selected) << name;
  // "Nothing selected" is expected to show both as empty text and as index -1.
  if (list.selected.empty()) {
    EXPECT_EQ(combo.ItemIndex(), -1) << name;
  }
}

// The combo state a profile leaves, to compare two routines' results.
std::vector<Items> Snapshot(const TMemoryControls& c) {
  // Records what a profile leaves on the controls, so two routines can be compared without knowing
  // their expected values.
  std::vector<Items> state;
  // Nine combos, including channels and aspect, so the Keeps behaviour is compared too.
  for (const IComboBox* combo : {&c.VideoCodec, &c.VideoSize, &c.VideoBitrate, &c.VideoFramerate, &c.AudioCodec,
                                 &c.AudioBitrate, &c.SamplingRate, &c.AudioChannels, &c.AspectRatio}) {
    // Each combo adds two entries, its items and then its index as a one-item list, for 18 in all.
    // Text and OutputContainer are not included.
    state.push_back(combo->Items());
    // No selection is recorded as {"-1"}, so "nothing selected" differs from a selection at index
    // 0.
    state.push_back({std::to_string(combo->ItemIndex())});
  }
  // Two snapshots compare equal only when every list and every index match.
  return state;
}

// Each row is checked on fresh controls, so no row inherits lists from the one before.
TEST(FurtherProfiles, ListsDefaultsAndReadingOfEachRoutine) {
  // SCOPED_TRACE puts the caption in every failure inside the loop.
  for (const auto& row : kRows) {
    SCOPED_TRACE(row.caption);
    TMemoryControls c;
    // Runs the change handler once on the fresh controls before the user's choices are set. Its
    // result is not checked.
    ComboOutputFormatChange(c);
    // The user's choices before the row: "Mono" and "16:9".
    c.AudioChannels.SetItemIndex(1);
    // Index 2 stands for "16:9".
    c.AspectRatio.SetItemIndex(2);
    // Only now does the row's routine run, so it sees the Mono and 16:9 choices it may reset or
    // keep.
    ChooseRow(c, row.caption);

    EXPECT_EQ(c.OutputContainer, row.container);
    ExpectList(c.VideoCodec, row.videoCodec, "video codec");
    ExpectList(c.VideoSize, row.size, "size");
    ExpectList(c.VideoBitrate, row.videoBitrate, "video bitrate");
    ExpectList(c.VideoFramerate, row.frameRate, "frame rate");
    ExpectList(c.AudioCodec, row.audioCodec, "audio codec");
    ExpectList(c.AudioBitrate, row.audioBitrate, "audio bitrate");
    ExpectList(c.SamplingRate, row.samplingRate, "sampling rate");
    EXPECT_EQ(c.AudioChannels.Items(), (Items{"Stereo", "Mono"}));
    // kResets rows must put the channels back to "Stereo". Other rows must keep the user's "Mono".
    EXPECT_EQ(c.AudioChannels.Text(), row.keeps == kResets ? "Stereo" : "Mono");
    // Likewise, kResets rows move the aspect to index 0, and the others keep index 2.
    EXPECT_EQ(c.AspectRatio.ItemIndex(), row.keeps == kResets ? 0 : 2);

    // The options start from ResetOutputOptions, so fields the reading does not set, such as
    // FrameRate, keep their reset values.
    component::TOutputOptions o;
    component::ResetOutputOptions(o);
    // Reads the combo state the routine left, without any further user change.
    ReadOutputProfile(c, o);
    const Reading& r = row.reading;
    // For example, the AVI row reads "MPEG4" as "mpeg4" and "pcm_s16le" unchanged.
    EXPECT_EQ(o.VideoCodec, r.videoCodec);
    EXPECT_EQ(o.AudioCodec, r.audioCodec);
    EXPECT_EQ(o.FrameSize, r.frameSize);
    // The ASF row has no video bitrate selected and expects 0 here, together with DisableVideo.
    EXPECT_EQ(o.VideoBitrate, r.videoBitrate);
    EXPECT_EQ(o.AudioBitrate, r.audioBitrate);
    EXPECT_EQ(o.AudioSampleRate, r.sampleRate);
    // This follows the channel combo as the Keeps value left it, unless the reading forces it, as
    // for AMR.
    EXPECT_EQ(o.AudioChannels, r.channels);
    EXPECT_EQ(o.DisableVideo, r.disableVideo);
    EXPECT_EQ(o.FrameRate, "");  // the frame-rate list reaches no field
  }
}

// Covers the whole format table, including rows that share a routine with another row.
TEST(FurtherProfiles, EveryRowHasARoutineAndRowsSharingOneGiveTheSameLists) {
  // Every row in OutputFormats(), catalogue rows included, must name a routine that
  // HasProfileRoutine knows.
  for (const auto& row : OutputFormats()) EXPECT_TRUE(HasProfileRoutine(row.Profile)) << row.Caption;
  // Each pair is a row and the row whose routine it shares, or whose lists it should match.
  const std::vector<std::pair<std::string, std::string>> twins = {
      {"3G2 - Mobile Video Format (*.3g2)", "3GP - Mobile Video Format (*.3gp)"},
      {"SWF - Flash Swf (*.swf)", "FLV - Flash Video (*.flv)"},
      {"PSP Video (*.mp4)", "PSP Video - Good Quality (*.mp4)"},
      {"PS3 Video (*.mp4)", "PS3 Video(480P) (*.mp4)"},
      {"iRiver PMP100 (*.avi)", "Creative Zen Vision (*.avi)"},
      {"Apple TV (*.mp4)", "Apple TV (Good Quality) (*.mp4)"},
      {"iPod Video For TV (*.mp4)", "iPod Extra (640 x 480) (*.mp4)"},
      // The iPod's Wide Screen variant overrides every value its base sets apart.
      {"iPod Wide Screen (*.mp4)", "iPod Touch Wide Screen (*.mp4)"},
  };
  // Structured bindings give the row caption and its twin caption.
  for (const auto& [row, twin] : twins) {
    SCOPED_TRACE(row);
    // Two fresh sets of controls, one per caption, so neither routine sees the other's lists.
    TMemoryControls a, b;
    // Both start from "Mono", so a routine that keeps or resets the channels does the same on both
    // sides.
    a.AudioChannels.SetItemIndex(1);
    // Same start as a, so the snapshots can differ only through the routines.
    b.AudioChannels.SetItemIndex(1);
    ChooseRow(a, row);
    ChooseRow(b, twin);
    // Lists and indexes of all nine combos must match.
    EXPECT_EQ(Snapshot(a), Snapshot(b));
    // Snapshot leaves out the container, so the row's container is checked against its own table
    // entry rather than the twin's.
    EXPECT_EQ(a.OutputContainer, FindOutputFormat(row)->Container);
  }
}

// Unlike the loop above, this compares readings rather than lists.
TEST(FurtherProfiles, AppleRowsReadLikeTheirTwins) {
  // One set of controls serves both rows, so the second ChooseRow must replace the first row's
  // lists.
  TMemoryControls c;
  ChooseRow(c, "iPod Wide Screen (*.mp4)");
  component::TOutputOptions o;
  component::ResetOutputOptions(o);
  // The Wide Screen row, read at its defaults.
  ReadOutputProfile(c, o);
  EXPECT_EQ(o.VideoCodec, "mpeg4");
  // A frame size not written as "W x H" in any list here. It comes from the row's device reading.
  EXPECT_EQ(o.FrameSize, "720x406");
  // -1 comes from this device reading and is not a channel count taken from the combo.
  EXPECT_EQ(o.AudioChannels, -1);  // the device reading

  // "iPod Video For TV" shows the iPod Extra lists and reads them as that
  // entry does, so its file keeps to the iPod's frame size too.
  ChooseRow(c, "iPod Video For TV (*.mp4)");
  // Freshly reset options, so nothing carries over from the Wide Screen reading into forTv.
  component::TOutputOptions forTv;
  component::ResetOutputOptions(forTv);
  ReadOutputProfile(c, forTv);
  EXPECT_EQ(forTv.VideoCodec, "mpeg4");
  EXPECT_EQ(forTv.AudioCodec, "libfaac");
  // The "640 x 480" default, read without spaces.
  EXPECT_EQ(forTv.FrameSize, "640x480");
  // The 1500 Kbps default, in bits per second.
  EXPECT_EQ(forTv.VideoBitrate, 1500000);
  EXPECT_EQ(forTv.AudioSampleRate, 44100);
}

// Zune Mpeg4 leaves a single "29.97 fps" frame rate with nothing selected. This checks that Zune
// WMV does not keep that list.
TEST(FurtherProfiles, ZuneWmvRefillsTheFrameRatesEveryTime) {
  TMemoryControls c;
  // The first row leaves the one-item frame rate list.
  ChooseRow(c, "Zune Mpeg4 Video (*.mp4)");
  ChooseRow(c, "Zune WMV Windows Media Video (*.wmv)");
  // The full general list is back after switching rows.
  EXPECT_EQ(c.VideoFramerate.Items(), kFrameRates);
  // Choosing the same row again, with its own list already showing, must refill the list once
  // more.
  ChooseRow(c, "Zune WMV Windows Media Video (*.wmv)");
  EXPECT_EQ(c.VideoFramerate.Items(), kFrameRates);
  // After the second fill the default "Auto" is selected again.
  EXPECT_EQ(c.VideoFramerate.Text(), "Auto");
}

// Both AMR rows leave the channel list showing "Stereo".
TEST(FurtherProfiles, AmrIsReadAsMonoWhateverTheChannelListShows) {
  for (const char* caption : {"BlackBerry AMR Audio", "BlackBerry 3GP Video (*.3gp)"}) {
    TMemoryControls c;
    ChooseRow(c, caption);
    // ASSERT stops this test when the list does not show "Stereo", since the mono check below
    // relies on it.
    ASSERT_EQ(c.AudioChannels.Text(), "Stereo") << caption;
    component::TOutputOptions o;
    // The options are not reset here. Only AudioChannels is checked, and the reading sets it.
    ReadOutputProfile(c, o);
    // Mono, although the combo shows "Stereo".
    EXPECT_EQ(o.AudioChannels, 1) << caption;
  }
}

// Two readings on one set of controls: an audio-only row first, then 3GP with user changes.
TEST(FurtherProfiles, OggDropsTheVideoAndTheAmrBitrateIsTakenInBits) {
  TMemoryControls c;
  ChooseRow(c, "OGG - Ogg Vorbis Audio (*.ogg)");
  component::TOutputOptions o;
  ReadOutputProfile(c, o);
  // OGG clears the video lists and its reading disables video.
  EXPECT_TRUE(o.DisableVideo);

  // The 3GP reading takes "12200 bps" as bits; a choice of "mpeg4aac" still
  // reads as the AMR encoder.
  ChooseRow(c, "3GP - Mobile Video Format (*.3gp)");
  // The highest AMR item, picked by text so the test does not depend on list order.
  c.AudioBitrate.SetItemIndex(c.AudioBitrate.IndexOf("12200 bps"));
  // Index 1 is "mpeg4aac" in the 3GP audio codec list {"amr_nb", "mpeg4aac"}.
  c.AudioCodec.SetItemIndex(1);
  // "H263" is the second of the three 3GP video codecs.
  c.VideoCodec.SetItemIndex(c.VideoCodec.IndexOf("H263"));
  component::TOutputOptions g;
  // These options start from default construction, with no reset.
  ReadOutputProfile(c, g);
  // "12200 bps" gives 12200 and is not multiplied by 1000.
  EXPECT_EQ(g.AudioBitrate, 12200);
  // The AMR encoder, even though "mpeg4aac" is selected.
  EXPECT_EQ(g.AudioCodec, "libamr_nb");
  // The user's video codec choice is read and lowercased.
  EXPECT_EQ(g.VideoCodec, "h263");
}

// An audio-only row empties the video combos. The next video row must fill them again.
TEST(FurtherProfiles, AFurtherRowAfterAnAudioRowRefillsTheVideoLists) {
  TMemoryControls c;
  ChooseRow(c, "WMA - Windows Media Audio (*.wma)");
  // WMA leaves the video codec combo with no items.
  EXPECT_EQ(c.VideoCodec.Count(), 0);
  ChooseRow(c, "Archos AV700 (*.avi)");
  // Archos AV700 offers only MPEG4.
  EXPECT_EQ(c.VideoCodec.Items(), Items{"MPEG4"});
  // The row's default size, picked from kArchosSizes after the lists were emptied.
  EXPECT_EQ(c.VideoSize.Text(), "720 x 480");
}

}  // namespace
