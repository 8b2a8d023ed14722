// Copying what already fits: an input whose streams an Apple player takes
// is copied into the output container instead of re-encoded.
#pragma once

#include <string>

#include "component/AVProbe.h"
#include "component/OptionRecords.h"
#include "profiles/DeviceProfiles.h"

namespace profiles {

enum class TStreamCopy {
  None,       // converted as usual
  Video,      // the pictures copied, the sound re-encoded within the limits
  All,        // every stream copied
};

// Decides from the input's facts as the row's probe read them (Source's
// Streams; nothing when they were not read) and, when its video fits Device
// (or it has only sound, and that fits), turns Options (already within the player's limits)
// into a copy: the fitting streams are copied, the rest keep their encoder
// settings; the MP4 gets what the player needs (the iPod atom for H.264 on
// an iPod; the engine puts the index at the front of every MP4). Options
// are left alone when nothing can be copied. Sound is re-encoded when the
// volume is changed (VolumeLevel other than 100 %). ProfileExtra is the
// option text the profile reading gave, before the encoder's device
// settings were added.
TStreamCopy ChooseStreamCopy(const TDeviceProfile& device, const component::TSourceFacts& source, int volumeLevel,
                             const std::string& profileExtra, component::TOutputOptions& options);

}  // namespace profiles
