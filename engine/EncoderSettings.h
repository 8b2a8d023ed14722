// What an output's encoders are told, as numbers: bit rates and their caps,
// the keyframe interval, the codec's profile and level, B-frames and
// reference frames, and the encoder's own options the library has no field
// for. The task builder and the device limits fill it; the engine sets each
// field that is set on the stream's codec context once the context is made,
// after the generic options, so these win over them.
//
// A field at its initialiser is "not set" and leaves the encoder's value.
// New settings (HEVC, HDR signalling) are added as fields here and applied
// in EncoderSettings.cpp.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace engine {

struct TEncoderSettings {
  // Video.
  int64_t VideoBitRate = 0;         // bit/s
  int64_t VideoMaxRate = 0;         // bit/s: the cap over the buffer's span
  int64_t VideoMinRate = 0;         // bit/s
  int VideoBufferSize = 0;          // bits: the decoder's buffer the cap holds for
  int VideoBitRateTolerance = 0;    // bits
  int GopSize = 0;                  // frames between keyframes
  int Profile = FF_PROFILE_UNKNOWN;  // FF_PROFILE_H264_BASELINE (66), _MAIN (77), FF_PROFILE_HEVC_MAIN...
  int Level = FF_LEVEL_UNKNOWN;      // 30 for 3.0, 31 for 3.1
  int BFrames = -1;                 // 0: none
  int ReferenceFrames = 0;
  // The video encoder's own options (name, value) that have no field in the
  // codec context: libx264's "b-pyramid" and "weightp".
  std::vector<std::pair<std::string, std::string>> VideoEncoderOptions;

  // Audio.
  int64_t AudioBitRate = 0;       // bit/s
  int AudioBitRateTolerance = 0;  // bits
};

// Sets the video fields that are set on Codec (a video encoder's context not
// yet opened).
void ApplyVideoSettings(const TEncoderSettings& settings, AVCodecContext* codec);
// Sets the audio fields that are set on Codec.
void ApplyAudioSettings(const TEncoderSettings& settings, AVCodecContext* codec);

}  // namespace engine
