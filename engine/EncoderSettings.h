// What an output's encoders are told, as numbers: bit rates and their caps,
// the keyframe interval, the codec's profile and level, B-frames and
// reference frames, and the encoder's own options the library has no field
// for. The option text fills it first ("-vb 900k", "-g 12", "-level 30": the
// library's parser reads the text, the number lands here, see
// engine/FFmpegGeneric.cpp); the task builder and the device limits fill it
// after that; the engine sets each field that is set on the stream's codec
// context once the context is made, after the generic options, so these win
// over them.
//
// A field at its initialiser is "not set" and leaves the encoder's value.
// New settings (HDR signalling) are added as fields here and applied in
// EncoderSettings.cpp. The pixel format and the codec tag have their own
// fields in the engine's options (FramePixFmt, VideoCodecTag; the output
// record's VideoTag) and are not repeated here.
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
  int64_t VideoBitRate = -1;        // bit/s (0 is a rate the text may give)
  int64_t VideoMaxRate = 0;         // bit/s: the cap over the buffer's span
  int64_t VideoMinRate = 0;         // bit/s
  int VideoBufferSize = 0;          // bits: the decoder's buffer the cap holds for
  int VideoBitRateTolerance = 0;    // bits
  int GopSize = -1;                 // frames between keyframes (0: every frame)
  int Profile = FF_PROFILE_UNKNOWN;  // FF_PROFILE_H264_BASELINE (66), _MAIN (77), FF_PROFILE_HEVC_MAIN...
  int Level = FF_LEVEL_UNKNOWN;      // 30 for 3.0, 31 for 3.1
  int BFrames = -1;                 // 0: none
  int ReferenceFrames = 0;
  // The video encoder's own options (name, value) that have no field in the
  // codec context: libx264's "b-pyramid" and "weightp", libx265's
  // "x265-params" and "preset". Set when the encoder opens.
  std::vector<std::pair<std::string, std::string>> VideoEncoderOptions;

  // Audio.
  int64_t AudioBitRate = -1;      // bit/s
  int AudioBitRateTolerance = 0;  // bits
  // The option text's rate caps, profile and level reach the audio encoder
  // too: the library's options of these names are for both kinds.
  int64_t AudioMaxRate = 0;
  int64_t AudioMinRate = 0;
  int AudioBufferSize = 0;
  int AudioProfile = FF_PROFILE_UNKNOWN;
  int AudioLevel = FF_LEVEL_UNKNOWN;
};

// Sets the video fields that are set on Codec (a video encoder's context not
// yet opened).
void ApplyVideoSettings(const TEncoderSettings& settings, AVCodecContext* codec);
// Sets the audio fields that are set on Codec.
void ApplyAudioSettings(const TEncoderSettings& settings, AVCodecContext* codec);

// Puts Value, the number the library parsed from the option text for the
// option Name of the option set of Kind (video or audio), into its field;
// false for a name the settings do not hold for that kind.
bool SetEncoderSetting(TEncoderSettings& settings, AVMediaType kind, const char* name, int64_t value);

}  // namespace engine
