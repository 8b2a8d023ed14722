// The item lists the profiles put into the video and audio combo boxes.
// Texts are exact: the readings parse their spacing.
#pragma once

#include <string>
#include <vector>

namespace profiles::lists {

using TItems = std::vector<std::string>;

// "512 Kbps" ... "2500 Kbps", 5 items.
const TItems& DeviceVideoBitrates();
// "512 Kbps" ... "7000 Kbps", 8 items.
const TItems& H264VideoBitrates();
// "32 Kbps" ... "320 Kbps", 13 items.
const TItems& AudioBitrates();
// "Auto", "14.985 fps" ... "30.0 fps", 7 items.
const TItems& FrameRates();
// "8000 Hz" ... "96000 Hz", 8 items.
const TItems& SamplingRates();
// As SamplingRates, with "8000  Hz" (two spaces) first.
const TItems& WavSamplingRates();
// "Original Video Size" and 22 sizes.
const TItems& FullSizes();
// "192 Kbps" ... "2500 Kbps", 13 items.
const TItems& FullVideoBitrates();
// The disc sizes, "128 x 96 (SQCIF)" ... "704 x 576 (4CIF)", 8 items.
const TItems& DiscSizes();
// "23.976 fps [NTSC]" ... "59.94 fps", 7 items.
const TItems& DiscFrameRates();
// "4750 bps" ... "12200 bps", the 8 AMR-NB modes.
const TItems& AmrBitrates();

}  // namespace profiles::lists
