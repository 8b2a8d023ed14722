/*
 * Holds every output format as one constant array; each row pairs a caption and container with its
 * stored number, a routine that fills the window's lists, one that reads them into the output
 * record, and an optional Apple player. Capture-less lambdas convert to the plain function
 * pointers the rows store, so a variant shares one fill routine with a fixed argument. Some rows
 * fill identically: "iPod Video For TV" as "iPod Extra", "Apple TV" as its Good Quality row, "PSP
 * Video" as Good Quality, "PS3 Video" as 480P, SWF and FLV with FillFlash. The numbers are not
 * contiguous and must stay as written, since stored settings name rows by them.
 */
#include "profiles/formats/FormatTable.h"

#include "profiles/AppleModern.h"
#include "profiles/GetAudioVideoCodec.h"
#include "profiles/formats/Profiles.h"

namespace profiles {

namespace {

using C = TProfileControls;

// Every row, searched in order: first those the catalogue offers among
// others, then those only the command line's --all reaches. Append new rows
// at the end with a number not used before.
constexpr TFormatRow kFormatRows[] = {
    {"3GP - Mobile Video Format (*.3gp)", "3GP", 0, Fill3GP, Get3GPCodec, nullptr},
    {"3G2 - Mobile Video Format (*.3g2)", "3G2", 1, Fill3GP, Get3GPCodec, nullptr},
    {"iPod (*.mp4)", "MP4", 3, [](C& c) { FillAppleiPod(c, "Normal"); }, GetMP4DeviceCodec, &kIpodPlayer},
    {"iPod Extra (640 x 480) (*.mp4)", "MP4", 4, [](C& c) { FillAppleiPod(c, "Extra"); }, GetMP4DeviceCodec,
     &kIpodPlayer},
    {"iPod Wide Screen (*.mp4)", "MP4", 5, [](C& c) { FillAppleiPod(c, "Wide Screen"); }, GetMP4DeviceCodec,
     &kIpodPlayer},
    // Read as "iPod Extra", whose lists it shows.
    {"iPod Video For TV (*.mp4)", "MP4", 6, [](C& c) { FillAppleiPod(c, "Extra"); }, GetMP4DeviceCodec,
     &kIpodPlayer},
    {"Apple TV H264 (320 x 240) (*.mp4)", "MP4", 7, [](C& c) { FillAppleTVh264(c, "320 x 240"); },
     GetMP4DeviceCodec, &kAppleTvPlayer},
    {"Apple TV H264 (640 x 480) (*.mp4)", "MP4", 8, [](C& c) { FillAppleTVh264(c, "640 x 480"); },
     GetMP4DeviceCodec, &kAppleTvPlayer},
    {"Apple TV H264 (1280 x 720) (*.mp4)", "MP4", 9, [](C& c) { FillAppleTVh264(c, "1280 x 720"); },
     GetMP4DeviceCodec, &kAppleTvPlayer},
    {"Apple TV (*.mp4)", "MP4", 10, [](C& c) { FillAppleTV(c, "Good"); }, GetMP4DeviceCodec, &kAppleTvPlayer},
    {"Apple TV (Normal Quality) (*.mp4)", "MP4", 11, [](C& c) { FillAppleTV(c, "Normal"); }, GetMP4DeviceCodec,
     &kAppleTvPlayer},
    {"Apple TV (Good Quality) (*.mp4)", "MP4", 12, [](C& c) { FillAppleTV(c, "Good"); }, GetMP4DeviceCodec,
     &kAppleTvPlayer},
    {"iPod Touch (*.mp4)", "MP4", 13, [](C& c) { FillAppleiPodTOUCH(c, "Normal"); }, GetMP4DeviceCodec,
     &kIphonePlayer},
    {"iPod Touch Extra (640 x 480) (*.mp4)", "MP4", 14, [](C& c) { FillAppleiPodTOUCH(c, "Extra"); },
     GetMP4DeviceCodec, &kIphonePlayer},
    {"iPod Touch Wide Screen (*.mp4)", "MP4", 15, [](C& c) { FillAppleiPodTOUCH(c, "Wide Screen"); },
     GetMP4DeviceCodec, &kIphonePlayer},
    // The iPhone rows read their audio codec from the list, as other rows do.
    {"iPhone (*.mp4)", "MP4", 18, [](C& c) { FilliPhone(c, "480 x 320"); }, GetAudioVideoCodec, &kIphonePlayer},
    {"iPhone Extra (640 x 480) (*.mp4)", "MP4", 19, [](C& c) { FilliPhone(c, "640 x 480"); }, GetAudioVideoCodec,
     &kIphonePlayer},
    {"iPhone Wide Screen (*.mp4)", "MP4", 20, [](C& c) { FilliPhone(c, "720 x 480"); }, GetAudioVideoCodec,
     &kIphonePlayer},
    {"AVI - Audio Video Interleave (*.avi)", "AVI", 22, [](C& c) { FillAVI(c, "normal"); }, GetAudioVideoCodec,
     nullptr},
    {"AVI - DivX Video (*.avi)", "AVI", 23, [](C& c) { FillAVI(c, "divx"); }, GetAudioVideoCodec, nullptr},
    {"AVI - XviD Video (*.avi)", "AVI", 24, [](C& c) { FillAVI(c, "xvid"); }, GetAudioVideoCodec, nullptr},
    {"AVI - Uncompress (*.avi)", "AVI", 25, [](C& c) { FillAVI(c, "uncompress"); }, GetAudioVideoCodec, nullptr},
    {"MOV - QuickTime Video (*.mov)", "MOV", 26, FillMOV, GetAudioVideoCodec, nullptr},
    {"MP4 - MPEG4 Video (*.mp4)", "MP4", 27, FillMP4, GetAudioVideoCodec, nullptr},
    {"MPEG-1 Movie (*.mpg)", "MPG", 28, [](C& c) { FillMPEG(c, "mpeg1"); }, GetAudioVideoCodec, nullptr},
    {"MPEG-2 Movie (*.mpg)", "MPG", 29, [](C& c) { FillMPEG(c, "mpeg2"); }, GetAudioVideoCodec, nullptr},
    {"RM - Real Video (*.rm)", "RM", 30, FillRealVideo, GetAudioVideoCodec, nullptr},
    {"WMV - Windows Media Video (*.wmv)", "WMV", 31, FillWMV, GetAudioVideoCodec, nullptr},
    {"SWF - Flash Swf (*.swf)", "SWF", 32, FillFlash, GetAudioVideoCodec, nullptr},
    {"FLV - Flash Video (*.flv)", "FLV", 33, FillFlash, GetAudioVideoCodec, nullptr},
    {"Video CD (*.mpg)", "MPG", 34, FillVideoCD, GetAudioVideoCodec, nullptr},
    {"Super Video CD (*.mpg)", "MPG", 35, FillSuperVideoCD, GetAudioVideoCodec, nullptr},
    {"DVD - VOB (*.vob)", "VOB", 36, FillDVD, GetAudioVideoCodec, nullptr},
    {"AAC - Advance Audio Coding (*.aac)", "AAC", 37, FillAAC, GetAudioVideoCodec, nullptr},
    {"ASF - Advance Streaming Format (*.asf)", "ASF", 38, FillASF, GetAudioVideoCodec, nullptr},
    {"AU - SUN Audio (*.au)", "AU", 39, FillAU, GetAudioVideoCodec, nullptr},
    {"M4A - Mpeg4 Audio File (*.m4a)", "M4A", 40, FillM4A, GetAudioVideoCodec, nullptr},
    {"MP3 - Mpeg Layer3 Audio (*.mp3)", "MP3", 41, [](C& c) { FillMP3(c, "mp3"); }, GetAudioVideoCodec, nullptr},
    {"OGG - Ogg Vorbis Audio (*.ogg)", "OGG", 42, FillOGG, GetAudioVideoCodec, nullptr},
    {"RA - Real Audio (*.ra)", "RA", 43, FillRealAudio, GetAudioVideoCodec, nullptr},
    {"WAV - Waveform Audio (*.wav)", "WAV", 44, FillWAV, GetAudioVideoCodec, nullptr},
    {"WMA - Windows Media Audio (*.wma)", "WMA", 45, FillWMA, GetAudioVideoCodec, nullptr},
    {"MP2 - Mpeg Layer2 Audio (*.mp2)", "MP2", 46, [](C& c) { FillMP3(c, "mp2"); }, GetAudioVideoCodec, nullptr},
    {"Zune Mpeg4 Video (*.mp4)", "MP4", 49, FillZuneMPEG4, GetAudioVideoCodec, nullptr},
    {"Zune WMV Windows Media Video (*.wmv)", "WMV", 50, FillZuneWMV, GetAudioVideoCodec, nullptr},
    {"Zune Mpeg4 AVC Video (*.mp4)", "MP4", 51, FillZuneAVC, GetAudioVideoCodec, nullptr},
    {"PSP Video (*.mp4)", "MP4", 53, [](C& c) { FillPSP(c, "Good Quality"); }, GetAudioVideoCodec, nullptr},
    {"PSP Video - Good Quality (*.mp4)", "MP4", 54, [](C& c) { FillPSP(c, "Good Quality"); }, GetAudioVideoCodec,
     nullptr},
    {"PSP Video - Normal Quality (*.mp4)", "MP4", 55, [](C& c) { FillPSP(c, "Normal Quality"); },
     GetAudioVideoCodec, nullptr},
    {"PSP Video - Small File Size (*.mp4)", "MP4", 56, [](C& c) { FillPSP(c, "Small File Size"); },
     GetAudioVideoCodec, nullptr},
    {"PS3 Video (*.mp4)", "MP4", 58, [](C& c) { FillPS3(c, "480P"); }, GetAudioVideoCodec, nullptr},
    {"PS3 Video(480P) (*.mp4)", "MP4", 59, [](C& c) { FillPS3(c, "480P"); }, GetAudioVideoCodec, nullptr},
    {"PS3 Video(720P) (*.mp4)", "MP4", 60, [](C& c) { FillPS3(c, "720P"); }, GetAudioVideoCodec, nullptr},
    {"PS3 Video(1080P) (*.mp4)", "MP4", 61, [](C& c) { FillPS3(c, "1080P"); }, GetAudioVideoCodec, nullptr},
    {"Archos AV500/GMini402 (*.avi)", "AVI", 63, FillArchosAV500, GetAudioVideoCodec, nullptr},
    {"Archos AV700 (*.avi)", "AVI", 64, FillArchosAV700, GetAudioVideoCodec, nullptr},
    {"Creative Zen Vision (*.avi)", "AVI", 65, FillCreativeZenVision, GetAudioVideoCodec, nullptr},
    {"iRiver PMP100 (*.avi)", "AVI", 66, FilliRiverPMP100, GetAudioVideoCodec, nullptr},
    {"BlackBerry MPEG-4 Video (*.mp4)", "MP4", 67, FillBlackBerryMPEG4, GetAudioVideoCodec, nullptr},
    {"BlackBerry AVI Video (*.avi)", "AVI", 68, FillBlackBerryAVI, GetAudioVideoCodec, nullptr},
    {"BlackBerry 3GP Video (*.3gp)", "3GP", 69, FillBlackBerry3GP, GetAudioVideoCodec, nullptr},
    {"BlackBerry AMR Audio", "AMR", 70, FillBlackBerryAMR, GetAudioVideoCodec, nullptr},
    // Today's Apple players.
    {"iPhone & iPad (1080p H.264) (*.mp4)", "MP4", 71, [](C& c) { FillAppleModern(c, "iPhone"); },
     GetAppleModernCodec, &kIphoneIpadPlayer},
    {"Apple TV HD (1080p H.264, surround) (*.mp4)", "MP4", 72, [](C& c) { FillAppleModern(c, "Apple TV HD"); },
     GetAppleModernCodec, &kAppleTvHdPlayer},
    {"Apple TV 4K & iPhone (HEVC) (*.mp4)", "MP4", 73, [](C& c) { FillAppleModern(c, "Apple TV 4K"); },
     GetAppleModernCodec, &kAppleTv4kPlayer},
};

}  // namespace

// Returns a read-only span over the array; the array has static storage, so the span stays valid
// for the whole run. Its size comes from the array, so an appended row needs no change here. Every
// row sets Fill and Read, so callers can call them without a check, but Device is nullptr for most
// rows and must be tested.
std::span<const TFormatRow> FormatRows() { return kFormatRows; }

}  // namespace profiles
