// The one place an audio output stream's encoder is chosen.
#include "engine/audio/AudioEncoder.h"

#include "engine/audio/AudioEncodeStage.h"
#include "engine/audio/DirectAudioEncoder.h"
#include "engine/audio/SegmentedMp3Encoder.h"

namespace engine {

std::unique_ptr<AudioEncoder> MakeAudioEncoder(binding::legacy::CodecState& encoder,
                                               const AudioEncoderSetting& setting) {
  const AVCodecContext* context = encoder.Context();
  // MP3 at a constant rate, alone in its file, on the run's share of the
  // cores. (Beside pictures, its packets would reach the muxer segments late
  // and leave the file badly interleaved.)
  if (setting.Cores > 1 && setting.AloneInFile && SegmentedMp3Encoder::Suits(context))
    return std::make_unique<SegmentedMp3Encoder>(context, setting.Cores, setting.SegmentFrames,
                                                 setting.SegmentSplices);
  // Beside encoded pictures, sound is encoded while the run's thread decodes,
  // scales and encodes the pictures (not PCM: it costs next to nothing).
  if (setting.Cores > 1 && setting.BesidePictures && context->frame_size > 1)
    return std::make_unique<AudioEncodeStage>(encoder);
  return std::make_unique<DirectAudioEncoder>(encoder);
}

}  // namespace engine
