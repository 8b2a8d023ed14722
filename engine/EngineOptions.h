// The engine's options: every setting the ffmpeg-style options, the component
// and the input and output opening give one task, with its default written
// once, here, as the member's initialiser.
//
// The state lives as long as the options of one task: set between Reset and
// Start, read by the run, restored by Reset (which assigns a fresh struct).
// What it owns (opened files, option sets, matrices, strings, the statistics
// file, the hook modules' contexts) is freed by its owners' destruction;
// FreeResources frees the same early, keeping the plain values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/rational.h>
}

#include "binding/Ownership.h"
#include "engine/EncoderSettings.h"
#include "engine/FrameHook.h"
#include "engine/MediaFiles.h"

namespace engine {

struct TStreamMap {
  int FileIndex = 0;
  int StreamIndex = 0;
  int SyncFileIndex = 0;
  int SyncStreamIndex = 0;
};

struct TMetaDataMap {
  int OutFile = 0;
  int InFile = 0;
};

// Codec kinds that index per-kind tables (MaxFrames, codec option sets).
enum TCodecKind { ckVideo = 0, ckAudio = 1, ckData = 2, ckSubtitle = 3, ckAttachment = 4 };
inline constexpr int CodecKindCount = 5;

struct TEngineOptions {
  // Files and maps.
  std::array<TInputFile, MaxFiles> InputFiles;
  int InputFileCount = 0;
  std::array<int64_t, MaxFiles> InputFileTsOffset{};
  std::array<std::array<double, MaxStreams>, MaxFiles> InputTsScale{};  // 0: not set
  std::array<TOutputFile, MaxFiles> OutputFiles;
  int OutputFileCount = 0;
  std::array<TStreamMap, MaxFiles> StreamMaps{};
  int StreamMapCount = 0;
  std::array<TMetaDataMap, MaxFiles> MetaDataMaps{};
  int MetaDataMapCount = 0;
  const AVInputFormat* ForcedInputFormat = nullptr;
  const AVOutputFormat* ForcedOutputFormat = nullptr;

  // Video.
  int FrameWidth = 0;
  int FrameHeight = 0;
  float FrameAspectRatio = 0;
  int FramePixFmt = -1;  // none
  int PadTop = 0, PadBottom = 0, PadLeft = 0, PadRight = 0;
  std::array<int, 3> PadColor{16, 128, 128};  // Y, U, V
  int CropTop = 0, CropBottom = 0, CropLeft = 0, CropRight = 0;
  // Per codec kind (video, audio, data, subtitle).
  std::array<int, 4> MaxFrames{2147483647, 2147483647, 2147483647, 2147483647};
  AVRational FrameRate{0, 0};  // unset
  float VideoQScale = 0;
  binding::LibBlock<uint16_t> IntraMatrix;
  binding::LibBlock<uint16_t> InterMatrix;
  binding::LibString VideoRcOverride;
  int VideoDisable = 0;
  int VideoDiscard = 0;
  binding::LibString VideoCodecName;
  int VideoCodecTag = 0;
  int SameQuality = 0;
  int Deinterlace = 0;
  // Deinterlace only the pictures of an interlaced source (the decoder marks
  // them, or the container records a field order), the rest as they are.
  int DeinterlaceInterlaced = 0;
  int TopFieldFirst = -1;
  int MeThreshold = 0;
  int IntraDcPrecision = 8;
  int IntraOnly = 0;
  int QpHist = 0;
  int VideoSyncMethod = -1;
  int VideoGlobalHeader = 0;  // bit 0 global header, bit 1 local header
  int VideoChannel = 0;
  binding::LibString VideoStandard;
  int SwsFlags = 4;  // bicubic

  // Audio.
  int AudioSampleFmt = -1;  // none
  int AudioSampleRate = 44100;
  float AudioQScale = -99999;  // none
  int AudioDisable = 0;
  int AudioChannels = 2;
  binding::LibString AudioCodecName;
  int AudioCodecTag = 0;
  std::string AudioLanguage;
  int AudioSyncMethod = 0;
  float AudioDriftThreshold = 0.1f;
  int AudioVolume = 256;  // unchanged
  // A second sound track for a source of more than 2 channels, after the
  // first: this codec ("ac3", "eac3"), at most 5.1 (7.1 is mixed down),
  // copied when the source already is of it; empty: none.
  std::string SurroundCodecName;
  int SurroundBitRate = 640000;  // bits/s of an encoded surround track

  // The encoders' bit rates, caps, profile, level and frame structure, as
  // numbers (set by the component from its output record).
  TEncoderSettings Encoder;

  // Subtitles.
  int SubtitleDisable = 0;
  binding::LibString SubtitleCodecName;
  std::string SubtitleLanguage;
  // The source's chapters (with their titles) go into the output.
  int KeepChapters = 0;

  // Stream copy (codec name "copy").
  int AudioStreamCopy = 0, VideoStreamCopy = 0, SubtitleStreamCopy = 0;

  // Timing, limits and muxing.
  int LoopInput = 0;
  int LoopOutput = -1;
  float MuxPreload = 0.5f;
  float MuxMaxDelay = 0.7f;
  int64_t RecordingTime = INT64_MAX;  // µs; no limit
  int64_t StartTime = 0;              // µs
  int64_t RecTimestamp = 0;           // seconds
  int64_t InputTsOffset = 0;          // µs
  uint8_t CopyTs = 0;
  int Shortest = 0;
  int InputSync = 0;
  uint64_t LimitFileSize = 0;  // bytes; no limit
  float DtsDeltaThreshold = 10.0f;  // seconds
  int ProgramId = 0;
  int RateEmu = 0;
  int PgmyuvHack = 0;
  int ThreadCount = 1;
  // Expected output duration: the "t" limit, else the longest input; -1 unknown.
  int TotalDurationMs = -1;

  // Metadata.
  std::string Title, Author, Copyright, Comment, Genre, Album;
  int Year = 0;
  int Track = 0;

  // Diagnostics and two-pass encoding.
  int DoHexDump = 0, DoPktDump = 0, DoPsnr = 0;
  int DoPass = 0;
  std::string PassLogFileName;
  binding::LibString VStatsFileName;
  binding::CFilePtr VStatsFile;  // opened by the run's first statistics line
  int Verbose = 1;

  // The generic option path: the names set so far whose values are copied as
  // text onto the codecs, and the option sets that hold their values (made by
  // Reset). The library parses the encoder's own names ("vb", "g", "level")
  // into these sets too, but their numbers go to Encoder, not to the names.
  std::vector<std::string> OptionNames;
  // Generic options no option set took (name, value): an unknown name, or a
  // value refused. Each goes to the muxers and encoders of the run that have
  // it as their own option ("muxrate", "preset", libx264's "profile"); a
  // value refused there too is logged and dropped, never fails the run.
  std::vector<std::pair<std::string, std::string>> UnclaimedOptions;
  std::array<binding::CodecContextPtr, CodecKindCount> CodecOptionSets;
  binding::FormatContextPtr FormatOptionSet;
  binding::SwsContextPtr ScaleOptionSet;

  // Frame hooks: the modules added by "vhook" and the frame-time ranges
  // (sorted by end) in which they run.
  uint8_t UsingVHook = 0;
  THookList HookList;
  std::vector<THookRange> HookRanges;
};

}  // namespace engine
