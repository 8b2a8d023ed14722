// The rules of an Apple player over a file's facts: which one a file breaks
// first, in words a user reads ("level 3.1 above the iPod's 3.0").
#pragma once

#include <optional>
#include <string>

#include "engine/verify/DeviceProfile.h"
#include "engine/verify/MediaFacts.h"

namespace engine {

// The first rule of Device the video stream breaks; none when it fits (or
// there is no video).
std::optional<std::string> FirstBrokenVideoRule(const TVideoFacts& video, const TDeviceProfile& device);
// The same for the sound.
std::optional<std::string> FirstBrokenAudioRule(const TAudioFacts& audio, const TDeviceProfile& device);
// The container's rules: MP4, and the iPod atom where Device asks for it
// (H.264 video only).
std::optional<std::string> FirstBrokenContainerRule(const TMediaFacts& facts, const TDeviceProfile& device);

// Every rule, read errors and a file without sound or pictures included:
// video, then audio, then the container. None when the file plays on Device.
std::optional<std::string> FirstBrokenRule(const TMediaFacts& facts, const TDeviceProfile& device);

enum class TDeviceFit {
  Fits,     // plays on the device as it is
  Copy,     // its streams fit, its container does not: copied into a new one
  Convert,  // a stream must be re-encoded
};

struct TDeviceVerdict {
  TDeviceFit Fit = TDeviceFit::Convert;
  std::string Reason;          // the first broken rule; empty for Fits
  bool VideoFits = false;      // true also when there is no video
  bool AudioFits = false;      // true also when there is no sound
};

// Fits, Copy or Convert, with the first reason and which streams fit.
TDeviceVerdict CheckDeviceFit(const TMediaFacts& facts, const TDeviceProfile& device);

}  // namespace engine
