// What each Apple player takes, as data beside the format table: one row per
// device class, and which rows of the table make files for which class.
#pragma once

namespace profiles {

struct TDeviceProfile {
  const char* Device;          // the player's name, for log lines
  // H.264: the encoder's profile id (66 Baseline, 77 Main) and level (30 = 3.0).
  int H264Profile;
  int H264Level;
  bool H264BFrames;            // B-frames allowed (never in Baseline)
  int H264RefFrames;           // reference frames; 0: the encoder's choice
  int H264MaxBitrate;          // bits over any one second
  int Mpeg4MaxBitrate;         // MPEG-4 Simple Profile, bits over any one second
  // Frame rate: at most MaxFrameRate, and at most LargeFrameRate for frames
  // at least LargeFrameWidth wide.
  int MaxFrameRate;
  int LargeFrameWidth;         // 0: no separate limit
  int LargeFrameRate;
  int MaxAudioBitrate;         // AAC-LC, bits per second
  int MaxSampleRate;           // hertz
  int MaxChannels;
  bool IpodMuxer;              // H.264 in the "ipod" flavour of MP4 (its 'uuid' atom)
};

// The device class of a format-table row (by its profile number), or none.
const TDeviceProfile* DeviceProfileOf(int profile);

}  // namespace profiles
