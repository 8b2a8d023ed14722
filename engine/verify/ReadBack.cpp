/*
 * Decodes a written file end to end and reports, per stream, how many packets and frames it holds
 * and the time span its frames cover. ReadBackFile opens the file, analyses its streams under
 * CodecLock and opens a strict decoder for every picture and sound stream. It then demuxes packet
 * by packet, feeds each packet to its stream's decoder and times the frames that come out through
 * CountFrame. After the last packet, or a packet marked corrupt, every open decoder is drained.
 * The first open, read or decode failure ends the read and becomes Error, with the streams' counts
 * as far as they got.
 */
#include "engine/verify/ReadBack.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "binding/Ownership.h"
#include "engine/CodecLock.h"
#include "engine/Timestamps.h"
#include "platform/Thread.h"

namespace engine {

namespace {

// Open is true only after avcodec_open2 succeeded. The read loop and the drain skip streams whose
// decoder is not open, so those streams' packets are only counted.
struct TDecoder {
  binding::CodecContextPtr Context;
  bool Open = false;
};

// The decoders of one read-back; like every codec, they are closed inside
// CodecLock.
struct TDecoders {
  // One slot per stream, indexed like the file's streams; a stream that is not decoded keeps an
  // empty slot.
  explicit TDecoders(unsigned count) : Items(count) {}
  ~TDecoders() {
    // Clearing under the lock releases every held context while no other codec is being opened or
    // closed.
    std::lock_guard lock(CodecLock());
    Items.clear();
  }
  TDecoders(const TDecoders&) = delete;
  TDecoders& operator=(const TDecoders&) = delete;
  TDecoder& operator[](unsigned index) { return Items[index]; }
  std::vector<TDecoder> Items;
};

std::string LibraryErrorText(int code) {
  std::array<char, 128> text{};
  // av_strerror fails for codes it has no text for; the bare number is given instead.
  if (binding::AVUtilHlpr->av_strerror(code, text.data(), text.size()) < 0)
    std::snprintf(text.data(), text.size(), "error %d", code);
  return text.data();
}

const char* KindText(AVMediaType kind) { return kind == AVMEDIA_TYPE_VIDEO ? "video" : "audio"; }

// Cover pictures are video streams carrying the attached-picture mark; they are not decoded.
bool Decodes(const AVStream& stream) {
  const AVMediaType kind = stream.codecpar->codec_type;
  return (kind == AVMEDIA_TYPE_VIDEO && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC)) ||
         kind == AVMEDIA_TYPE_AUDIO;
}

// A decoder that reports what it finds, rather than hiding it: damaged data
// is an error here, not something to conceal.
bool OpenDecoder(const AVStream& stream, int threads, TDecoder& decoder) {
  const AVCodec* codec = binding::AVCodecHlpr->avcodec_find_decoder(stream.codecpar->codec_id);
  if (!codec) return false;
  // On any failure from here on, the context stays in Decoder with Open false, and TDecoders
  // releases it.
  decoder.Context.reset(binding::AVCodecHlpr->avcodec_alloc_context3(codec));
  AVCodecContext* context = decoder.Context.get();
  if (!context || binding::AVCodecHlpr->avcodec_parameters_to_context(context, stream.codecpar) < 0) return false;
  // The decoder's frame timestamps are then in the stream's time base, which CountFrame rescales.
  context->pkt_timebase = stream.time_base;
  context->thread_count = threads;
  context->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
  // Explode makes the decoder return an error on damage it detects instead of concealing it;
  // ReceiveFrames also rejects frames flagged as damaged.
  context->err_recognition = AV_EF_EXPLODE | AV_EF_BITSTREAM | AV_EF_BUFFER;
  // Only the open itself runs inside CodecLock.
  std::lock_guard lock(CodecLock());
  decoder.Open = binding::AVCodecHlpr->avcodec_open2(context, codec, nullptr) >= 0;
  return decoder.Open;
}

// Microseconds of a stream time; AV_NOPTS_VALUE stays.
int64_t Us(int64_t time, AVRational base) {
  return time == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : Rescale(time, base, kMicroseconds);
}

void CountFrame(const AVStream& stream, const AVFrame& frame, TStreamReadBack& found) {
  ++found.Frames;
  // A frame with no time is still counted but adds nothing to the span.
  const int64_t time = frame.best_effort_timestamp != AV_NOPTS_VALUE ? frame.best_effort_timestamp : frame.pts;
  if (time == AV_NOPTS_VALUE) return;
  const int64_t start = Us(time, stream.time_base);
  int64_t length = 0;
  if (found.Kind == AVMEDIA_TYPE_AUDIO) {
    // A sound frame's length comes from its samples: 1024 samples at 44100 Hz rescale to 23220 µs.
    // FrameUs keeps the longest such frame.
    if (frame.sample_rate > 0) length = binding::AVUtilHlpr->av_rescale(frame.nb_samples, 1000000, frame.sample_rate);
    found.FrameUs = std::max(found.FrameUs, length);
  } else {
    // A picture takes its packet's duration, else the one-frame length OneFrameUs set before
    // reading.
    length = frame.pkt_duration > 0 ? Us(frame.pkt_duration, stream.time_base) : found.FrameUs;
  }
  // Minimum and maximum rather than first and last, so frames arriving out of time order still
  // give the whole span.
  found.StartUs = found.StartUs == AV_NOPTS_VALUE ? start : std::min(found.StartUs, start);
  found.EndUs = found.EndUs == AV_NOPTS_VALUE ? start + length : std::max(found.EndUs, start + length);
}

// Receives every frame the decoder has; false on a decode error.
bool ReceiveFrames(const AVStream& stream, AVCodecContext* context, AVFrame* frame, TStreamReadBack& found) {
  for (;;) {
    const int result = binding::AVCodecHlpr->avcodec_receive_frame(context, frame);
    // EAGAIN means the decoder wants more input, and EOF that a drained decoder is empty; both end
    // this call cleanly.
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) return false;
    // A damaged frame is not counted. It is unreferenced before returning, so the shared frame is
    // empty for the next call.
    const bool damaged = frame->decode_error_flags != 0 || (frame->flags & AV_FRAME_FLAG_CORRUPT);
    if (!damaged) CountFrame(stream, *frame, found);
    binding::AVUtilHlpr->av_frame_unref(frame);
    if (damaged) return false;
  }
}

