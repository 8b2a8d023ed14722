#include "profiles/DeviceProfiles.h"

#include "profiles/formats/FormatTable.h"

namespace profiles {

// Apple's published limits for each class of player. The largest picture is
// the largest the class's rows of the format table make (720x406 and 720x480
// for the iPod and iPhone wide-screen rows), within what level 3.0 decodes.
constexpr TDeviceProfile kIpodPlayer = {.Device = "iPod", .H264Profile = 66, .H264Level = 30, .H264BFrames = false,
                                        .H264RefFrames = 1, .H264MaxBitrate = 1500000, .Mpeg4MaxBitrate = 2500000,
                                        .MaxFrameRate = 30, .LargeFrameWidth = 0, .LargeFrameRate = 0,
                                        .MaxAudioBitrate = 160000, .MaxSampleRate = 48000, .MaxChannels = 2,
                                        .IpodMuxer = true, .PixelFormat = "yuv420p", .MaxFrameWidth = 720,
                                        .MaxFrameHeight = 576};
constexpr TDeviceProfile kIphonePlayer = {.Device = "iPhone and iPod touch", .H264Profile = 66, .H264Level = 30,
                                          .H264BFrames = false, .H264RefFrames = 1, .H264MaxBitrate = 1500000,
                                          .Mpeg4MaxBitrate = 2500000, .MaxFrameRate = 30, .LargeFrameWidth = 0,
                                          .LargeFrameRate = 0, .MaxAudioBitrate = 160000, .MaxSampleRate = 48000,
                                          .MaxChannels = 2, .IpodMuxer = false, .PixelFormat = "yuv420p",
                                          .MaxFrameWidth = 720, .MaxFrameHeight = 576};
constexpr TDeviceProfile kAppleTvPlayer = {.Device = "Apple TV", .H264Profile = 77, .H264Level = 31,
                                           .H264BFrames = true, .H264RefFrames = 0, .H264MaxBitrate = 5000000,
                                           .Mpeg4MaxBitrate = 3000000, .MaxFrameRate = 30, .LargeFrameWidth = 1280,
                                           .LargeFrameRate = 24, .MaxAudioBitrate = 320000, .MaxSampleRate = 48000,
                                           .MaxChannels = 2, .IpodMuxer = false, .PixelFormat = "yuv420p",
                                           .MaxFrameWidth = 1280, .MaxFrameHeight = 720};

const TDeviceProfile* DeviceProfileOf(int profile) {
  for (const TFormatRow& row : FormatRows())
    if (row.Profile == profile) return row.Device;
  return nullptr;
}

}  // namespace profiles
