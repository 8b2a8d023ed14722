/*
 * Encodes on the caller's thread. Add encodes one block into a reused packet and hands it to the
 * sink at once. Finish feeds null input until the encoder gives nothing more.
 */
#include "engine/audio/DirectAudioEncoder.h"

#include "binding/AVCodecHlpr.h"
#include "engine/FFMpegException.h"
#include "engine/Messages.h"

namespace engine {

DirectAudioEncoder::DirectAudioEncoder(binding::legacy::CodecState& encoder) : encoder_(encoder) {}

AVPacket* DirectAudioEncoder::Packet() {
  // The packet is allocated on first use, then reused.
  if (!packet_) packet_.reset(binding::AVCodecHlpr->av_packet_alloc());
  if (!packet_) throw FFMpegException(msg::kAvMallocFail);
  return packet_.get();
}

void DirectAudioEncoder::Add(const uint8_t* samples, int sampleCount, const PacketSink& write) {
  AVPacket* packet = Packet();
  if (binding::legacy::avcodec_encode_audio(encoder_, packet, reinterpret_cast<const int16_t*>(samples),
                                            sampleCount) < 0)
    throw FFMpegException(msg::kAudioEncodingFailed);
  write(packet);
}

void DirectAudioEncoder::Finish(const PacketSink& write) {
  for (;;) {
    AVPacket* packet = Packet();
    // Zero ends the flush, and so does an error, which is not thrown here as it is in Add.
    if (binding::legacy::avcodec_encode_audio(encoder_, packet, nullptr) <= 0) return;
    write(packet);
  }
}

}  // namespace engine
