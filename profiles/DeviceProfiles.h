// Which rows of the format table make files for which class of Apple player.
// What each player takes is plain data (engine/verify/DeviceProfile.h), so
// the rules that check a file read the same figures the encoder settings do.
#pragma once

#include "engine/verify/DeviceProfile.h"

namespace profiles {

using TDeviceProfile = engine::TDeviceProfile;

// The device class of a format-table row (by its profile number), or none.
const TDeviceProfile* DeviceProfileOf(int profile);

}  // namespace profiles
