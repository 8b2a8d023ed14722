#include "profiles/DeviceProfiles.h"

namespace profiles {

namespace {

// Apple's published limits for each class of player. The largest picture is
// the largest the class's rows of the format table make (720x406 and 720x480
// for the iPod and iPhone wide-screen rows), within what level 3.0 decodes.
constexpr TDeviceProfile kIpod = {.Device = "iPod", .H264Profile = 66, .H264Level = 30, .H264BFrames = false,
                                  .H264RefFrames = 1, .H264MaxBitrate = 1500000, .Mpeg4MaxBitrate = 2500000,
                                  .MaxFrameRate = 30, .LargeFrameWidth = 0, .LargeFrameRate = 0,
                                  .MaxAudioBitrate = 160000, .MaxSampleRate = 48000, .MaxChannels = 2,
                                  .IpodMuxer = true, .PixelFormat = "yuv420p", .MaxFrameWidth = 720,
                                  .MaxFrameHeight = 576};
constexpr TDeviceProfile kIphone = {.Device = "iPhone and iPod touch", .H264Profile = 66, .H264Level = 30,
                                    .H264BFrames = false, .H264RefFrames = 1, .H264MaxBitrate = 1500000,
                                    .Mpeg4MaxBitrate = 2500000, .MaxFrameRate = 30, .LargeFrameWidth = 0,
                                    .LargeFrameRate = 0, .MaxAudioBitrate = 160000, .MaxSampleRate = 48000,
                                    .MaxChannels = 2, .IpodMuxer = false, .PixelFormat = "yuv420p",
                                    .MaxFrameWidth = 720, .MaxFrameHeight = 576};
constexpr TDeviceProfile kAppleTv = {.Device = "Apple TV", .H264Profile = 77, .H264Level = 31, .H264BFrames = true,
                                     .H264RefFrames = 0, .H264MaxBitrate = 5000000, .Mpeg4MaxBitrate = 3000000,
                                     .MaxFrameRate = 30, .LargeFrameWidth = 1280, .LargeFrameRate = 24,
                                     .MaxAudioBitrate = 320000, .MaxSampleRate = 48000, .MaxChannels = 2,
                                     .IpodMuxer = false, .PixelFormat = "yuv420p", .MaxFrameWidth = 1280,
                                     .MaxFrameHeight = 720, .FilmTracks = true};

struct TDeviceRow {
  int Profile;  // the format table's profile number
  const TDeviceProfile* Device;
};

constexpr TDeviceRow kDeviceRows[] = {
    {3, &kIpod},      {4, &kIpod},      {5, &kIpod},      {6, &kIpod},      // iPod, Extra, Wide Screen, Video For TV
    {7, &kAppleTv},   {8, &kAppleTv},   {9, &kAppleTv},                       // Apple TV H264
    {10, &kAppleTv},  {11, &kAppleTv},  {12, &kAppleTv},                      // Apple TV (MPEG-4)
    {13, &kIphone},   {14, &kIphone},   {15, &kIphone},                       // iPod Touch
    {18, &kIphone},   {19, &kIphone},   {20, &kIphone},                       // iPhone
};

}  // namespace

const TDeviceProfile* DeviceProfileOf(int profile) {
  for (const TDeviceRow& row : kDeviceRows)
    if (row.Profile == profile) return row.Device;
  return nullptr;
}

}  // namespace profiles
