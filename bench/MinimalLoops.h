// Reference loops written directly with the FFmpeg libraries, as short as the
// work allows: what the engine's transcode is measured against.
#pragma once

#include <string>

namespace bench {

// Copies every packet of every stream of Input into Output.
void MinimalRemux(const std::string& input, const std::string& output);

struct EncodeSettings {
  std::string videoEncoder;  // "mpeg4", "libx264"
  int width = 0, height = 0;
  int videoBitRate = 0;
  int audioBitRate = 0;
  int sampleRate = 0;
};

// Decodes the first video and audio streams, scales the pictures, resamples
// the audio to stereo, encodes (one thread per codec, like the engine) and muxes.
void MinimalTranscode(const std::string& input, const std::string& output, const EncodeSettings& settings);

}  // namespace bench
