/*
 * Maps each output format caption to a container code and a profile number, then dispatches on
 * that number. ApplyOutputProfile finds the row whose caption equals the format combo's text,
 * stores its container in OutputContainer and runs the profile routine, which fills the video and
 * audio combos. ReadOutputProfile finds the same row and runs the reading that turns those combos
 * into output options. HasProfileRoutine runs a routine on throwaway memory controls only to learn
 * whether the number has a case. ComboOutputFormatChange ties these to the list's change event and
 * remembers the last index that was not a separator.
 */
#include "profiles/OutputFormats.h"

#include "profiles/AppleModern.h"
#include "profiles/FillComboOutputFormat.h"
#include "profiles/GetAudioVideoCodec.h"
#include "profiles/Profiles.h"

namespace profiles {

namespace {

// Profile numbers are the switch keys below, not table positions: they skip 2, 16, 17, 21, 47, 48,
// 52, 57 and 62. A caption is found only by exact text, spacing and case included.
constexpr TheAVCodec kOutputFormats[] = {
    {"3GP - Mobile Video Format (*.3gp)", "3GP", 0},
    {"3G2 - Mobile Video Format (*.3g2)", "3G2", 1},
    {"iPod (*.mp4)", "MP4", 3},
    {"iPod Extra (640 x 480) (*.mp4)", "MP4", 4},
    {"iPod Wide Screen (*.mp4)", "MP4", 5},
    {"iPod Video For TV (*.mp4)", "MP4", 6},
    {"Apple TV H264 (320 x 240) (*.mp4)", "MP4", 7},
    {"Apple TV H264 (640 x 480) (*.mp4)", "MP4", 8},
    {"Apple TV H264 (1280 x 720) (*.mp4)", "MP4", 9},
    {"Apple TV (*.mp4)", "MP4", 10},
    {"Apple TV (Normal Quality) (*.mp4)", "MP4", 11},
    {"Apple TV (Good Quality) (*.mp4)", "MP4", 12},
    {"iPod Touch (*.mp4)", "MP4", 13},
    {"iPod Touch Extra (640 x 480) (*.mp4)", "MP4", 14},
    {"iPod Touch Wide Screen (*.mp4)", "MP4", 15},
    {"iPhone (*.mp4)", "MP4", 18},
    {"iPhone Extra (640 x 480) (*.mp4)", "MP4", 19},
    {"iPhone Wide Screen (*.mp4)", "MP4", 20},
    {"AVI - Audio Video Interleave (*.avi)", "AVI", 22},
    {"AVI - DivX Video (*.avi)", "AVI", 23},
    {"AVI - XviD Video (*.avi)", "AVI", 24},
    {"AVI - Uncompress (*.avi)", "AVI", 25},
    {"MOV - QuickTime Video (*.mov)", "MOV", 26},
    {"MP4 - MPEG4 Video (*.mp4)", "MP4", 27},
    {"MPEG-1 Movie (*.mpg)", "MPG", 28},
    {"MPEG-2 Movie (*.mpg)", "MPG", 29},
    {"RM - Real Video (*.rm)", "RM", 30},
    {"WMV - Windows Media Video (*.wmv)", "WMV", 31},
    {"SWF - Flash Swf (*.swf)", "SWF", 32},
    {"FLV - Flash Video (*.flv)", "FLV", 33},
    {"Video CD (*.mpg)", "MPG", 34},
    {"Super Video CD (*.mpg)", "MPG", 35},
    {"DVD - VOB (*.vob)", "VOB", 36},
    {"AAC - Advance Audio Coding (*.aac)", "AAC", 37},
    {"ASF - Advance Streaming Format (*.asf)", "ASF", 38},
    {"AU - SUN Audio (*.au)", "AU", 39},
    {"M4A - Mpeg4 Audio File (*.m4a)", "M4A", 40},
    {"MP3 - Mpeg Layer3 Audio (*.mp3)", "MP3", 41},
    {"OGG - Ogg Vorbis Audio (*.ogg)", "OGG", 42},
    {"RA - Real Audio (*.ra)", "RA", 43},
    {"WAV - Waveform Audio (*.wav)", "WAV", 44},
    {"WMA - Windows Media Audio (*.wma)", "WMA", 45},
    {"MP2 - Mpeg Layer2 Audio (*.mp2)", "MP2", 46},
    {"Zune Mpeg4 Video (*.mp4)", "MP4", 49},
    {"Zune WMV Windows Media Video (*.wmv)", "WMV", 50},
    {"Zune Mpeg4 AVC Video (*.mp4)", "MP4", 51},
    {"PSP Video (*.mp4)", "MP4", 53},
    {"PSP Video - Good Quality (*.mp4)", "MP4", 54},
    {"PSP Video - Normal Quality (*.mp4)", "MP4", 55},
    {"PSP Video - Small File Size (*.mp4)", "MP4", 56},
    {"PS3 Video (*.mp4)", "MP4", 58},
    {"PS3 Video(480P) (*.mp4)", "MP4", 59},
    {"PS3 Video(720P) (*.mp4)", "MP4", 60},
    {"PS3 Video(1080P) (*.mp4)", "MP4", 61},
    {"Archos AV500/GMini402 (*.avi)", "AVI", 63},
    {"Archos AV700 (*.avi)", "AVI", 64},
    {"Creative Zen Vision (*.avi)", "AVI", 65},
    {"iRiver PMP100 (*.avi)", "AVI", 66},
    {"BlackBerry MPEG-4 Video (*.mp4)", "MP4", 67},
    {"BlackBerry AVI Video (*.avi)", "AVI", 68},
    {"BlackBerry 3GP Video (*.3gp)", "3GP", 69},
    {"BlackBerry AMR Audio", "AMR", 70},
    {"iPhone & iPad (1080p H.264) (*.mp4)", "MP4", 71},
    {"Apple TV HD (1080p H.264, surround) (*.mp4)", "MP4", 72},
    {"Apple TV 4K & iPhone (HEVC) (*.mp4)", "MP4", 73},
};

// Runs the profile routine of a row; false when it has none in this build.
bool RunProfileRoutine(TProfileControls& c, int profile) {
  // Some numbers share one call: 0 and 1 run Fill3GP, 32 and 33 run FillFlash, 53 and 54 run the
  // Good Quality PSP, and 58 and 59 run the 480P PS3. Numbers 4 and 6 make identical calls, as do
  // 10 and 12.
  switch (profile) {
    case 3: FillAppleiPod(c, "Normal"); return true;
    case 4: FillAppleiPod(c, "Extra"); return true;
    case 5: FillAppleiPod(c, "Wide Screen"); return true;
    case 6: FillAppleiPod(c, "Extra"); return true;
    case 7: FillAppleTVh264(c, "320 x 240"); return true;
    case 8: FillAppleTVh264(c, "640 x 480"); return true;
    case 9: FillAppleTVh264(c, "1280 x 720"); return true;
    case 10: FillAppleTV(c, "Good"); return true;
    case 11: FillAppleTV(c, "Normal"); return true;
    case 12: FillAppleTV(c, "Good"); return true;
    case 13: FillAppleiPodTOUCH(c, "Normal"); return true;
    case 14: FillAppleiPodTOUCH(c, "Extra"); return true;
    case 15: FillAppleiPodTOUCH(c, "Wide Screen"); return true;
    case 18: FilliPhone(c, "480 x 320"); return true;
    case 19: FilliPhone(c, "640 x 480"); return true;
    case 20: FilliPhone(c, "720 x 480"); return true;
    case 0:
    case 1: Fill3GP(c); return true;
    case 22: FillAVI(c, "normal"); return true;
    case 23: FillAVI(c, "divx"); return true;
    case 24: FillAVI(c, "xvid"); return true;
    case 25: FillAVI(c, "uncompress"); return true;
    case 26: FillMOV(c); return true;
    case 27: FillMP4(c); return true;
    case 28: FillMPEG(c, "mpeg1"); return true;
    case 29: FillMPEG(c, "mpeg2"); return true;
    case 30: FillRealVideo(c); return true;
    case 31: FillWMV(c); return true;
    case 32:
    case 33: FillFlash(c); return true;
    case 34: FillVideoCD(c); return true;
    case 35: FillSuperVideoCD(c); return true;
    case 36: FillDVD(c); return true;
    case 37: FillAAC(c); return true;
    case 38: FillASF(c); return true;
    case 39: FillAU(c); return true;
    case 40: FillM4A(c); return true;
    case 41: FillMP3(c, "mp3"); return true;
    case 42: FillOGG(c); return true;
    case 43: FillRealAudio(c); return true;
    case 44: FillWAV(c); return true;
    case 45: FillWMA(c); return true;
    case 46: FillMP3(c, "mp2"); return true;
    case 49: FillZuneMPEG4(c); return true;
    case 50: FillZuneWMV(c); return true;
    case 51: FillZuneAVC(c); return true;
    case 53:
    case 54: FillPSP(c, "Good Quality"); return true;
    case 55: FillPSP(c, "Normal Quality"); return true;
    case 56: FillPSP(c, "Small File Size"); return true;
    case 58:
    case 59: FillPS3(c, "480P"); return true;
    case 60: FillPS3(c, "720P"); return true;
    case 61: FillPS3(c, "1080P"); return true;
    case 63: FillArchosAV500(c); return true;
    case 64: FillArchosAV700(c); return true;
    case 65: FillCreativeZenVision(c); return true;
    case 66: FilliRiverPMP100(c); return true;
    case 67: FillBlackBerryMPEG4(c); return true;
    case 68: FillBlackBerryAVI(c); return true;
    case 69: FillBlackBerry3GP(c); return true;
    case 70: FillBlackBerryAMR(c); return true;
    case 71: FillAppleModern(c, "iPhone"); return true;
    case 72: FillAppleModern(c, "Apple TV HD"); return true;
    case 73: FillAppleModern(c, "Apple TV 4K"); return true;
    // A number that is not listed, such as 2 or 16, changes no control and returns false.
    default: return false;
  }
}

void RunReading(const TProfileControls& c, int profile, component::TOutputOptions& options) {
  // Readings are chosen by range. Numbers 0-1 use the 3GP reading, 3-15 the MP4 device reading and
  // 71-73 the Apple modern reading; all others, the iPhone rows 18-20 included, use the general
  // reading.
  switch (profile) {
    case 0:
    case 1: Get3GPCodec(c, options); return;
    case 3: case 4: case 5: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15:
      GetMP4DeviceCodec(c, options);
      return;
    case 71: case 72: case 73: GetAppleModernCodec(c, options); return;
    default: GetAudioVideoCodec(c, options); return;
  }
}

}  // namespace

// The span views the static table, so it stays valid for the whole program.
std::span<const TheAVCodec> OutputFormats() { return kOutputFormats; }

const TheAVCodec* FindOutputFormat(const std::string& caption) {
  // Compares the std::string with the row's C string by content and returns the first match as a
  // pointer into the static table.
  for (const auto& row : kOutputFormats)
    if (caption == row.Caption) return &row;
  return nullptr;
}

bool HasProfileRoutine(int profile) {
  // A fresh TMemoryControls receives the routine's effects, so the window's controls are not
  // touched.
  TMemoryControls scratch;
  return RunProfileRoutine(scratch, profile);
}

void ApplyOutputProfile(TProfileControls& c) {
  const std::string text = c.ComboOutputFormat->Text();
  // The loop does not stop at a match. Since no two captions in the table are equal, at most one
  // row sets the container and runs its routine.
  for (const auto& row : kOutputFormats) {
    if (text != row.Caption) continue;
    // This is the container code, for example "MP4" for the iPod rows; OutputExtension turns such
    // a code into ".mp4".
    c.OutputContainer = row.Container;
    RunProfileRoutine(c, row.Profile);
  }
}

void ReadOutputProfile(const TProfileControls& c, component::TOutputOptions& options) {
  const std::string text = c.ComboOutputFormat->Text();
  // Reads whatever the combos hold at this moment, so it yields the row's defaults only after
  // ApplyOutputProfile has run and before any user changes.
  for (const auto& row : kOutputFormats)
    if (text == row.Caption) RunReading(c, row.Profile, options);
}

const TDeviceProfile* SelectedDeviceProfile(const TProfileControls& c) {
  const TheAVCodec* row = FindOutputFormat(c.ComboOutputFormat->Text());
  // A caption with no row gives nullptr without calling DeviceProfileOf.
  return row ? DeviceProfileOf(row->Profile) : nullptr;
}

bool ComboOutputFormatChange(TProfileControls& c) {
  if (IsSeparator(c.ComboOutputFormat->Text())) {
    c.ComboOutputFormat->SetItemIndex(c.LastOutputFormatIndex);
    return false;
  }
  ApplyOutputProfile(c);
  // The index is remembered only after the profile is applied, so a separator chosen next restores
  // this entry.
  c.LastOutputFormatIndex = c.ComboOutputFormat->ItemIndex();
  return true;
}

}  // namespace profiles
