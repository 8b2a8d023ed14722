// Today's Apple players: iPhone and iPad, Apple TV HD and Apple TV 4K. Their
// rows follow the design's seventeen entries in the catalogue.
#pragma once

#include <string>

#include "component/OptionRecords.h"
#include "profiles/Controls.h"

namespace profiles {

// The row's profile: variant "iPhone", "Apple TV HD" or "Apple TV 4K".
// H.264 (HEVC for "Apple TV 4K") up to the row's largest size at the source's
// rate up to 60 fps, AAC at 160 Kbps and 48000 Hz, Stereo.
void FillAppleModern(TProfileControls& c, const std::string& variant);

// The reading of these rows: as the other Apple entries, "HEVC" naming libx265,
// and the channel list read ("Stereo" 2, "Mono" 1).
void GetAppleModernCodec(const TProfileControls& c, component::TOutputOptions& options);

}  // namespace profiles
