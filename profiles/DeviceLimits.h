// The limits of an Apple player applied to the output record read from the
// window's settings.
#pragma once

#include <string>
#include <vector>

#include "component/AVProbe.h"
#include "component/OptionRecords.h"
#include "profiles/Controls.h"
#include "profiles/DeviceProfiles.h"
#include "profiles/formats/FrameRate.h"

namespace profiles {

// Keeps Options, as read from the controls, within what Device plays: 4:2:0
// 8-bit, the codec's profile, level and B-frame rule, a bit-rate cap over any
// second, the frame-rate cap ("Auto" drops the source's rate to fit), at most
// MaxChannels channels ("Mono" gives one), an AAC sampling rate and bitrate
// it takes, and the iPod atom. For today's players also the frame size (the
// source's, shape kept, within the largest, never enlarged), H.264 High's
// level by frame rate, and HEVC in Main or Main 10 tagged 'hvc1'. Returns one line for each chosen value that
// was beyond a limit and was lowered to it.
std::vector<std::string> ApplyDeviceLimits(const TDeviceProfile& device, const TProfileControls& c,
                                           const component::TSourceFacts& source,
                                           component::TOutputOptions& options);

}  // namespace profiles