// MP4 and its family (edit lists), MP3 (the encoder's tag) and PCM (no delay).
bool RecordsDelay(const AVFormatContext& input, const AVStream& stream) {
  const std::string format = input.iformat && input.iformat->name ? input.iformat->name : "";
  const std::string codec = binding::AVCodecHlpr->avcodec_get_name(stream.codecpar->codec_id);
  // The format name is the demuxer's, so the MP4 family matches through its combined name.
  return format.find("mp4") != std::string::npos || format == "mp3" || codec.starts_with("pcm_");
}

int64_t OneFrameUs(const AVStream& stream) {
  const AVCodecParameters& parameters = *stream.codecpar;
  // Sound: frame_size samples at the sample rate; 0 when either is 0.
  if (parameters.codec_type == AVMEDIA_TYPE_AUDIO)
    return parameters.sample_rate > 0 && parameters.frame_size > 0
               ? binding::AVUtilHlpr->av_rescale(parameters.frame_size, 1000000, parameters.sample_rate)
               : 0;
  // Video: one frame at the average rate, else the base rate. 25/1 gives 40000 µs, and 30000/1001
  // gives 33367 µs.
  const AVRational rate = stream.avg_frame_rate.num > 0 ? stream.avg_frame_rate : stream.r_frame_rate;
  return rate.num > 0 && rate.den > 0 ? binding::AVUtilHlpr->av_rescale(rate.den, 1000000, rate.num) : 0;
}

}  // namespace

std::string SecondsText(int64_t microseconds) {
  char text[32];
  // Rounded by printf: 1234567 µs gives "1.23".
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(microseconds) / 1e6);
  return text;
}

