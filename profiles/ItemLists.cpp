/*
 * Each list is a function-local static vector, built on the first call and kept for the rest of
 * the program, so callers may hold the returned reference. The items are the combo texts
 * themselves. Profile routines choose among them by index or by exact text, so reordering or
 * respacing an item changes what those routines select.
 */
#include "profiles/ItemLists.h"

namespace profiles::lists {

const TItems& DeviceVideoBitrates() {
  static const TItems items = {"512 Kbps", "800 Kbps", "1200 Kbps", "1500 Kbps", "2500 Kbps"};
  return items;
}

const TItems& H264VideoBitrates() {
  static const TItems items = {"512 Kbps",  "800 Kbps",  "1200 Kbps", "1500 Kbps",
                               "2000 Kbps", "2500 Kbps", "4000 Kbps", "7000 Kbps"};
  return items;
}

const TItems& AudioBitrates() {
  // Routines also select in this list by index, so inserting an item shifts their defaults: index
  // 7 is "128 Kbps", which M4A picks.
  static const TItems items = {"32 Kbps",  "40 Kbps",  "48 Kbps",  "64 Kbps",  "80 Kbps",  "96 Kbps", "112 Kbps",
                               "128 Kbps", "160 Kbps", "192 Kbps", "224 Kbps", "256 Kbps", "320 Kbps"};
  return items;
}

const TItems& FrameRates() {
  // "Auto" at index 0 is the only item here without a number.
  static const TItems items = {"Auto", "14.985 fps", "15.0 fps", "23.975 fps", "25.0 fps", "29.97 fps", "30.0 fps"};
  return items;
}

const TItems& SamplingRates() {
  static const TItems items = {"8000 Hz",  "16000 Hz", "22050 Hz", "32000 Hz",
                               "44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"};
  return items;
}

const TItems& WavSamplingRates() {
  // The "44100 Hz" item is spelled as in SamplingRates, so a selection by that text works on
  // either list.
  static const TItems items = {"8000  Hz", "16000 Hz", "22050 Hz", "32000 Hz",
                               "44100 Hz", "48000 Hz", "54000 Hz", "96000 Hz"};
  return items;
}

const TItems& FullSizes() {
  // "Original Video Size" is index 0; GetFrameSizeOOP turns it into "original" and every other
  // item into "WxH".
  static const TItems items = {
      "Original Video Size", "128 x 96 (SQCIF)", "160 x 120 (QVGA)", "176 x 120", "176 x 144 (QCIF)", "192 x 144",
      "208 x 176",           "220 x 176",        "240 x 180",        "320 x 200", "320 x 240 (VGA)",  "352 x 240",
      "352 x 288 (CIF)",     "480 x 272",        "480 x 360",        "480 x 480", "480 x 576",        "624 x 352",
      "640 x 352",           "640 x 480",        "704 x 576 (4CIF)", "720 x 480", "720 x 576"};
  return items;
}

const TItems& FullVideoBitrates() {
  static const TItems items = {"192 Kbps", "200 Kbps",  "216 Kbps",  "384 Kbps",  "512 Kbps",
                               "640 Kbps", "768 Kbps",  "1000 Kbps", "1200 Kbps", "1500 Kbps",
                               "1600 Kbps", "2000 Kbps", "2500 Kbps"};
  return items;
}

const TItems& DiscSizes() {
  static const TItems items = {"128 x 96 (SQCIF)", "176 x 144 (QCIF)", "352 x 240", "352 x 288 (CIF)",
                               "480 x 272",        "480 x 480",        "640 x 480", "704 x 576 (4CIF)"};
  return items;
}

const TItems& DiscFrameRates() {
  static const TItems items = {"23.976 fps [NTSC]", "24 fps",   "25 fps [PAL]", "29.97 fps [NTSC]",
                               "30.0 fps",          "50 fps",   "59.94 fps"};
  return items;
}

const TItems& AmrBitrates() {
  static const TItems items = {"4750 bps", "5150 bps", "5900 bps",  "6700 bps",
                               "7400 bps", "7950 bps", "10200 bps", "12200 bps"};
  return items;
}

}  // namespace profiles::lists
