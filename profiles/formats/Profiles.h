// The profile routines the format table's rows run (profiles/formats/
// FormatTable.cpp): each refills the window's video and audio combo boxes with
// what one kind of output offers and selects the default in each. Their lists
// are data (RowLists.h); the routines only pick a variant's.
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

// The profiles of the format table's rows that the catalogue does not offer.
// Video containers.
void FillAVI(TProfileControls& c, const std::string& kind);      // "normal", "divx", "xvid", "uncompress"
void FillMOV(TProfileControls& c);
void FillMP4(TProfileControls& c);
void FillMPEG(TProfileControls& c, const std::string& variant);  // "mpeg1"; any other text is "mpeg2"
void FillRealVideo(TProfileControls& c);
void FillWMV(TProfileControls& c);
void FillFlash(TProfileControls& c);                               // the SWF and FLV rows
void FillASF(TProfileControls& c);
void FillVideoCD(TProfileControls& c);
void FillSuperVideoCD(TProfileControls& c);
void FillDVD(TProfileControls& c);
void Fill3GP(TProfileControls& c);                                 // the 3GP and 3G2 rows
// Audio containers: the four video combo boxes are emptied.
void FillAU(TProfileControls& c);
void FillOGG(TProfileControls& c);
void FillRealAudio(TProfileControls& c);
void FillWMA(TProfileControls& c);
// Players.
void FillZuneMPEG4(TProfileControls& c);
void FillZuneAVC(TProfileControls& c);
void FillZuneWMV(TProfileControls& c);
void FillPSP(TProfileControls& c, const std::string& quality);   // "Good Quality", "Normal Quality", "Small File Size"
void FillPS3(TProfileControls& c, const std::string& size);      // "480P", "720P", "1080P"
void FillArchosAV500(TProfileControls& c);
void FillArchosAV700(TProfileControls& c);
void FillCreativeZenVision(TProfileControls& c);
void FilliRiverPMP100(TProfileControls& c);
void FillBlackBerryMPEG4(TProfileControls& c);
void FillBlackBerryAVI(TProfileControls& c);
void FillBlackBerry3GP(TProfileControls& c);
void FillBlackBerryAMR(TProfileControls& c);

}  // namespace profiles
