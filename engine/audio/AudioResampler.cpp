/*
 * Converts decoded audio frames to interleaved signed 16-bit samples at a chosen channel count and
 * rate. Open builds the conversion context from one frame and records that frame's format, layout
 * and rate. Takes compares later frames against the recorded values, so a caller can tell when the
 * pass must be opened again. Convert then appends the converted samples to a growing byte buffer.
 */
#include "engine/audio/AudioResampler.h"

#include "binding/AVUtilHlpr.h"
#include "binding/SwResampleHlpr.h"

namespace engine {

namespace {

// Headroom for what a drift correction stretches a block by.
constexpr int64_t kStretchRoom = 256;

}  // namespace

// A planar plane holds one channel, so one sample's size is returned; interleaved stereo S16, for
// example, gives 2 * 2 = 4 bytes.
size_t PlaneSampleBytes(const AVFrame& frame) {
  const auto format = static_cast<AVSampleFormat>(frame.format);
  const auto bytes = static_cast<size_t>(binding::AVUtilHlpr->av_get_bytes_per_sample(format));
  return binding::AVUtilHlpr->av_sample_fmt_is_planar(format)
             ? bytes
             : bytes * static_cast<size_t>(frame.ch_layout.nb_channels);
}

int PlaneCount(const AVFrame& frame) {
  return binding::AVUtilHlpr->av_sample_fmt_is_planar(static_cast<AVSampleFormat>(frame.format))
             ? frame.ch_layout.nb_channels
             : 1;
}

bool AudioResampler::Takes(const AVFrame& frame) const {
  const AVChannelLayout& layout = frame.ch_layout;
  // A custom-order layout has no mask to compare, and Open stores 0 for it, so only count and
  // order are checked there.
  return context_ && frame.format == inFormat_ && frame.sample_rate == inRate_ && layout.nb_channels == inChannels_ &&
         layout.order == inOrder_ && (layout.order == AV_CHANNEL_ORDER_CUSTOM || layout.u.mask == inMask_);
}

bool AudioResampler::Open(const AVFrame& frame, int channels, int rate) {
  // The old context is dropped first, so a failed Open leaves IsOpen false.
  context_.reset();
  AVChannelLayout outLayout{};
  binding::AVUtilHlpr->av_channel_layout_default(&outLayout, channels);
  SwrContext* context = nullptr;
  int result = binding::SwResampleHlpr->swr_alloc_set_opts2(
      &context, &outLayout, AV_SAMPLE_FMT_S16, rate, const_cast<AVChannelLayout*>(&frame.ch_layout),
      static_cast<AVSampleFormat>(frame.format), frame.sample_rate, 0, nullptr);
  binding::AVUtilHlpr->av_channel_layout_uninit(&outLayout);
  // The context is owned before init, so it is freed if init fails.
  context_.reset(context);
  if (result >= 0) result = binding::SwResampleHlpr->swr_init(context);
  if (result < 0) {
    context_.reset();
    return false;
  }
  inFormat_ = frame.format;
  inRate_ = frame.sample_rate;
  inChannels_ = frame.ch_layout.nb_channels;
  inOrder_ = frame.ch_layout.order;
  inMask_ = frame.ch_layout.order == AV_CHANNEL_ORDER_CUSTOM ? 0 : frame.ch_layout.u.mask;
  outChannels_ = channels;
  outRate_ = rate;
  return true;
}

int AudioResampler::Convert(const uint8_t* const* planes, int count, std::vector<uint8_t>& out, size_t& used) {
  // Two bytes per channel, interleaved.
  const size_t sampleBytes = 2 * static_cast<size_t>(outChannels_);
  // Room for all this block gives with what the filter holds, so a large
  // block does not pile up inside it.
  const int64_t room = binding::SwResampleHlpr->swr_get_delay(context_.get(), outRate_) +
                       int64_t{count} * outRate_ / inRate_ + 16 + kStretchRoom;
  // Example: 1024 samples from 44100 to 48000 Hz give 1024 * 48000 / 44100 = 1114 samples, plus 16
  // and 256 plus the delay; in stereo that is 4 bytes each.
  if (out.size() < used + static_cast<size_t>(room) * sampleBytes) out.resize(used + static_cast<size_t>(room) * sampleBytes);
  uint8_t* target[1] = {out.data() + used};
  const int produced = binding::SwResampleHlpr->swr_convert(
      context_.get(), target, static_cast<int>((out.size() - used) / sampleBytes), const_cast<const uint8_t**>(planes),
      planes ? count : 0);
  // A negative error leaves Used unchanged.
  if (produced > 0) used += static_cast<size_t>(produced) * sampleBytes;
  return produced;
}

}  // namespace engine
