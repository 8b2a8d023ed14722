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
                                           .MaxFrameWidth = 1280, .MaxFrameHeight = 720, .FilmTracks = true};

// Today's players (Apple's published specifications): H.264 High up to level
// 4.0 at 30 fps and 4.2 at 60, 1920x1080 either way up; the Apple TV 4K and
// recent iPhones also HEVC Main and Main 10 up to level 5.1 (Main tier) and
// 3840x2160. They stream their files, so the index comes first. The bits over
// any second are the levels' own figures (High 4.0: 25 Mbit/s, HEVC 5.1 Main
// tier: 40 Mbit/s).
// They show timed text and chapters; the Apple TVs take a surround track
// beside the stereo one (AC-3 on the HD, E-AC-3 on the 4K), at 640 kbit/s
// when it is encoded.
constexpr TDeviceProfile TodaysPlayer(const char* device, int maxWidth, int maxHeight, int hevcLevel,
                                      const char* surroundCodec = nullptr) {
  return {.Device = device, .H264Profile = 100, .H264Level = 40, .H264BFrames = true, .H264RefFrames = 0,
          .H264MaxBitrate = 25000000, .Mpeg4MaxBitrate = 2500000, .MaxFrameRate = 60, .LargeFrameWidth = 0,
          .LargeFrameRate = 0, .MaxAudioBitrate = 320000, .MaxSampleRate = 48000, .MaxChannels = 2,
          .IpodMuxer = false, .PixelFormat = "yuv420p", .MaxFrameWidth = maxWidth, .MaxFrameHeight = maxHeight,
          .H264FastLevel = 42, .HevcLevel = hevcLevel, .HevcMaxBitrate = hevcLevel ? 40000000 : 0,
          .DeepPixelFormat = hevcLevel ? "yuv420p10le" : nullptr, .IndexAtFront = true, .EitherWayUp = true,
          .SurroundCodec = surroundCodec, .SurroundBitrate = surroundCodec ? 640000 : 0, .FilmTracks = true,
          .ShowsTrackShape = true, .Mpeg4MaxFrameWidth = 640, .Mpeg4MaxFrameHeight = 480,
          .Mpeg4MaxFrameRate = 30};
}
constexpr TDeviceProfile kIphoneIpadPlayer = TodaysPlayer("iPhone & iPad", 1920, 1080, 0);
constexpr TDeviceProfile kAppleTvHdPlayer = TodaysPlayer("Apple TV HD", 1920, 1080, 0, "ac3");
constexpr TDeviceProfile kAppleTv4kPlayer = TodaysPlayer("Apple TV 4K & iPhone", 3840, 2160, 153, "eac3");

const TDeviceProfile* DeviceProfileOf(int profile) {
  for (const TFormatRow& row : FormatRows())
    if (row.Profile == profile) return row.Device;
  return nullptr;
}

}  // namespace profiles
