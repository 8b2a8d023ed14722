#include "binding/legacy/Codec.h"

#include <algorithm>
#include <cstring>

namespace binding::legacy {

namespace {

constexpr int kQualityStatsHeader = 8;  // int32 quality, uint8 type, uint8 error count, 2 reserved

bool IsInterleavedS16(const AVFrame* frame) { return frame->format == AV_SAMPLE_FMT_S16; }

}  // namespace

CodecState::CodecState(AVCodecContext* context)
    : context_(context),
      packet_(AVCodecHlpr->av_packet_alloc()),
      frame_(AVUtilHlpr->av_frame_alloc()) {}

CodecState::~CodecState() { AVUtilHlpr->av_channel_layout_uninit(&converterInLayout_); }

int CodecState::DeliveredChannels() const {
  if (deliveredChannels_ > 0) return deliveredChannels_;
  return RequestedChannels > 0 ? RequestedChannels : context_->ch_layout.nb_channels;
}

int CodecState::DeliveredSampleRate() const { return deliveredRate_ > 0 ? deliveredRate_ : context_->sample_rate; }

int avcodec_open(CodecState& state, const AVCodec* codec, AVDictionary** options) {
  AVCodecContext* context = state.Context();
  if (!state.packet_ || !state.frame_) return AVERROR(ENOMEM);
  // 2008 audio encoders all took signed 16-bit samples; today's each want
  // their own format: signed 16-bit where the encoder offers it, else its first.
  if (codec && codec->type == AVMEDIA_TYPE_AUDIO && AVCodecHlpr->av_codec_is_encoder(codec) && codec->sample_fmts) {
    bool offered = false, s16 = false;
    for (const AVSampleFormat* f = codec->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f) {
      offered |= *f == context->sample_fmt;
      s16 |= *f == AV_SAMPLE_FMT_S16;
    }
    if (!offered) context->sample_fmt = s16 ? AV_SAMPLE_FMT_S16 : codec->sample_fmts[0];
  }
  return AVCodecHlpr->avcodec_open2(context, codec, options);
}

int avcodec_close(CodecState& state) {
  state.decoded_.clear();
  state.pendingAudio_.clear();
  state.pendingAudioOffset_ = 0;
  state.encoded_.clear();
  state.encodedStats_.clear();
  state.sentDts_.clear();
  state.converter_.reset();
  return AVCodecHlpr->avcodec_close(state.Context());
}

int CodecState::SendPacket(const uint8_t* data, int size, const AVPacket* source) {
  if (!data || size <= 0) {
    if (draining_) return 0;
    draining_ = true;
    return AVCodecHlpr->avcodec_send_packet(context_, nullptr);
  }
  if (source && source->data == data && source->size == size) return AVCodecHlpr->avcodec_send_packet(context_, source);
  packet_->data = const_cast<uint8_t*>(data);
  packet_->size = size;
  const int result = AVCodecHlpr->avcodec_send_packet(context_, packet_.get());
  packet_->data = nullptr;
  packet_->size = 0;
  return result;
}

int CodecState::DrainFrames() {
  while (!drained_) {
    const int result = AVCodecHlpr->avcodec_receive_frame(context_, frame_.get());
    if (result == AVERROR(EAGAIN)) return 0;
    if (result == AVERROR_EOF) {
      drained_ = true;
      return 0;
    }
    if (result < 0) return result;
    FramePtr decoded(AVUtilHlpr->av_frame_alloc());
    if (!decoded) return AVERROR(ENOMEM);
    AVUtilHlpr->av_frame_move_ref(decoded.get(), frame_.get());
    decoded_.push_back(std::move(decoded));
  }
  return 0;
}

int CodecState::ConvertDecodedAudio(const AVFrame* frame, int16_t* samples, int capacity) {
  const int outChannels = RequestedChannels > 0 ? RequestedChannels : frame->ch_layout.nb_channels;
  if (outChannels <= 0) return AVERROR(EINVAL);
  const int bytes = frame->nb_samples * outChannels * 2;
  largestAudioFrameBytes_ = std::max(largestAudioFrameBytes_, bytes);
  if (bytes > capacity) return AVERROR(ENOSPC);
  deliveredChannels_ = outChannels;
  deliveredRate_ = frame->sample_rate;

  if (IsInterleavedS16(frame) && outChannels == frame->ch_layout.nb_channels) {
    std::memcpy(samples, frame->data[0], static_cast<size_t>(bytes));
    return bytes;
  }
  const bool sameInput = converter_ && converterInFormat_ == frame->format && converterInRate_ == frame->sample_rate &&
                         AVUtilHlpr->av_channel_layout_compare(&converterInLayout_, &frame->ch_layout) == 0;
  if (!sameInput) {
    AVChannelLayout outLayout{};
    AVUtilHlpr->av_channel_layout_default(&outLayout, outChannels);
    SwrContext* converter = nullptr;
    int result = SwResampleHlpr->swr_alloc_set_opts2(&converter, &outLayout, AV_SAMPLE_FMT_S16, frame->sample_rate,
                                                      const_cast<AVChannelLayout*>(&frame->ch_layout),
                                                      static_cast<AVSampleFormat>(frame->format),
                                                      frame->sample_rate, 0, nullptr);
    converter_.reset(converter);
    AVUtilHlpr->av_channel_layout_uninit(&outLayout);
    if (result < 0 || (result = SwResampleHlpr->swr_init(converter_.get())) < 0) {
      converter_.reset();
      return result;
    }
    AVUtilHlpr->av_channel_layout_uninit(&converterInLayout_);
    AVUtilHlpr->av_channel_layout_copy(&converterInLayout_, &frame->ch_layout);
    converterInFormat_ = frame->format;
    converterInRate_ = frame->sample_rate;
  }
  uint8_t* out[1] = {reinterpret_cast<uint8_t*>(samples)};
  const int converted =
      SwResampleHlpr->swr_convert(converter_.get(), out, capacity / (outChannels * 2),
                                  const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
  return converted < 0 ? converted : converted * outChannels * 2;
}

int CodecState::TakePendingAudio(uint8_t* samples, int capacity) {
  if (pendingAudio_.empty()) return 0;
  const size_t sampleFrame = static_cast<size_t>(2 * std::max(deliveredChannels_, 1));
  const size_t left = pendingAudio_.size() - pendingAudioOffset_;
  const size_t count = std::min(left, static_cast<size_t>(std::max(capacity, 0)) / sampleFrame * sampleFrame);
  std::memcpy(samples, pendingAudio_.data() + pendingAudioOffset_, count);
  pendingAudioOffset_ += count;
  if (pendingAudioOffset_ >= pendingAudio_.size()) {
    pendingAudio_.clear();
    pendingAudioOffset_ = 0;
  }
  return static_cast<int>(count);
}

int avcodec_decode_audio2(CodecState& state, int16_t* samples, int* frameSize, const uint8_t* buf, int bufSize,
                          const AVPacket* source) {
  const int capacity = *frameSize;
  *frameSize = 0;
  // Collect what is ready first, so the decoder always accepts the packet.
  int result = state.DrainFrames();
  if (result < 0) return result;
  const bool hasData = buf && bufSize > 0;
  if (hasData || !state.draining_) {
    result = state.SendPacket(buf, bufSize, source);
    if (result < 0 && result != AVERROR_EOF) return result;
    if ((result = state.DrainFrames()) < 0) return result;
  }
  // What is left of an oversized frame comes first, then whole frames.
  int written = state.TakePendingAudio(reinterpret_cast<uint8_t*>(samples), capacity);
  while (state.pendingAudio_.empty() && !state.decoded_.empty()) {
    const AVFrame* frame = state.decoded_.front().get();
    int bytes = state.ConvertDecodedAudio(frame, samples + written / 2, capacity - written);
    if (bytes == AVERROR(ENOSPC)) {
      if (written > 0) break;  // the frame comes with the next call
      // Larger than the whole buffer: converted aside and delivered in parts.
      state.pendingAudio_.resize(static_cast<size_t>(state.largestAudioFrameBytes_));
      bytes = state.ConvertDecodedAudio(frame, reinterpret_cast<int16_t*>(state.pendingAudio_.data()),
                                        state.largestAudioFrameBytes_);
      if (bytes < 0) {
        state.pendingAudio_.clear();
        return bytes;
      }
      state.pendingAudio_.resize(static_cast<size_t>(bytes));
      state.pendingAudioOffset_ = 0;
      state.decoded_.pop_front();
      written = state.TakePendingAudio(reinterpret_cast<uint8_t*>(samples), capacity);
      break;
    }
    if (bytes < 0) return bytes;
    written += bytes;
    state.decoded_.pop_front();
  }
  *frameSize = written;
  return hasData ? bufSize : 0;
}

size_t CodecState::FrameThreadDelay() const {
  const bool frameThreads = (context_->active_thread_type & FF_THREAD_FRAME) != 0 && context_->thread_count > 1;
  return frameThreads ? static_cast<size_t>(context_->thread_count - 1) : 0;
}

void CodecState::TrackPictureDts(const AVPacket* source, bool hasData, bool gotPicture) {
  picture_dts = AV_NOPTS_VALUE;
  const size_t delay = FrameThreadDelay();
  if (delay == 0) return;
  // Each packet given has a time slot threads - 1 packets later, whether a
  // picture comes then or not (a decoder without threads delivers nothing
  // for its first packets either when it reorders).
  if (hasData) {
    sentDts_.push_back(source ? source->dts : AV_NOPTS_VALUE);
    if (sentDts_.size() <= delay) return;
  } else if (!gotPicture || sentDts_.empty()) {
    return;
  }
  picture_dts = sentDts_.front();
  sentDts_.pop_front();
}

int avcodec_decode_video(CodecState& state, AVFrame* picture, int* gotPicture, const uint8_t* buf, int bufSize,
                         const AVPacket* source) {
  *gotPicture = 0;
  int result = state.DrainFrames();
  if (result < 0) return result;
  const bool hasData = buf && bufSize > 0;
  if (hasData || !state.draining_) {
    result = state.SendPacket(buf, bufSize, source);
    if (result < 0 && result != AVERROR_EOF) return result;
    if ((result = state.DrainFrames()) < 0) return result;
  }
  if (!state.decoded_.empty()) {
    AVUtilHlpr->av_frame_unref(picture);
    AVUtilHlpr->av_frame_move_ref(picture, state.decoded_.front().get());
    state.decoded_.pop_front();
    *gotPicture = 1;
  }
  state.TrackPictureDts(source, hasData, *gotPicture != 0);
  return hasData ? bufSize : 0;
}

int avcodec_decode_subtitle(CodecState& state, AVSubtitle* subtitle, int* gotSubtitle, const uint8_t* buf,
                            int bufSize, const AVPacket* source) {
  if (source && buf && source->data == buf && source->size == bufSize)
    return AVCodecHlpr->avcodec_decode_subtitle2(state.Context(), subtitle, gotSubtitle,
                                                 const_cast<AVPacket*>(source));
  AVPacket* packet = state.packet_.get();
  packet->data = const_cast<uint8_t*>(buf);
  packet->size = buf ? bufSize : 0;
  const int result = AVCodecHlpr->avcodec_decode_subtitle2(state.Context(), subtitle, gotSubtitle, packet);
  packet->data = nullptr;
  packet->size = 0;
  return result;
}

int CodecState::SendFrame(const AVFrame* frame) {
  // Collect what is ready first, so the encoder always accepts the frame.
  int result = DrainPackets();
  if (result < 0) return result;
  if (!frame) {
    if (draining_) return 0;
    draining_ = true;
  }
  result = AVCodecHlpr->avcodec_send_frame(context_, frame);
  if (result < 0) return result;
  return DrainPackets();
}

int CodecState::DrainPackets() {
  while (!drained_) {
    PacketPtr packet(AVCodecHlpr->av_packet_alloc());
    if (!packet) return AVERROR(ENOMEM);
    const int result = AVCodecHlpr->avcodec_receive_packet(context_, packet.get());
    if (result == AVERROR(EAGAIN)) return 0;
    if (result == AVERROR_EOF) {
      drained_ = true;
      return 0;
    }
    if (result < 0) return result;
    encoded_.push_back(std::move(packet));
    encodedStats_.emplace_back(context_->stats_out ? context_->stats_out : "");
  }
  return 0;
}

int CodecState::TakePacket(AVPacket* out) {
  AVCodecHlpr->av_packet_unref(out);
  if (encoded_.empty()) return 0;
  const AVPacket* packet = encoded_.front().get();

  coded_frame = CodedFrame{};
  coded_frame.pts = packet->pts;
  coded_frame.dts = packet->dts;
  coded_frame.duration = packet->duration;
  coded_frame.key_frame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
  coded_frame.pict_type = coded_frame.key_frame ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  size_t statsSize = 0;
  if (const uint8_t* stats =
          AVCodecHlpr->av_packet_get_side_data(packet, AV_PKT_DATA_QUALITY_STATS, &statsSize);
      stats && statsSize >= kQualityStatsHeader) {
    int32_t quality;
    std::memcpy(&quality, stats, sizeof quality);
    coded_frame.quality = quality;
    coded_frame.pict_type = stats[4];
    const int errors = std::min<int>(stats[5], 4);
    for (int i = 0; i < errors && kQualityStatsHeader + (i + 1) * 8 <= static_cast<int>(statsSize); ++i)
      std::memcpy(&coded_frame.error[i], stats + kQualityStatsHeader + i * 8, 8);
  }
  coded_frame.stats = std::move(encodedStats_.front());
  AVCodecHlpr->av_packet_move_ref(out, encoded_.front().get());
  const int size = out->size;
  encoded_.pop_front();
  encodedStats_.pop_front();
  return size;
}

int avcodec_encode_audio(CodecState& state, AVPacket* packet, const int16_t* samples, int sampleCount) {
  AVCodecContext* context = state.Context();
  int result = 0;
  if (samples) {
    const int channels = context->ch_layout.nb_channels;
    int count = context->frame_size;
    if (channels <= 0) return AVERROR(EINVAL);
    if (sampleCount > 0 && (count <= 1 || sampleCount < count)) count = sampleCount;
    if (count <= 1 && sampleCount <= 0) return AVERROR(EINVAL);
    AVFrame* frame = state.frame_.get();
    AVUtilHlpr->av_frame_unref(frame);
    frame->nb_samples = count;
    frame->format = context->sample_fmt;
    frame->sample_rate = context->sample_rate;
    if ((result = AVUtilHlpr->av_channel_layout_copy(&frame->ch_layout, &context->ch_layout)) < 0) return result;
    if ((result = AVUtilHlpr->av_frame_get_buffer(frame, 0)) < 0) return result;
    if (context->sample_fmt == AV_SAMPLE_FMT_S16) {
      std::memcpy(frame->data[0], samples, static_cast<size_t>(count) * channels * 2);
    } else {
      if (!state.converter_) {
        SwrContext* converter = nullptr;
        result = SwResampleHlpr->swr_alloc_set_opts2(&converter, &context->ch_layout, context->sample_fmt,
                                                      context->sample_rate, &context->ch_layout, AV_SAMPLE_FMT_S16,
                                                      context->sample_rate, 0, nullptr);
        state.converter_.reset(converter);
        if (result < 0 || (result = SwResampleHlpr->swr_init(converter)) < 0) {
          state.converter_.reset();
          return result;
        }
      }
      const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(samples)};
      result = SwResampleHlpr->swr_convert(state.converter_.get(), frame->extended_data, count, in, count);
      if (result < 0) return result;
    }
    frame->pts = AVUtilHlpr->av_rescale_q(state.nextAudioPts_, AVRational{1, context->sample_rate}, context->time_base);
    state.nextAudioPts_ += count;
    if ((result = state.SendFrame(frame)) < 0) return result;
    AVUtilHlpr->av_frame_unref(frame);
  } else if ((result = state.SendFrame(nullptr)) < 0) {
    return result;
  }
  return state.TakePacket(packet);
}

int avcodec_encode_video(CodecState& state, AVPacket* packet, const AVFrame* picture) {
  const int result = state.SendFrame(picture);
  if (result < 0) return result;
  return state.TakePacket(packet);
}

int avcodec_encode_subtitle(CodecState& state, uint8_t* buf, int bufSize, const AVSubtitle* subtitle) {
  return AVCodecHlpr->avcodec_encode_subtitle(state.Context(), buf, bufSize, subtitle);
}

}  // namespace binding::legacy
