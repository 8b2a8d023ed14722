// An audio encoder called on the run's thread: each frame is encoded and its
// packet written at once.
#pragma once

#include "binding/Ownership.h"
#include "engine/audio/AudioEncoder.h"

namespace engine {

class DirectAudioEncoder : public AudioEncoder {
 public:
  // Encoder: the stream's opened encoder; it must outlive this object.
  explicit DirectAudioEncoder(binding::legacy::CodecState& encoder);

  void Add(const uint8_t* samples, int sampleCount, const PacketSink& write) override;
  void Finish(const PacketSink& write) override;
  bool WritesLate() const override { return false; }

 private:
  // The packet reused from call to call.
  AVPacket* Packet();

  binding::legacy::CodecState& encoder_;
  binding::PacketPtr packet_;
};

}  // namespace engine
