// The profile routines: each refills the window's video and audio combo boxes
// with what one kind of output offers and selects the default in each.
#pragma once

#include <string>

#include "profiles/Controls.h"

namespace profiles {

// Apple device profiles (MP4 container).
void FillAppleTV(TProfileControls& c, const std::string& quality);          // "Normal", "Good"
void FillAppleTVh264(TProfileControls& c, const std::string& size);         // "1280 x 720", "640 x 480", "320 x 240"
void FilliPhone(TProfileControls& c, const std::string& size);              // "480 x 320", "640 x 480", "720 x 480"
void FillAppleiPod(TProfileControls& c, const std::string& variant);        // "Normal", "Extra", "Wide Screen"
void FillAppleiPodTOUCH(TProfileControls& c, const std::string& variant);   // "Normal", "Extra", "Wide Screen"

// Audio-only profiles: the four video combo boxes are emptied.
void FillAAC(TProfileControls& c);
void FillM4A(TProfileControls& c);
void FillMP3(TProfileControls& c, const std::string& codec);  // "mp3"; any other text is "mp2"
void FillWAV(TProfileControls& c);

// Refills the size, video bitrate, frame rate, audio bitrate and sampling
// rate lists with their full lists, selecting nothing.
void OOPFillBitrateSizeFrameRate(TProfileControls& c);

namespace detail {
// The shape shared by the iPod and iPod touch profiles.
struct TiPodShape {
  const char* normalSize;
  int baseVideoBitrate;
  int baseAudioBitrate;
};
void FillAppleiPodShape(TProfileControls& c, const std::string& variant, const TiPodShape& shape);
}  // namespace detail

}  // namespace profiles
