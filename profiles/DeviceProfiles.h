// The classes of Apple player the format table's rows make files for (each
// row names its own, profiles/formats/FormatTable.cpp). What each player takes
// is plain data (engine/verify/DeviceProfile.h), so the rules that check a
// file read the same figures the encoder settings do.
#pragma once

#include "engine/verify/DeviceProfile.h"

namespace profiles {

using TDeviceProfile = engine::TDeviceProfile;

extern const TDeviceProfile kIpodPlayer;
extern const TDeviceProfile kIphonePlayer;  // iPhone and iPod touch
extern const TDeviceProfile kAppleTvPlayer;
extern const TDeviceProfile kIphoneIpadPlayer;  // today's: iPhone and iPad (H.264)
extern const TDeviceProfile kAppleTvHdPlayer;
extern const TDeviceProfile kAppleTv4kPlayer;   // Apple TV 4K and recent iPhones (HEVC too)

// The device class of a format-table row (by its profile number), or none.
const TDeviceProfile* DeviceProfileOf(int profile);

}  // namespace profiles