TReadBack ReadBackFile(const std::string& fileName, int threads, const std::atomic<bool>* stop) {
  TReadBack result;
  AVFormatContext* opened = nullptr;
  if (const int code = binding::AVFormatHlpr->avformat_open_input(&opened, fileName.c_str(), nullptr, nullptr);
      code < 0) {
    result.Error = "the output does not open: " + LibraryErrorText(code);
    return result;
  }
  const binding::InputContextPtr input(opened);
  int analysed;
  {
    // Finding stream info may open codecs internally, so it runs under CodecLock like every other
    // open.
    std::lock_guard lock(CodecLock());
    analysed = binding::AVFormatHlpr->avformat_find_stream_info(input.get(), nullptr);
  }
  if (analysed < 0) {
    result.Error = "the output does not open: " + LibraryErrorText(analysed);
    return result;
  }

  const unsigned count = input->nb_streams;
  result.Streams.resize(count);
  TDecoders decoders(count);
  for (unsigned i = 0; i < count; ++i) {
    const AVStream& stream = *input->streams[i];
    TStreamReadBack& found = result.Streams[i];
    found.Kind = stream.codecpar->codec_type;
    found.CodecName = binding::AVCodecHlpr->avcodec_get_name(stream.codecpar->codec_id);
    found.FrameUs = OneFrameUs(stream);
    // Only sound can lack a recorded delay; every other kind is marked true.
    found.DelayRecorded = found.Kind != AVMEDIA_TYPE_AUDIO || RecordsDelay(*input, stream);
    // A picture or sound stream without a usable decoder fails the whole read; subtitle and data
    // streams are never opened.
    if (Decodes(stream) && !OpenDecoder(stream, threads, decoders[i])) {
      result.Error = std::string("the ") + KindText(found.Kind) + " (" + found.CodecName + ") has no decoder here";
      return result;
    }
  }

  const binding::PacketPtr packet(binding::AVCodecHlpr->av_packet_alloc());
  const binding::FramePtr frame(binding::AVUtilHlpr->av_frame_alloc());
  if (!packet || !frame) {
    result.Error = "out of memory reading the output back";
    return result;
  }
  // An unknown time is reported as 0 s.
  const auto decodeError = [&](unsigned index, int64_t atUs) {
    result.Error = std::string("decode error in the ") + KindText(result.Streams[index].Kind) + " at " +
                   SecondsText(atUs == AV_NOPTS_VALUE ? 0 : atUs) + " s";
  };

  for (;;) {
    // The pause gate comes before the stop check, so a stop set during a pause is seen once the
    // gate lets the read through.
    platform::TThread::PauseGate();
    if (stop && *stop) {
      // Stopped returns with Error empty and the counts only partly filled.
      result.Stopped = true;
      return result;
    }
    const int read = binding::AVFormatHlpr->av_read_frame(input.get(), packet.get());
    if (read == AVERROR_EOF) break;
    // A successful read can still leave an error on the I/O context; that counts as a read error
    // too, using the context's code.
    if (read < 0 || (input->pb && input->pb->error < 0)) {
      result.Error = "read error: " + LibraryErrorText(read < 0 ? read : input->pb->error);
      return result;
    }
    const unsigned index = static_cast<unsigned>(packet->stream_index);
    // A packet whose stream has no slot is skipped.
    if (index >= count) {
      binding::AVCodecHlpr->av_packet_unref(packet.get());
      continue;
    }
    // Counted before the cut check, so the cut packet is included in Packets.
    ++result.Streams[index].Packets;
    const int64_t atUs = Us(packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts, input->streams[index]->time_base);
    // Fewer bytes than the index promised: the file was cut here. The part
    // before it is still decoded and timed, so the user hears how much is left.
    if (packet->flags & AV_PKT_FLAG_CORRUPT) {
      // A cut with no time is recorded as 0, so CutAtUs still reads as set. The break leads to the
      // drain, so frames before the cut are still decoded.
      result.CutAtUs = atUs == AV_NOPTS_VALUE ? 0 : atUs;
      binding::AVCodecHlpr->av_packet_unref(packet.get());
      break;
    }
    bool clean = true;
    // A stream without an open decoder stays clean: its packets are only counted.
    if (decoders[index].Open) {
      AVCodecContext* context = decoders[index].Context.get();
      clean = binding::AVCodecHlpr->avcodec_send_packet(context, packet.get()) >= 0 &&
              ReceiveFrames(*input->streams[index], context, frame.get(), result.Streams[index]);
    }
    // Unreferenced before any return, so the shared packet holds nothing across iterations.
    binding::AVCodecHlpr->av_packet_unref(packet.get());
    if (!clean) {
      decodeError(index, atUs);
      return result;
    }
  }
  // What the decoders still hold (frame threads, reordering).
  for (unsigned i = 0; i < count; ++i) {
    if (!decoders[i].Open) continue;
    AVCodecContext* context = decoders[i].Context.get();
    // A null packet puts the decoder into draining; ReceiveFrames then takes frames until EOF.
    if (binding::AVCodecHlpr->avcodec_send_packet(context, nullptr) < 0 ||
        !ReceiveFrames(*input->streams[i], context, frame.get(), result.Streams[i])) {
      // A failure while draining is placed at the end of what the stream had decoded so far.
      decodeError(i, result.Streams[i].EndUs);
      return result;
    }
  }
  for (unsigned i = 0; i < count; ++i) {
    const TStreamReadBack& found = result.Streams[i];
    // Even with no decode error, a decoded stream that yielded no frame fails the read.
    if (decoders[i].Open && found.Frames == 0) {
      result.Error = std::string("the ") + KindText(found.Kind) + " has no frame that decodes";
      return result;
    }
  }
  return result;
}

}  // namespace engine
