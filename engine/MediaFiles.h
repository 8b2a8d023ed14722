// The engine's opened input and output files. Today's library streams do not
// own a codec context, so the engine keeps one per stream beside the file.
#pragma once

#include <array>
#include <string>

#include "binding/Ownership.h"

namespace engine {

inline constexpr int MaxFiles = 20;
inline constexpr int MaxStreams = 20;

struct TInputFile {
  binding::InputContextPtr Context;
  // Decoder context per stream, with the stream's parameters and the time
  // base the 2008 libraries reported (1 / frame rate, 1 / sample rate).
  std::array<binding::CodecContextPtr, MaxStreams> StreamCodecs;
  bool RateEmu = false;    // read no faster than real time
};

// Per output stream settings that today's library has no field for.
struct TOutputStreamSettings {
  bool Copy = false;     // stream copy instead of encoding
  float Quality = 0;     // fixed quality (lambda) of the stream's frames
  // The input stream chosen when the stream was made (file, stream); -1:
  // the run chooses one.
  int SourceFile = -1, SourceStream = -1;
  bool Surround = false;  // the second, surround sound track
};

struct TOutputFile {
  binding::FormatContextPtr Context;  // owns its streams
  std::string FileName;
  bool Created = false;  // this engine opened (created or truncated) the file
  // Encoder context per stream, with the settings of its options.
  std::array<binding::CodecContextPtr, MaxStreams> StreamCodecs;
  std::array<TOutputStreamSettings, MaxStreams> Streams;
  int64_t PreloadUs = 0;  // the muxer's preload ("preload" of the MPEG muxers)
  int LoopOutput = -1;    // loops of formats that loop ("loop" of the GIF muxer)
  bool TrailerWritten = false;  // the run ended the file properly
  bool IndexAtFront = false;    // the muxer was asked to move the index to the front
};

}  // namespace engine
