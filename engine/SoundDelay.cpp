/*
 * Decides how many priming samples an AVI output plays as sound, and rescales that count from
 * samples (1/sample_rate) into the encoder's time base.
 */
#include "engine/SoundDelay.h"

#include <cstring>

#include "binding/AVUtilHlpr.h"

namespace engine {

int64_t PlayedEncoderDelay(const AVFormatContext& output, const AVCodecContext& encoder) {
  if (encoder.codec_type != AVMEDIA_TYPE_AUDIO || encoder.initial_padding <= 0) return 0;
  // Matched by muxer name only; a format without a name counts as not AVI.
  if (!output.oformat || !output.oformat->name || std::strcmp(output.oformat->name, "avi") != 0) return 0;
  return encoder.initial_padding;
}

int64_t PlayedDelayInEncoderTime(const AVCodecContext& encoder, int64_t samples) {
  if (samples == 0 || encoder.sample_rate <= 0) return 0;
  return binding::AVUtilHlpr->av_rescale_q(samples, AVRational{1, encoder.sample_rate}, encoder.time_base);
}

}  // namespace engine
