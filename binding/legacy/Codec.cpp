/*
 * Rebuilds one-call decoding and encoding on top of libavcodec's send/receive API. CodecState
 * holds the context, a reusable packet and frame, and queues of decoded frames and encoded
 * packets, with each packet's stats text. It also holds the draining and drained flags and, for
 * frame-threaded video, the dts values already sent. Every decode or encode call first collects
 * whatever is ready, then sends its input, collects again and hands back at most one queued
 * result. avcodec_open must come before these calls, and avcodec_close empties the queues and the
 * converter.
 */
#include "binding/legacy/Codec.h"

#include <algorithm>
#include <cstring>

namespace binding::legacy {

namespace {

// Each of the up to four error values after the header takes 8 bytes.
constexpr int kQualityStatsHeader = 8;  // int32 quality, uint8 type, uint8 error count, 2 reserved

}  // namespace

// Either allocation may come back null; avcodec_open checks both and reports ENOMEM before the
// codec is opened.
CodecState::CodecState(AVCodecContext* context)
    : context_(context),
      packet_(AVCodecHlpr->av_packet_alloc()),
      frame_(AVUtilHlpr->av_frame_alloc()) {}

CodecState::~CodecState() = default;

// Returns avcodec_open2's result, or ENOMEM when the constructor's packet or frame is missing.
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
    // An encoder offering {S16, FLTP} with a context asking for FLT gets S16. One offering only
    // {FLTP} gets FLTP.
    if (!offered) context->sample_fmt = s16 ? AV_SAMPLE_FMT_S16 : codec->sample_fmts[0];
  }
  return AVCodecHlpr->avcodec_open2(context, codec, options);
}

// The queues are emptied first, so no frame or packet from this session is handed out later.
// Resetting the converter makes the next encode build it again for the new sample format.
int avcodec_close(CodecState& state) {
  state.decoded_.clear();
  state.encoded_.clear();
  state.encodedStats_.clear();
  state.sentDts_.clear();
  state.converter_.reset();
  return AVCodecHlpr->avcodec_close(state.Context());
}

// Null or empty input means flush. The null packet is sent only once, and later flush calls return
// 0 without reaching the library.
int CodecState::SendPacket(const uint8_t* data, int size, const AVPacket* source) {
  if (!data || size <= 0) {
    if (draining_) return 0;
    draining_ = true;
    return AVCodecHlpr->avcodec_send_packet(context_, nullptr);
  }
  // The caller's packet is passed as it is when it covers exactly these bytes, so its timestamps
  // and side data reach the decoder.
  if (source && source->data == data && source->size == size) return AVCodecHlpr->avcodec_send_packet(context_, source);
  packet_->data = const_cast<uint8_t*>(data);
  packet_->size = size;
  const int result = AVCodecHlpr->avcodec_send_packet(context_, packet_.get());
  // Reset afterwards, so packet_ never keeps pointing into the caller's buffer.
  packet_->data = nullptr;
  packet_->size = 0;
  return result;
}

// EAGAIN means the decoder wants more input. EOF sets drained_ for good, so later calls skip the
// library.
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
    // Each frame moves into its own allocation, so frame_ is free to receive the next one.
    AVUtilHlpr->av_frame_move_ref(decoded.get(), frame_.get());
    decoded_.push_back(std::move(decoded));
  }
  return 0;
}

// Returns 0 or a negative error, never a byte count.
int CodecState::Decode(const uint8_t* data, int size, const AVPacket* source) {
  // Collect what is ready first, so the decoder always accepts the packet.
  int result = DrainFrames();
  if (result < 0) return result;
  // When flushing has already begun and no data is given, the call only collects frames and sends
  // nothing.
  if ((data && size > 0) || !draining_) {
    result = SendPacket(data, size, source);
    // EOF from the send means the decoder was already flushed, and is not an error here.
    if (result < 0 && result != AVERROR_EOF) return result;
    if ((result = DrainFrames()) < 0) return result;
  }
  return 0;
}

// Frames leave in decode order. The caller's frame is unreffed first, so its old buffers are
// released.
bool CodecState::TakeDecoded(AVFrame* frame) {
  if (decoded_.empty()) return false;
  AVUtilHlpr->av_frame_unref(frame);
  AVUtilHlpr->av_frame_move_ref(frame, decoded_.front().get());
  decoded_.pop_front();
  return true;
}

// Returns the whole bufSize as consumed, or 0 on a flush. Only one frame is handed out per call;
// the rest stay queued for avcodec_next_audio_frame.
int avcodec_decode_audio(CodecState& state, AVFrame* frame, int* gotFrame, const uint8_t* buf, int bufSize,
                         const AVPacket* source) {
  *gotFrame = 0;
  if (const int result = state.Decode(buf, bufSize, source); result < 0) return result;
  *gotFrame = state.TakeDecoded(frame);
  return buf && bufSize > 0 ? bufSize : 0;
}

// Hands out the next queued frame without feeding any input.
int avcodec_next_audio_frame(CodecState& state, AVFrame* frame, int* gotFrame) {
  *gotFrame = state.TakeDecoded(frame);
  return 0;
}

