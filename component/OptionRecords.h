// The two option records that the window fills for each task, their reset
// values, how each field becomes engine state, and the hook-ranges text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/EncoderSettings.h"
#include "engine/FrameHook.h"

namespace component {

// Per-input settings; -1 or empty means "not set".
struct TInputOptions {
  std::string FileName;
  std::string FileFormat;
  int32_t StartTimeMs = -1;
  int32_t ProgramId = -1;
  std::string ExtraOptions;
};

// Per-output settings; -1, empty or all-zero means "not set".
struct TOutputOptions {
  std::string FileName;
  std::string Reserved;  // the record's second string: carried, never read
  std::string FileFormat;
  int32_t PacketSize = -1;
  int32_t MuxRate = -1;
  float MuxDelay = -1.0f;    // seconds
  float MuxPreload = -1.0f;  // seconds
  std::string AudioCodec;
  bool DisableAudio = false;
  int32_t AudioVolume = -1;  // 256 = unchanged
  int32_t AudioChannels = -1;
  int32_t AudioSampleRate = -1;
  int32_t AudioBitrate = -1;  // bits/s
  int32_t AudioBitrateTolerance = -1;
  std::string AudioLanguage;
  int32_t AudioSyncMethod = 0;
  std::string AudioTag;
  std::string VideoCodec;
  bool DisableVideo = false;
  std::string FrameRate;
  std::string FrameSize;
  std::string AspectRatio;
  int32_t CropTop = -1, CropBottom = -1, CropLeft = -1, CropRight = -1;
  int32_t PadTop = -1, PadBottom = -1, PadLeft = -1, PadRight = -1;
  // A colour as 0x00BBGGRR. The desktop toolkit's system colours (top byte
  // set) have no table here; only the low 24 bits are used.
  int32_t PadColor = 0;
  int32_t GopSize = -1;
  int32_t VideoBitrate = -1;  // bits/s
  int32_t VideoMaxRate = -1;
  int32_t VideoMinRate = -1;
  int32_t VideoBitrateTolerance = -1;
  int32_t VideoBufSize = -1;
  int32_t VideoSyncMethod = -1;
  std::string VideoTag;
  bool DisableSubtitle = false;
  std::string SubtitleLanguage;
  std::string SubtitleCodec;  // "mov_text", "copy", ...; empty: the container's own
  // For a source of more than 2 channels, a second sound track of this codec
  // ("ac3", "eac3") at this rate (bits/s) after the first; empty: none.
  std::string SurroundCodec;
  int32_t SurroundBitrate = -1;
  bool KeepChapters = false;           // the source's chapters with their titles
  bool DeinterlaceInterlaced = false;  // deinterlace an interlaced source
  bool CopyTs = false;
  int32_t RecordingTimeMs = -1;
  // Days since 1899-12-30, local time: 0 = now, < 0 = not set.
  double Timestamp = -1.0;
  int32_t Year = -1;
  int32_t Track = -1;
  char Title[512] = {};
  char Author[512] = {};
  char Copyright[512] = {};
  char Comment[512] = {};
  char Album[512] = {};
  char Genre[32] = {};
  int32_t Target = 0;              // 1 "vcd", 2 "svcd", 3 "dvd"
  int32_t TargetNorm = 0;          // 1 "pal", 2 "ntsc", else "auto"
  int32_t TargetFallbackNorm = 1;  // 1 "pal", else "ntsc"
  bool CustomHook = false;
  bool BeforeHook = false;
  std::string HookRangesText;
  std::string ExtraOptions;
  // What the encoders are told beyond the fields above (profile, level,
  // B-frames, reference frames, the video encoder's own options), as
  // numbers. The bit rates, caps, buffer and GOP of the fields above are
  // written into the engine's copy of it; its own rate fields are not read.
  engine::TEncoderSettings Encoder;
};

void ResetInputOptions(TInputOptions& options);
void ResetOutputOptions(TOutputOptions& options);

// One frame-time range of the hook modules, in microseconds.
using THookRange = engine::THookRange;

// "5000-8000, 1000-2000": comma-separated millisecond ranges; kept when
// End >= Start and End >= 0, sorted by End, in microseconds.
std::vector<THookRange> ParseHookRanges(const std::string& text);

// The Unix time (seconds) of a local date-time in days since 1899-12-30,
// rounded to the nearest second; 0 gives the current time.
int64_t UnixTimeOfLocalDateTime(double dateTime);

}  // namespace component
