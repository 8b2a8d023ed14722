// The media probe: opens a file with the media libraries, reads its stream
// information and reports the container facts and those of a video stream.
// Not locked: one thread at a time (the GUI thread in this program).
#pragma once

#include <cstdint>
#include <string>

#include "binding/Ownership.h"
#include "engine/UprightPicture.h"
#include "engine/verify/MediaFacts.h"

namespace component {

// Container facts. With no file loaded every number is -1 and every text zero.
struct TProbeFileInfo {
  int64_t StartTime = -1;  // microseconds
  int64_t Duration = -1;   // microseconds; INT64_MIN when the container has none
  int32_t BitRate = -1;    // bits per second
  int64_t Timestamp = -1;  // recording time, Unix seconds (0 when the file has none)
  char Title[512] = {};
  char Author[512] = {};
  char Copyright[512] = {};
  char Comment[512] = {};
  char Album[512] = {};
  int32_t Year = -1;
  int32_t Track = -1;
  char Genre[32] = {};
};

// One video stream. Before it is filled every number is -1 and both texts zero.
struct TProbeVideoInfo {
  char Language[4] = {};
  char CodecName[32] = {};
  int64_t StartTime = -1;          // stream time base
  int64_t StartTimeRescaled = -1;  // microseconds; -1 when StartTime is INT64_MIN
  int64_t Duration = -1;           // stream time base
  int64_t DurationRescaled = -1;   // microseconds; -1 when Duration is INT64_MIN
  int32_t BitRate = -1;
  int32_t Height = -1;
  int32_t Width = -1;
  float AspectRatio = -1.0f;  // display aspect ratio; 0 when the sample aspect is unknown
  int32_t PixelFormat = -1;
  int32_t FrameRateNum = -1;
  int32_t FrameRateDen = -1;
};

// The numbers of a source that the task builder decides from, read by the
// one probe of the input and passed along with the row: each is what the
// engine takes from the same file when it opens it.
struct TSourceFacts {
  bool Known = false;  // read from an opened file
  // The first video stream (a cover picture is no video); all 0 without one.
  int FrameRateNum = 0;  // the rate the engine works with; 0/0 when not known
  int FrameRateDen = 0;
  int Width = 0;  // upright
  int Height = 0;
  float DisplayAspect = 0;  // width over height as shown
  engine::TDisplayOrientation Orientation;  // how the stored picture is turned to be shown
  int BitDepth = 8;  // bits of each sample of the pictures
  // The first audio stream; 0 without one.
  int Channels = 0;
  int SampleRate = 0;
  int64_t DurationUs = -1;  // the container's duration; -1 when it has none
  // The streams as an Apple player's rules ask about them (codec, profile,
  // level, pixel format, sizes, frame rate, rotation, pixel aspect, the bits
  // over each second, the sound's codec, channels and rate), for copying a
  // file that already fits. Read only when asked for, since every packet of
  // the file is read; StreamsRead says they were.
  bool StreamsRead = false;
  engine::TMediaFacts Streams;
};

class TAVProbe {
 public:
  TAVProbe() = default;
  ~TAVProbe();
  TAVProbe(const TAVProbe&) = delete;
  TAVProbe& operator=(const TAVProbe&) = delete;

  // Closes any open file and opens FileName (FormatName forces a demuxer, empty
  // detects it). Raises std::runtime_error when a media library is not loaded;
  // any other failure returns false with LastErrMsg set.
  bool LoadFile(const std::string& fileName, const std::string& formatName = std::string());
  // Releases the open file (safe with none); counts and indices become -1.
  void CloseFile();
  void GetFileInfo(TProbeFileInfo& info) const;
  void GetVideoInfo(TProbeVideoInfo& info) const { GetVideoStreamInfo(-1, info); }
  // Stream Index, or the first video stream when Index is negative.
  void GetVideoStreamInfo(int index, TProbeVideoInfo& info) const;
  // The facts of the open file (Known false with none open).
  void GetSourceFacts(TSourceFacts& facts) const;
  // Reads the streams' facts of the open file into Facts.Streams (every
  // packet, nothing decoded; the file is not opened again). Afterwards the
  // file stands at its end.
  void ReadStreamFacts(TSourceFacts& facts);
  // Raises std::runtime_error naming the first media library not loaded.
  static void CheckLibraries();
  // Recomputes the counts and indices from the open file.
  void CountStreams();

  // Text of the last failed load; a later successful load keeps it.
  const std::string& LastErrMsg() const { return FLastErrMsg; }
  // The forced format of the loaded file (empty when none or nothing loaded).
  const std::string& FormatName() const { return FFormatName; }
  bool Loaded() const { return FContext != nullptr; }
  int StreamCount() const { return FStreamCount; }
  int ProgramCount() const { return FProgramCount; }
  int AudioStreamCount() const { return FAudioStreamCount; }
  int VideoStreamCount() const { return FVideoStreamCount; }
  int SubtitleStreamCount() const { return FSubtitleStreamCount; }
  int FirstAudioStream() const { return FFirstAudioStream; }
  int FirstVideoStream() const { return FFirstVideoStream; }
  int FirstSubtitleStream() const { return FFirstSubtitleStream; }

 private:
  binding::InputContextPtr FContext;
  std::string FLastErrMsg;
  std::string FFormatName;
  int FStreamCount = -1;
  int FProgramCount = -1;
  int FAudioStreamCount = -1;
  int FVideoStreamCount = -1;
  int FSubtitleStreamCount = -1;
  int FFirstAudioStream = -1;
  int FFirstVideoStream = -1;
  int FFirstSubtitleStream = -1;
};

}  // namespace component
