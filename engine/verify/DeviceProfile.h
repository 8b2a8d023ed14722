// What an Apple player takes, as plain data. The encoder settings of the
// Apple entries and the rules that check a file are both read from it, so
// what the converter makes and what the checker accepts cannot drift apart.
// The table of players and the format rows that use them is in profiles/.
#pragma once

namespace engine {

struct TDeviceProfile {
  const char* Device;          // the player's name, for log lines and reasons
  // H.264: the encoder's profile id (66 Baseline, 77 Main, 100 High) and
  // level (30 = 3.0). A Main player also takes Baseline, a High one both.
  int H264Profile;
  int H264Level;
  bool H264BFrames;            // B-frames allowed (never in Baseline)
  int H264RefFrames;           // reference frames; 0: the encoder's choice (no rule)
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
  const char* PixelFormat;     // the one picture layout it decodes ("yuv420p")
  int MaxFrameWidth;           // largest picture it takes
  int MaxFrameHeight;
  // The H.264 level for more than 30 frames a second (42 = 4.2); 0: H264Level at every rate.
  int H264FastLevel = 0;
  // HEVC: the highest level (general_level_idc, 153 = 5.1; 0: no HEVC),
  // Main tier, the bits over any one second, and the picture layout it takes
  // for sources of more than 8 bits (Main 10) beside PixelFormat (Main).
  int HevcLevel = 0;
  int HevcMaxBitrate = 0;
  const char* DeepPixelFormat = nullptr;
  // The index before the media data: the player streams the file (AirPlay,
  // a share, the web) and starts it only once it has the index.
  bool IndexAtFront = false;
  // The largest picture taken on its side too (a portrait video).
  bool EitherWayUp = false;
  // For a source of more than 2 channels, a second sound track after the
  // stereo AAC one, of this codec ("ac3", "eac3"; the library's encoder and
  // codec name), at most 5.1, not the one played first; null: none.
  const char* SurroundCodec = nullptr;
  int SurroundBitrate = 0;     // bits per second when it is encoded
  // Text subtitles as timed text with their language, chapters with their
  // titles, interlaced sources deinterlaced.
  bool FilmTracks = false;
  // It shows a picture as its track says: turned by the display matrix (a
  // phone's portrait clip) and stretched by the pixel aspect ('pasp'). A copy
  // for it keeps both; for the others such a picture is converted upright
  // in square pixels.
  bool ShowsTrackShape = false;
  // MPEG-4 Simple Profile's own limits where they are below the player's
  // (today's players decode it up to 640x480 at 30 fps, either way up when
  // EitherWayUp); 0: the player's own.
  int Mpeg4MaxFrameWidth = 0;
  int Mpeg4MaxFrameHeight = 0;
  int Mpeg4MaxFrameRate = 0;
};

}  // namespace engine
