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
  // Decoder context per stream, with the stream's parameters.
  std::array<binding::CodecContextPtr, MaxStreams> StreamCodecs;
};

struct TOutputFile {
  binding::FormatContextPtr Context;  // owns its streams
  std::string FileName;
  bool Created = false;  // this engine opened (created or truncated) the file
  // Encoder context per stream, with the settings of its options.
  std::array<binding::CodecContextPtr, MaxStreams> StreamCodecs;
};

}  // namespace engine
