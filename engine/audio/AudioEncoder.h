// What the audio output path asks of an audio encoder: frames of interleaved
// signed 16-bit samples in, packets out in order, through a sink the engine
// writes with. Three encoders do it: one on the run's thread
// (DirectAudioEncoder), one on a thread of its own (AudioEncodeStage) and MP3
// coded in segments on several cores (SegmentedMp3Encoder); MakeAudioEncoder
// chooses.
#pragma once

#include <cstdint>
#include <memory>

#include "binding/legacy/Codec.h"
#include "engine/PacketSink.h"

namespace engine {

class AudioEncoder {
 public:
  AudioEncoder() = default;
  virtual ~AudioEncoder() = default;
  AudioEncoder(const AudioEncoder&) = delete;
  AudioEncoder& operator=(const AudioEncoder&) = delete;

  // Encodes SampleCount sample frames at Samples: a whole frame of the
  // encoder's frame size, the shorter last one of an encoder that takes one,
  // or any count for an encoder without a frame size (PCM). The packets ready
  // by now go to Write; a failure is raised here.
  virtual void Add(const uint8_t* samples, int sampleCount, const PacketSink& write) = 0;
  // Encodes what is held, drains the encoder and writes every packet left.
  virtual void Finish(const PacketSink& write) = 0;
  // Whether its packets reach the muxer well after their samples went in
  // (another thread, whole segments): the read loop then measures the
  // stream's progress by the samples given, not by what was written.
  virtual bool WritesLate() const = 0;
};

// What decides the encoder of an audio output stream.
struct AudioEncoderSetting {
  int Cores = 1;                 // the run's share of the cores
  bool AloneInFile = false;      // the only stream of its output file
  bool BesidePictures = false;   // the run encodes pictures and no encoder's own threads fill the cores
  int SegmentFrames = 0;         // MP3 in segments: frames per segment (0: the default)
  bool SegmentSplices = true;    // MP3 in segments: false takes the fallback at once (tests)
};

// The encoder for Encoder (an opened audio encoder, which must outlive it):
// MP3 at a constant rate alone in its file is coded in segments on the
// cores; sound beside encoded pictures on a thread of its own; the rest on
// the run's thread.
std::unique_ptr<AudioEncoder> MakeAudioEncoder(binding::legacy::CodecState& encoder,
                                               const AudioEncoderSetting& setting);

}  // namespace engine
