// What happens to one packet read by the loop: the input stream's clock,
// decoding (or passing the packet on undecoded), volume, real-time
// emulation, and the hand-over to every output stream fed by the input.
// Without a packet it drains the decoder and then the encoders it feeds.
#include <algorithm>
#include <chrono>
#include <thread>

#include "binding/AVUtilHlpr.h"
#include "binding/Messages.h"
#include "binding/MyUtilHlpr.h"
#include "engine/FFmpeg.h"
#include "engine/Messages.h"
#include "engine/Timestamps.h"

namespace engine {

using binding::FormatMessage;

namespace {

// Frees only what the decoder put inside the subtitle: the AVSubtitle itself lives on the stack of
// the decoding loop.
struct SubtitleFree {
  void operator()(AVSubtitle* subtitle) const { binding::AVCodecHlpr->avsubtitle_free(subtitle); }
};

// The samples at the start of Packet the decoder drops (an encoder's delay:
// an MP3's 1105 or an Opus stream's pre-skip), as the demuxer marks them.
int64_t SkippedSamples(const AVPacket* packet) {
  size_t size = 0;
  const uint8_t* data = binding::AVCodecHlpr->av_packet_get_side_data(packet, AV_PKT_DATA_SKIP_SAMPLES, &size);
  // The side data begins with a little-endian 32-bit count; missing or shorter data counts as
  // none. The bytes 0x51 0x04 0 0 give 1105.
  if (!data || size < 4) return 0;
  return static_cast<int64_t>(data[0]) | static_cast<int64_t>(data[1]) << 8 | static_cast<int64_t>(data[2]) << 16 |
         static_cast<int64_t>(data[3]) << 24;
}

// Unknown formats, such as -1 before any picture, print as "none", so the log's %s never gets
// null.
const char* PixelFormatName(int format) {
  const char* name = binding::AVUtilHlpr->av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
  return name ? name : "none";
}

}  // namespace

// Handles one packet of input stream Index, or drains it when Packet is null. Pts and NextPts are
// kept in microseconds. The loop decodes as many frames as the packet holds and hands each one to
// every output fed by this input. It returns -1 on a decoding error or an unknown stream kind, and
// 0 otherwise.
int TCustomFFmpeg::ProcessInputPacket(InputStreamState& ist, int index, const AVPacket* packet) {
  TTranscodeRun& run = *run_;
  const AVCodecContext* dec = ist.Codec;
  // Seeds the next-frame clock on the first call, before any packet has set it.
  if (ist.NextPts == AV_NOPTS_VALUE) ist.NextPts = ist.Pts;

  const uint8_t* data = nullptr;
  int remaining = 0;
  if (packet) {
    // A packet with a dts sets both clocks. A 1105-sample skip at 44100 Hz then moves them on by
    // 1105 * 1000000 / 44100 = 25056 µs.
    if (packet->dts != AV_NOPTS_VALUE) ist.Pts = ist.NextPts = Rescale(packet->dts, ist.Stream->time_base, kMicroseconds);
    // The first sound the decoder gives comes after the samples it drops:
    // counted at the packet's time, they would be dropped once more as sound
    // from before the start (an MP3's first 47 samples).
    if (packet->dts != AV_NOPTS_VALUE && ist.DecodingNeeded && dec->codec_type == AVMEDIA_TYPE_AUDIO &&
        dec->sample_rate > 0)
      if (const int64_t skipped = SkippedSamples(packet); skipped > 0)
        ist.Pts = ist.NextPts += skipped * 1000000 / dec->sample_rate;
    data = packet->data;
    remaining = packet->size;
  }

  // A stream that is both decoded (for an encoded output) and copied (a
  // surround track passed through beside its stereo mix): the copy takes
  // the packet as read, once, never the decoded samples.
  if (packet && ist.DecodingNeeded && (Options.StartTime == 0 || ist.Pts >= Options.StartTime))
    for (auto& ost : run.Outputs)
      if (ost->SourceIndex == index && !ost->EncodingNeeded) CopyPacket(*ost, ist, packet, packet->data, packet->size);

  bool first = true;
  // With a packet, the loop runs until the decoder has taken every byte. Without one, it runs once
  // and then again while the last pass moved NextPts, so it drains frames the decoder still holds.
  while (remaining > 0 || (!packet && (first || ist.NextPts != ist.Pts))) {
    first = false;
    ist.Pts = ist.NextPts;
    // Only a second or later pass on the same packet finds remaining below the packet's size.
    if (packet && remaining != packet->size && Options.Verbose > 0 && LogHandler)
      Log(0, FormatMessage("Multiple frames in a packet from stream %d", packet->stream_index));

    const uint8_t* decoded = nullptr;
    int size = 0;
    AVFrame* picture = nullptr;
    // Lives for one pass: the unique_ptr takes it only once a subtitle is decoded, and frees its
    // contents when the pass ends.
    AVSubtitle subtitleStorage{};
    std::unique_ptr<AVSubtitle, SubtitleFree> subtitle;
    bool nothingDecoded = false;  // the decoder holds the data back: end of this call

    if (ist.DecodingNeeded) {
      switch (dec->codec_type) {
        case AVMEDIA_TYPE_AUDIO: {
          // Room for two of the largest frames seen, so a stream of large
          // frames catches up after its first one came in parts.
          const size_t wanted = std::max<size_t>({packet ? 2 * static_cast<size_t>(packet->size) : 0, 192000,
                                                  2 * static_cast<size_t>(ist.Decoder->LargestAudioFrameBytes())});
          // The buffer only grows and is shared by every stream of the run. Example: a 50000-byte
          // packet and a 120000-byte largest frame give max(100000, 192000, 240000) = 240000.
          if (run.AudioDecodeBuffer.size() < wanted) run.AudioDecodeBuffer.resize(wanted);
          // Size goes in as the buffer's capacity and comes back as the bytes decoded.
          size = static_cast<int>(run.AudioDecodeBuffer.size());
          const int consumed = binding::legacy::avcodec_decode_audio2(
              *ist.Decoder, reinterpret_cast<int16_t*>(run.AudioDecodeBuffer.data()), &size, data, remaining, packet);
          if (consumed < 0) return -1;
          data += consumed;
          remaining -= consumed;
          // Bytes were used but no samples came out: continue goes back to the loop test with what
          // remains.
          if (size <= 0) continue;
          decoded = run.AudioDecodeBuffer.data();
          const int channels = ist.Decoder->DeliveredChannels(), rate = ist.Decoder->DeliveredSampleRate();
          if (channels > 0 && rate > 0)
            ist.NextPts += static_cast<int64_t>(size / 2 / channels) * 1000000 / rate;
          break;
        }
        case AVMEDIA_TYPE_VIDEO: {
          // The byte count of an 8-bit 4:2:0 picture of the decoder's size.
          size = dec->width * dec->height * 3 / 2;
          if (!run.DecodedPicture) run.DecodedPicture.reset(binding::AVUtilHlpr->av_frame_alloc());
          if (!run.DecodedPicture) return -1;
          int gotPicture = 0;
          const int consumed = binding::legacy::avcodec_decode_video(*ist.Decoder, run.DecodedPicture.get(), &gotPicture,
                                                                     data, remaining, packet);
          if (consumed < 0) return -1;
          // The video decoder is treated as taking the whole packet in one call, so each pass
          // yields at most one picture.
          remaining = 0;
          if (!gotPicture) {
            nothingDecoded = true;
            break;
          }
          picture = run.DecodedPicture.get();
          // A frame-threaded decoder delivers the picture later: it keeps the
          // time it would have had without threads.
          if (const int64_t dts = ist.Decoder->picture_dts; dts != AV_NOPTS_VALUE)
            ist.Pts = ist.NextPts = Rescale(dts, ist.Stream->time_base, kMicroseconds);
          ist.Quality = static_cast<float>(picture->quality);
          // One frame's duration is added: 1001/30000 gives 1000000 * 1001 / 30000 = 33366 µs.
          if (ist.FrameTimeBase.num != 0)
            ist.NextPts += int64_t{1000000} * ist.FrameTimeBase.num / ist.FrameTimeBase.den;
          // A rotated source is turned upright into UprightPicture, and every later step sees that
          // picture; a failure is reported as an allocation failure.
          if (!ist.Orientation.Identity()) {
            if (!TurnUpright(*picture, ist.Orientation, ist.UprightPicture, ist.UprightConverter,
                             ist.UprightSource))
              throw FFMpegException(msg::kAvMallocFail);
            picture = ist.UprightPicture.get();
          }
          // The check runs after the turn, so the scalers follow the geometry the outputs actually
          // receive.
          if (picture->width != ist.Width || picture->height != ist.Height || picture->format != ist.PixelFormat)
            FollowPictureGeometry(ist, index, *picture);
          break;
        }
        case AVMEDIA_TYPE_SUBTITLE: {
          int gotSubtitle = 0;
          const int consumed =
              binding::legacy::avcodec_decode_subtitle(*ist.Decoder, &subtitleStorage, &gotSubtitle, data, remaining,
                                                       packet);
          if (consumed < 0) return -1;
          if (!gotSubtitle) {
            nothingDecoded = true;
            break;
          }
          subtitle.reset(&subtitleStorage);
          remaining = 0;
          break;
        }
        default:
          return -1;
      }
      // The break inside the switch only left the switch; this one ends the decoding loop.
      if (nothingDecoded) break;
      // What decoded, on the engine's clock: the span the output must hold.
      if (decoded || picture) WidenSourceSpan(ist, ist.Pts, ist.NextPts);
    } else {
      // An undecoded stream moves its clock by the nominal frame. An audio frame_size of 1024 at
      // 48000 Hz gives 21333 µs.
      if (dec->codec_type == AVMEDIA_TYPE_AUDIO && dec->sample_rate > 0)
        ist.NextPts += int64_t{1000000} * dec->frame_size / dec->sample_rate;
      else if (dec->codec_type == AVMEDIA_TYPE_VIDEO && ist.FrameTimeBase.num != 0)
        ist.NextPts += int64_t{1000000} * ist.FrameTimeBase.num / ist.FrameTimeBase.den;
      // The packet's bytes pass through whole as the "decoded" data, in a single pass.
      decoded = data;
      size = remaining;
      remaining = 0;
    }

    if (dec->codec_type == AVMEDIA_TYPE_VIDEO && picture) PreprocessVideoFrame(ist, picture);

    // Volume is in 256ths, and +128 rounds the result. A sample of 20000 at 512 gives 40000, which
    // is clamped to 32767.
    if (dec->codec_type == AVMEDIA_TYPE_AUDIO && ist.DecodingNeeded && Options.AudioVolume != 256) {
      auto* samples = reinterpret_cast<int16_t*>(run.AudioDecodeBuffer.data());
      for (int i = 0; i < size / 2; ++i)
        samples[i] = static_cast<int16_t>(std::clamp((samples[i] * Options.AudioVolume + 128) >> 8, -32768, 32767));
    }

    if (ist.RateEmu) {
      // The due time of frame RateEmuFrame in microseconds since RateEmuStart. The loop sleeps in
      // whole milliseconds, and only when more than 50 ms ahead.
      const int64_t due = binding::AVUtilHlpr->av_rescale(int64_t{ist.RateEmuFrame} * ist.FrameTimeBase.num, 1000000,
                                                           ist.FrameTimeBase.den);
      const int64_t elapsed = binding::AVUtilHlpr->av_gettime() - ist.RateEmuStart;
      if (due - elapsed > 50000) std::this_thread::sleep_for(std::chrono::milliseconds((due - elapsed) / 1000));
      ++ist.RateEmuFrame;
    }

    // Before StartTime, frames are decoded for their clock but reach no output.
    if (Options.StartTime == 0 || ist.Pts >= Options.StartTime) {
      for (auto& ost : run.Outputs) {
        if (ost->SourceIndex != index) continue;
        if (ost->EncodingNeeded) {
          switch (ost->Codec->codec_type) {
            case AVMEDIA_TYPE_AUDIO:
              OutputAudio(*ost, ist, decoded, size);
              break;
            case AVMEDIA_TYPE_VIDEO: {
              int frameSize = 0;
              // frameSize stays 0 when no picture is encoded, and then no statistics line is
              // written.
              if (picture && !ost->PicturesUnusable) OutputVideo(*ost, ist, picture, frameSize);
              if (Options.VStatsFileName && frameSize > 0) WriteVideoStats(*ost, frameSize);
              break;
            }
            case AVMEDIA_TYPE_SUBTITLE:
              // The packet pts is in the input's time base. When draining there is none, so
              // OutputSubtitle drops the subtitle.
              if (subtitle) OutputSubtitle(*ost, ist, subtitle.get(), packet ? packet->pts : AV_NOPTS_VALUE);
              break;
            default:
              throw FFMpegException(msg::kInvalidCodecTypeOfStream);
          }
        } else if (packet && !ist.DecodingNeeded) {
          CopyPacket(*ost, ist, packet, decoded, size);
        }
      }
    }
  }

  // Once draining ends, the encoders fed by this input are flushed.
  if (!packet) EndOfInput(index);
  return 0;
}

// Records the new picture geometry and rebuilds the scaler of every encoded video output fed by
// the input. SetupScaler's failure text is only logged, so the run goes on.
void TCustomFFmpeg::FollowPictureGeometry(InputStreamState& ist, int index, const AVFrame& picture) {
  if (LogHandler)
    Log(0, FormatMessage("Input stream #%d.%d frame changed from size:%dx%d fmt:%s to size:%dx%d fmt:%s",
                         ist.FileIndex, ist.StreamIndex, ist.Width, ist.Height, PixelFormatName(ist.PixelFormat),
                         picture.width, picture.height, PixelFormatName(picture.format)));
  ist.Width = picture.width;
  ist.Height = picture.height;
  ist.PixelFormat = picture.format;
  for (auto& ost : run_->Outputs)
    if (ost->SourceIndex == index && ost->EncodingNeeded && ost->Codec->codec_type == AVMEDIA_TYPE_VIDEO)
      if (const char* failure = SetupScaler(*ost, picture.width, picture.height,
                                            static_cast<AVPixelFormat>(picture.format)))
        Log(0, FormatMessage("%s: pictures of stream #%d.%d are left out of #%d.%d", failure, ist.FileIndex,
                             ist.StreamIndex, ost->FileIndex, ost->StreamIndex));
}

void TCustomFFmpeg::CopyPacket(OutputStreamState& ost, InputStreamState& ist, const AVPacket* packet,
                               const uint8_t* data, int size) {
  // A copied stream starts at its first key packet.
  if (ost.FrameNumber == 0 && !(packet->flags & AV_PKT_FLAG_KEY)) return;
  const AVMediaType type = ost.Codec->codec_type;
  if (type == AVMEDIA_TYPE_AUDIO) {
    Counters.AudioSize += size;
  } else if (type == AVMEDIA_TYPE_VIDEO) {
    Counters.VideoSize += size;
    // SyncOpts counts copied video packets; WriteVideoStats turns it into a time.
    ++ost.SyncOpts;
  }
  // A single packet is reused for the whole run; the unref after each write empties it for the
  // next.
  binding::PacketPtr& reused = run_->CopyPacket;
  if (!reused) reused.reset(binding::AVCodecHlpr->av_packet_alloc());
  if (!reused) throw FFMpegException(msg::kAvMallocFail);
  AVPacket* copy = reused.get();
  // The copy shares the read packet's buffer: the muxer takes a reference
  // instead of copying the data.
  if (packet->buf && data == packet->data && size == packet->size) {
    if (binding::AVCodecHlpr->av_packet_ref(copy, packet) < 0) throw FFMpegException(msg::kAvMallocFail);
  } else {
    // Otherwise the copy only points at the given bytes and has no buffer of its own.
    copy->data = const_cast<uint8_t*>(data);
    copy->size = size;
  }
  const AVRational from = ist.Stream->time_base, to = ost.Stream->time_base;
  copy->pts = packet->pts == AV_NOPTS_VALUE ? AV_NOPTS_VALUE : Rescale(packet->pts, from, to);
  // A packet without a dts takes the input clock, Pts in microseconds, in the output's time base.
  copy->dts = packet->dts == AV_NOPTS_VALUE ? Rescale(ist.Pts, kMicroseconds, to) : Rescale(packet->dts, from, to);
  copy->duration = Rescale(packet->duration, from, to);
  copy->flags = packet->flags;
  WriteFrame(ost, copy);
  binding::AVCodecHlpr->av_packet_unref(copy);
  ++ost.FrameNumber;
}

// Audio encoders get their queued samples first. Those with a frame_size of 0 or 1 take any number
// of samples, so they are not drained. Video encoders are drained, while subtitle encoders are
// not.
void TCustomFFmpeg::EndOfInput(int index) {
  TTranscodeRun& run = *run_;
  for (auto& ost : run.Outputs) {
    if (ost->SourceIndex != index || !ost->EncodingNeeded || !ost->Encoder) continue;
    AVCodecContext* enc = ost->Codec;
    if (enc->codec_type == AVMEDIA_TYPE_AUDIO) FinishAudioQueue(*ost);
    if (enc->codec_type == AVMEDIA_TYPE_AUDIO && enc->frame_size <= 1) continue;
    if (enc->codec_type == AVMEDIA_TYPE_AUDIO || enc->codec_type == AVMEDIA_TYPE_VIDEO) DrainEncoder(*ost);
  }
}

void TCustomFFmpeg::OutputSubtitle(OutputStreamState& ost, InputStreamState& ist, const AVSubtitle* subtitle,
                                   int64_t pts) {
  // A subtitle without a time is logged and dropped.
  if (pts == AV_NOPTS_VALUE) {
    if (LogHandler) Log(0, msg::kSubtitleWithoutPts);
    return;
  }
  constexpr int kSubtitleBufferSize = 65536;
  std::vector<uint8_t>& buffer = run_->SubtitleEncodeBuffer;
  // A single 64 KiB buffer serves every subtitle of the run; it grows only the first time.
  if (buffer.size() < kSubtitleBufferSize) buffer.resize(kSubtitleBufferSize);
  const bool dvb = ost.Codec->codec_id == AV_CODEC_ID_DVB_SUBTITLE;
  // DVB subtitles are encoded twice: one packet at the start display time, one at the end.
  for (int i = 0; i < (dvb ? 2 : 1); ++i) {
    const int size =
        binding::legacy::avcodec_encode_subtitle(*ost.Encoder, buffer.data(), kSubtitleBufferSize, subtitle);
    if (size < 0) {
      Log(0, "Subtitle encoding failed");
      return;
    }
    binding::PacketPtr out(binding::AVCodecHlpr->av_packet_alloc());
    if (!out) throw FFMpegException(msg::kAvMallocFail);
    out->data = buffer.data();
    out->size = size;
    out->pts = Rescale(pts, ist.Stream->time_base, ost.Stream->time_base);
    if (dvb)
      out->pts += Rescale(90 * static_cast<int64_t>(i == 0 ? subtitle->start_display_time : subtitle->end_display_time),
                          AVRational{1, 90000}, ost.Stream->time_base);
    out->dts = out->pts;
    // The duration is end minus start in milliseconds: 500 to 2500 gives 2000 ms. With end not
    // after start, no duration is set.
    if (!dvb && subtitle->end_display_time > subtitle->start_display_time)
      out->duration = Rescale(subtitle->end_display_time - subtitle->start_display_time, AVRational{1, 1000},
                              ost.Stream->time_base);
    WriteFrame(ost, out.get());
  }
}

}  // namespace engine
