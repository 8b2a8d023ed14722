// An audio encoder on a thread of its own, so that sound is encoded while the
// run's thread decodes, scales and encodes pictures. Frames go to it through
// a small bounded queue; its packets come back in order and are written by
// the run's thread (the muxer is not shared between threads).
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "binding/Ownership.h"
#include "engine/audio/AudioEncoder.h"

namespace engine {

class AudioEncodeStage : public AudioEncoder {
 public:
  // Encoder: the stream's opened encoder, used only by the stage's thread
  // until Finish returns.
  explicit AudioEncodeStage(binding::legacy::CodecState& encoder);
  // Stops the thread, dropping what is still queued (a run that failed).
  ~AudioEncodeStage() override;

  // Add queues the frame for the thread, waiting while the queue is full.
  void Add(const uint8_t* samples, int sampleCount, const PacketSink& write) override;
  void Finish(const PacketSink& write) override;
  bool WritesLate() const override { return true; }

 private:
  struct Frame {
    std::vector<uint8_t> Samples;
    int SampleCount = 0;
  };
  static constexpr size_t kQueuedFrames = 8;

  void Run();
  void Encode(const int16_t* samples, int sampleCount);
  // Writes the packets ready (the lock held by Lock is released meanwhile).
  void WriteReady(std::unique_lock<std::mutex>& lock, const PacketSink& write);
  void RaiseFailure();

  binding::legacy::CodecState& encoder_;
  const size_t sampleBytes_;  // one sample frame of interleaved 16-bit samples
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Frame> frames_;
  std::deque<binding::PacketPtr> packets_;
  bool ending_ = false;    // no more frames: drain the encoder
  bool stopping_ = false;  // drop what is queued and end
  bool done_ = false;      // the thread has ended
  std::exception_ptr failure_;
  std::thread thread_;
};

}  // namespace engine
