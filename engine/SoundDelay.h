// The sound encoder's delay (its priming: an MP3's 1105 samples, AAC's 1024)
// in a container that cannot record it. An MP4 keeps it in an edit list and
// a player skips it. AVI times every stream by counting its chunks from the
// start: the priming is played as sound at the start, and the sound's
// packets, which the encoder times before zero, must start at zero there.
// Left to the muxer, that shift moves every stream, the pictures by a whole
// number of frames rounded up, and the AVI muxer makes it a gap after the
// first picture (two frames at 60 fps).
#pragma once

#include <cstdint>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace engine {

// The samples at the encoder's rate of the delay that the output plays as
// sound: the encoder's delay for sound into AVI, otherwise 0.
int64_t PlayedEncoderDelay(const AVFormatContext& output, const AVCodecContext& encoder);

// The delay in the encoder's time base: what the sound's packets are moved by.
int64_t PlayedDelayInEncoderTime(const AVCodecContext& encoder, int64_t samples);

}  // namespace engine
