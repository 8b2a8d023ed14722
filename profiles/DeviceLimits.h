// The Video Framerate setting, and the limits of an Apple player applied to
// the output record read from the window's settings.
#pragma once

#include <string>
#include <vector>

#include "component/OptionRecords.h"
#include "profiles/Controls.h"
#include "profiles/DeviceProfiles.h"

namespace profiles {

struct TFrameRate {
  int Num = 0;
  int Den = 1;
  bool Known() const { return Num > 0 && Den > 0; }
  double Value() const { return Known() ? static_cast<double>(Num) / Den : 0.0; }
};

// The rate a Video Framerate item names ("29.97 fps" is 30000/1001, "25 fps
// [PAL]" 25/1); none for "Auto" and any text without a leading number.
TFrameRate FrameRateOfText(const std::string& text);
// "30000/1001", "25/1": the form the engine's frame-rate option takes.
std::string FrameRateText(TFrameRate rate);

// What the task builder knows of the source when the limits are applied.
struct TSourceFacts {
  TFrameRate FrameRate;  // the input's video rate; none when unknown
  // The picture as shown (turned upright); 0 when unknown.
  int Width = 0;
  int Height = 0;
  double DisplayAspect = 0;  // width over height as shown
  int BitDepth = 8;          // bits of each sample of the source's pictures
};

// The Video Framerate setting, for every format: a chosen rate becomes the
// output's; "Auto" leaves the source's.
void ReadFrameRate(const TProfileControls& c, component::TOutputOptions& options);

// Keeps Options, as read from the controls, within what Device plays: 4:2:0
// 8-bit, the codec's profile, level and B-frame rule, a bit-rate cap over any
// second, the frame-rate cap ("Auto" drops the source's rate to fit), at most
// MaxChannels channels ("Mono" gives one), an AAC sampling rate and bitrate
// it takes, and the iPod atom. For today's players also the frame size (the
// source's, shape kept, within the largest, never enlarged), H.264 High's
// level by frame rate, and HEVC in Main or Main 10 tagged 'hvc1'. Returns one line for each chosen value that
// was beyond a limit and was lowered to it.
std::vector<std::string> ApplyDeviceLimits(const TDeviceProfile& device, const TProfileControls& c,
                                           const TSourceFacts& source, component::TOutputOptions& options);

}  // namespace profiles
