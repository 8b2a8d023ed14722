/*
 * Moves audio frames from the caller's thread to a worker thread that encodes them and returns
 * packets for the caller to write. Add copies samples into a queue bounded at eight frames; Run
 * pops and encodes them; Add and Finish write the finished packets. One mutex and condition
 * variable guard both queues and the flags, and every change notifies all waiters. A worker
 * failure is stored and rethrown in the caller's next Add or Finish.
 */
#include "engine/audio/AudioEncodeStage.h"

#include "binding/AVCodecHlpr.h"
#include "engine/FFMpegException.h"
#include "engine/Messages.h"

namespace engine {

// A stereo stream gives 4 bytes per sample frame. thread_ is the last member, so everything Run
// reads is set before it starts.
AudioEncodeStage::AudioEncodeStage(binding::legacy::CodecState& encoder)
    : encoder_(encoder),
      sampleBytes_(2 * static_cast<size_t>(encoder.Context()->ch_layout.nb_channels)),
      thread_([this] { Run(); }) {}

// The worker leaves at its next wake without draining; join waits for any Encode already running.
AudioEncodeStage::~AudioEncodeStage() {
  {
    std::lock_guard lock(lock_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void AudioEncodeStage::Add(const uint8_t* samples, int sampleCount, const PacketSink& write) {
  // The copy is made before locking, so the caller's buffer is free once Add returns.
  Frame frame{std::vector<uint8_t>(samples, samples + static_cast<size_t>(sampleCount) * sampleBytes_), sampleCount};
  std::unique_lock lock(lock_);
  // A stored failure also ends the wait, so a dead worker cannot block Add.
  changed_.wait(lock, [this] { return frames_.size() < kQueuedFrames || failure_; });
  RaiseFailure();
  frames_.push_back(std::move(frame));
  changed_.notify_all();
  WriteReady(lock, write);
}

void AudioEncodeStage::Finish(const PacketSink& write) {
  std::unique_lock lock(lock_);
  ending_ = true;
  changed_.notify_all();
  for (;;) {
    // A failure is raised even with packets still queued. Otherwise Finish returns only once done_
    // is set and the packet queue is empty.
    changed_.wait(lock, [this] { return !packets_.empty() || done_; });
    RaiseFailure();
    if (packets_.empty()) return;
    WriteReady(lock, write);
  }
}

void AudioEncodeStage::WriteReady(std::unique_lock<std::mutex>& lock, const PacketSink& write) {
  while (!packets_.empty()) {
    binding::PacketPtr packet = std::move(packets_.front());
    packets_.pop_front();
    // Unlocking lets the worker push packets during the write; the loop rechecks and sends those
    // too.
    lock.unlock();
    write(packet.get());
    lock.lock();
  }
}

void AudioEncodeStage::RaiseFailure() {
  if (failure_) std::rethrow_exception(failure_);
}

void AudioEncodeStage::Run() {
  try {
    for (;;) {
      Frame frame;
      {
        std::unique_lock lock(lock_);
        // Stopping wins over queued frames. Ending with an empty queue starts the drain.
        changed_.wait(lock, [this] { return !frames_.empty() || ending_ || stopping_; });
        if (stopping_) break;
        if (frames_.empty()) {  // ending: every frame is encoded
          lock.unlock();
          Encode(nullptr, 0);
          break;
        }
        frame = std::move(frames_.front());
        frames_.pop_front();
      }
      changed_.notify_all();  // room in the queue
      Encode(reinterpret_cast<const int16_t*>(frame.Samples.data()), frame.SampleCount);
    }
  } catch (...) {
    std::lock_guard lock(lock_);
    failure_ = std::current_exception();
  }
  {
    // Set after failures too, so Finish's wait ends.
    std::lock_guard lock(lock_);
    done_ = true;
  }
  changed_.notify_all();
}

void AudioEncodeStage::Encode(const int16_t* samples, int sampleCount) {
  // A frame gives at most one packet; the drain (Samples null) gives all the
  // encoder still holds.
  for (;;) {
    binding::PacketPtr packet(binding::AVCodecHlpr->av_packet_alloc());
    if (!packet) throw FFMpegException(msg::kAvMallocFail);
    const int result = binding::legacy::avcodec_encode_audio(encoder_, packet.get(), samples, sampleCount);
    // A drain error is not thrown; it ends the loop below.
    if (result < 0 && samples) throw FFMpegException(msg::kAudioEncodingFailed);
    if (result > 0) {
      {
        std::lock_guard lock(lock_);
        packets_.push_back(std::move(packet));
      }
      changed_.notify_all();
    }
    if (samples || result <= 0) return;
  }
}

}  // namespace engine
