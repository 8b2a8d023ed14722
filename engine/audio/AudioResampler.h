// The one pass that takes decoded audio, in the decoder's own sample format,
// channel layout and rate, to the interleaved signed 16-bit samples of an
// encoder's channel count and rate: format, mix and rate change at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "binding/Ownership.h"

namespace engine {

class AudioResampler {
 public:
  bool IsOpen() const { return context_ != nullptr; }
  SwrContext* Context() const { return context_.get(); }
  // Whether the open pass takes frames of Frame's format, layout and rate.
  bool Takes(const AVFrame& frame) const;
  // Sets the pass up from Frame's format, layout and rate to Channels at
  // Rate (replacing one open before). False when the library refuses it.
  bool Open(const AVFrame& frame, int channels, int rate);
  // Converts Count samples of Planes (laid out as the frames the pass takes:
  // one plane per channel, or one interleaved) and appends what comes out
  // to Out from Used on, growing Out as needed; Used grows by the bytes
  // appended. Planes null gives the samples the filter still holds. Returns
  // the samples appended, or a negative error.
  int Convert(const uint8_t* const* planes, int count, std::vector<uint8_t>& out, size_t& used);

 private:
  binding::SwrContextPtr context_;
  int inFormat_ = -1;
  int inRate_ = 0;
  int inChannels_ = 0;
  int inOrder_ = 0;
  uint64_t inMask_ = 0;
  int outChannels_ = 0;
  int outRate_ = 0;
};

// The bytes of one sample of one plane of Frame's format (all channels when
// interleaved), and how many planes it has.
size_t PlaneSampleBytes(const AVFrame& frame);
int PlaneCount(const AVFrame& frame);

}  // namespace engine