// With frame threading and thread_count 4, pictures lag 3 packets behind; without it, the delay is
// 0.
size_t CodecState::FrameThreadDelay() const {
  const bool frameThreads = (context_->active_thread_type & FF_THREAD_FRAME) != 0 && context_->thread_count > 1;
  return frameThreads ? static_cast<size_t>(context_->thread_count - 1) : 0;
}

// With a delay of 2 and packets of dts 10, 20 and 30, the first two packets only queue their dts.
// The third sets picture_dts to 10. On a flush, each picture that comes out takes the next queued
// dts.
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

// The dts is tracked after TakeDecoded, because the flush branch needs to know whether a picture
// came out.
int avcodec_decode_video(CodecState& state, AVFrame* picture, int* gotPicture, const uint8_t* buf, int bufSize,
                         const AVPacket* source) {
  *gotPicture = 0;
  if (const int result = state.Decode(buf, bufSize, source); result < 0) return result;
  *gotPicture = state.TakeDecoded(picture);
  const bool hasData = buf && bufSize > 0;
  state.TrackPictureDts(source, hasData, *gotPicture != 0);
  return hasData ? bufSize : 0;
}

// Subtitles bypass the queues: one direct call, with the same packet borrowing as SendPacket. A
// null buf gives an empty packet, which flushes.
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

// A null frame flushes; like SendPacket, it is sent only once. Returns 0 or a negative error.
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
    // A fresh packet is allocated for each receive; on EAGAIN or EOF the unused one is freed as
    // PacketPtr goes out of scope.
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
    // stats_out is copied at once, because the encoder overwrites it with the next packet. A null
    // value is stored as an empty string.
    encodedStats_.emplace_back(context_->stats_out ? context_->stats_out : "");
  }
  return 0;
}

// Returns the size of the packet handed out, or 0 when none is queued; out is always unreffed
// first.
int CodecState::TakePacket(AVPacket* out) {
  AVCodecHlpr->av_packet_unref(out);
  if (encoded_.empty()) return 0;
  const AVPacket* packet = encoded_.front().get();

  coded_frame = CodedFrame{};
  coded_frame.pts = packet->pts;
  coded_frame.dts = packet->dts;
  coded_frame.duration = packet->duration;
  coded_frame.key_frame = (packet->flags & AV_PKT_FLAG_KEY) != 0;
  // A key frame counts as I. Otherwise the type stays NONE unless the quality stats below supply
  // one.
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
    // Only error values lying wholly inside the side data are copied. With 24 bytes and a count of
    // 4, i=0 needs 16 bytes and i=1 needs 24, so two values are copied.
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

// samples holds interleaved signed 16-bit audio for the context's channels; null samples flush the
// encoder.
int avcodec_encode_audio(CodecState& state, AVPacket* packet, const int16_t* samples, int sampleCount) {
  AVCodecContext* context = state.Context();
  int result = 0;
  if (samples) {
    const int channels = context->ch_layout.nb_channels;
    int count = context->frame_size;
    if (channels <= 0) return AVERROR(EINVAL);
    // With frame_size 1024, a sampleCount of 500 gives 500. With a variable frame_size (0 or 1),
    // sampleCount is used as given. If both are at most those values, the call fails with EINVAL.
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
      // The input is copied straight in: 1024 samples on 2 channels is 4096 bytes.
      std::memcpy(frame->data[0], samples, static_cast<size_t>(count) * channels * 2);
    } else {
      if (!state.converter_) {
        SwrContext* converter = nullptr;
        // Built once, converting signed 16-bit to the context's format at the same layout and
        // rate. It is kept until avcodec_close.
        result = SwResampleHlpr->swr_alloc_set_opts2(&converter, &context->ch_layout, context->sample_fmt,
                                                      context->sample_rate, &context->ch_layout, AV_SAMPLE_FMT_S16,
                                                      context->sample_rate, 0, nullptr);
        // Stored before the check, so a failed init frees the converter through the reset below.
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
    // The running sample count, in 1/sample_rate, is rescaled to time_base. At 44100 Hz with
    // time_base 1/44100, pts runs 0, 1024, 2048 for 1024-sample frames.
    frame->pts = AVUtilHlpr->av_rescale_q(state.nextAudioPts_, AVRational{1, context->sample_rate}, context->time_base);
    state.nextAudioPts_ += count;
    if ((result = state.SendFrame(frame)) < 0) return result;
    // Leaves frame_ empty for the next call.
    AVUtilHlpr->av_frame_unref(frame);
  } else if ((result = state.SendFrame(nullptr)) < 0) {
    return result;
  }
  return state.TakePacket(packet);
}

// A null picture flushes; returns one packet's size, 0 when none is ready, or an error.
int avcodec_encode_video(CodecState& state, AVPacket* packet, const AVFrame* picture) {
  const int result = state.SendFrame(picture);
  if (result < 0) return result;
  return state.TakePacket(packet);
}

// The encoded subtitle is written straight into buf, up to bufSize bytes, without any queueing.
int avcodec_encode_subtitle(CodecState& state, uint8_t* buf, int bufSize, const AVSubtitle* subtitle) {
  return AVCodecHlpr->avcodec_encode_subtitle(state.Context(), buf, bufSize, subtitle);
}

}  // namespace binding::legacy
