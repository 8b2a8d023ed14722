// What a media file holds, as far as an Apple player's rules ask: read from
// the container, the codec headers and the packets, without decoding.
#pragma once

#include <cstdint>
#include <string>

namespace engine {

struct TVideoFacts {
  bool Present = false;
  std::string Codec;           // the library's codec name ("h264", "mpeg4", ...)
  // H.264: profile_idc (66 Baseline, 77 Main, 100 High, ...); HEVC:
  // general_profile_idc (1 Main, 2 Main 10); MPEG-4 Visual: 0 Simple, 15
  // Advanced Simple, -1 other or unknown.
  int Profile = -1;
  int Level = -1;              // H.264 level_idc (31 = 3.1); HEVC general_level_idc (153 = 5.1); -1 unknown
  // H.264: a sequence and a picture parameter set were found; HEVC: the
  // sample entry's record carries a video, a sequence and a picture set.
  bool ParameterSets = false;
  bool InBandParameterSets = false;  // HEVC: parameter sets inside the samples too
  std::string CodecTag;        // the sample entry's name ("avc1", "hvc1", "hev1"); empty when none
  bool BFrames = false;        // any B picture in the stream
  int RefFrames = 0;           // H.264: the most reference frames a sequence set declares
  bool Cabac = false;          // H.264: a picture set asks for CABAC
  std::string PixelFormat;     // "yuv420p", "yuv422p10le", ...; empty when unknown
  int Width = 0;
  int Height = 0;
  double FrameRate = 0.0;      // pictures per second over the stream's span; 0 unknown
  int64_t MaxBitsPerSecond = 0;  // most packet bits whose dts lie within any one second
  int64_t Packets = 0;
  bool Configuration = false;  // the container carries the decoder's configuration (extradata)
  bool Upright = true;         // no display rotation or mirror recorded for the stream
  bool SquarePixels = true;    // no pixel aspect other than 1:1 recorded
};

struct TAudioFacts {
  bool Present = false;
  std::string Codec;           // "aac", "mp3", ...
  int AacObjectType = -1;      // 2 AAC-LC, 5 HE-AAC (SBR), 29 HE-AAC v2 (PS); -1 unknown
  int Channels = 0;
  int SampleRate = 0;
  int64_t BitRate = 0;         // bits per second over the stream (from its packets)
  int64_t Packets = 0;
};

struct TMediaFacts {
  std::string Container;       // the demuxer's name ("mov,mp4,m4a,3gp,3g2,mj2", "matroska,webm")
  bool Mp4 = false;            // an MP4 / QuickTime family file
  bool IpodAtom = false;       // Apple's iPod 'uuid' atom in the file's index
  bool IndexAtFront = false;   // MP4: the index ('moov') precedes the media data
  std::string ReadError;       // why reading stopped before the end; empty when it read to the end
  // The file ended before the end it declares ("the input ended at 00:03.2
  // of 00:06.0", the conversions' own warning); empty when it kept its promise.
  std::string CutShort;
  TVideoFacts Video;           // the first video stream (cover pictures are not video)
  TAudioFacts Audio;           // the first audio stream
  int VideoStream = -1;        // their stream indexes in the file; -1 none
  int AudioStream = -1;
};

}  // namespace engine
