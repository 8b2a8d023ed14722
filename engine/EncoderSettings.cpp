#include "engine/EncoderSettings.h"

namespace engine {

void ApplyVideoSettings(const TEncoderSettings& settings, AVCodecContext* codec) {
  if (settings.VideoBitRate > 0) codec->bit_rate = settings.VideoBitRate;
  if (settings.VideoMaxRate > 0) codec->rc_max_rate = settings.VideoMaxRate;
  if (settings.VideoMinRate > 0) codec->rc_min_rate = settings.VideoMinRate;
  if (settings.VideoBufferSize > 0) codec->rc_buffer_size = settings.VideoBufferSize;
  if (settings.VideoBitRateTolerance > 0) codec->bit_rate_tolerance = settings.VideoBitRateTolerance;
  if (settings.GopSize > 0) codec->gop_size = settings.GopSize;
  if (settings.Profile != FF_PROFILE_UNKNOWN) codec->profile = settings.Profile;
  if (settings.Level != FF_LEVEL_UNKNOWN) codec->level = settings.Level;
  if (settings.BFrames >= 0) codec->max_b_frames = settings.BFrames;
  if (settings.ReferenceFrames > 0) codec->refs = settings.ReferenceFrames;
}

void ApplyAudioSettings(const TEncoderSettings& settings, AVCodecContext* codec) {
  if (settings.AudioBitRate > 0) codec->bit_rate = settings.AudioBitRate;
  if (settings.AudioBitRateTolerance > 0) codec->bit_rate_tolerance = settings.AudioBitRateTolerance;
}

}  // namespace engine
