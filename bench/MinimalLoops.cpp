/*
 * Two reference loops built straight on the FFmpeg libraries. MinimalRemux copies each input
 * packet into a new container, only rescaling its timestamps. MinimalTranscode decodes the input's
 * best video and audio streams. Each picture is scaled and sent to the video encoder. Audio is
 * resampled to stereo float into a FIFO and encoded in blocks of the AAC encoder's frame size.
 * Every ready packet is drained to the muxer. Once the input ends, it flushes the decoders, the
 * FIFO's remainder and then the encoders, in that order, before the trailer. Every checked FFmpeg
 * call that fails throws std::runtime_error.
 */
#include "MinimalLoops.h"

#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace bench {
namespace {

// Any negative FFmpeg code throws with the step's name and the code. Zero and positive results
// pass through.
void Check(int result, const char* what) {
  if (result < 0) throw std::runtime_error(std::string(what) + " failed: " + std::to_string(result));
}

}  // namespace

void MinimalRemux(const std::string& input, const std::string& output) {
  AVFormatContext* in = nullptr;
  Check(avformat_open_input(&in, input.c_str(), nullptr, nullptr), "open input");
  Check(avformat_find_stream_info(in, nullptr), "stream info");
  AVFormatContext* out = nullptr;
  Check(avformat_alloc_output_context2(&out, nullptr, nullptr, output.c_str()), "output context");
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    AVStream* stream = avformat_new_stream(out, nullptr);
    Check(avcodec_parameters_copy(stream->codecpar, in->streams[i]->codecpar), "parameters");
    // A zero tag lets the output muxer pick its own tag for the codec rather than inherit the
    // input container's, which the output container may reject.
    stream->codecpar->codec_tag = 0;
    // This is only a request: avformat_write_header may change the stream's time base, which is
    // why packets are rescaled against the output stream's time base after the header is written.
    stream->time_base = in->streams[i]->time_base;
  }
  Check(avio_open(&out->pb, output.c_str(), AVIO_FLAG_WRITE), "open output");
  Check(avformat_write_header(out, nullptr), "header");
  AVPacket* packet = av_packet_alloc();
  while (av_read_frame(in, packet) >= 0) {
    // For example, a pts of 90000 in 1/90000 becomes 1000 in 1/1000.
    av_packet_rescale_ts(packet, in->streams[packet->stream_index]->time_base,
                         out->streams[packet->stream_index]->time_base);
    // The byte position belongs to the input file and means nothing in the output.
    packet->pos = -1;
    // The interleaving writer takes the packet's data and leaves the packet blank, so
    // av_read_frame can refill it on the next pass.
    Check(av_interleaved_write_frame(out, packet), "write");
  }
  Check(av_write_trailer(out), "trailer");
  av_packet_free(&packet);
  avio_closep(&out->pb);
  avformat_free_context(out);
  avformat_close_input(&in);
}

namespace {

// Pairs a codec context with its output stream, so Drain can rescale from the codec's time base to
// the stream's and stamp the stream index.
struct Encoder {
  AVCodecContext* codec = nullptr;
  AVStream* stream = nullptr;
};

// Pulls every packet the encoder has ready. EAGAIN means it wants more frames; EOF means it is
// fully flushed after a null frame. Any other error throws.
void Drain(AVFormatContext* out, Encoder& encoder, AVPacket* packet) {
  for (;;) {
    const int result = avcodec_receive_packet(encoder.codec, packet);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return;
    Check(result, "receive packet");
    av_packet_rescale_ts(packet, encoder.codec->time_base, encoder.stream->time_base);
    packet->stream_index = encoder.stream->index;
    Check(av_interleaved_write_frame(out, packet), "write");
  }
}

// Single-threaded, like the encoders. pkt_timebase gives the decoder the stream's time base for
// the timestamps it reads.
AVCodecContext* OpenDecoder(AVStream* stream) {
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  AVCodecContext* context = avcodec_alloc_context3(codec);
  Check(avcodec_parameters_to_context(context, stream->codecpar), "decoder parameters");
  context->thread_count = 1;
  context->pkt_timebase = stream->time_base;
  Check(avcodec_open2(context, codec, nullptr), "open decoder");
  return context;
}

}  // namespace

void MinimalTranscode(const std::string& input, const std::string& output, const EncodeSettings& settings) {
  AVFormatContext* in = nullptr;
  Check(avformat_open_input(&in, input.c_str(), nullptr, nullptr), "open input");
  Check(avformat_find_stream_info(in, nullptr), "stream info");
  const int videoIndex = av_find_best_stream(in, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
  const int audioIndex = av_find_best_stream(in, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  AVCodecContext* videoDecoder = OpenDecoder(in->streams[videoIndex]);
  AVCodecContext* audioDecoder = OpenDecoder(in->streams[audioIndex]);

  AVFormatContext* out = nullptr;
  Check(avformat_alloc_output_context2(&out, nullptr, nullptr, output.c_str()), "output context");
  // Containers such as MP4 want codec extradata in their header, so the encoders must get the flag
  // before avcodec_open2.
  const bool globalHeader = out->oformat->flags & AVFMT_GLOBALHEADER;

  Encoder video;
  const AVCodec* videoCodec = avcodec_find_encoder_by_name(settings.videoEncoder.c_str());
  video.codec = avcodec_alloc_context3(videoCodec);
  const AVRational rate = in->streams[videoIndex]->avg_frame_rate;
  video.codec->width = settings.width;
  video.codec->height = settings.height;
  video.codec->pix_fmt = AV_PIX_FMT_YUV420P;
  // One tick per frame: at 30/1 the time base is 1/30 and the nth frame sent gets pts n
  // (videoPts). Input timestamps are not carried over.
  video.codec->time_base = av_inv_q(rate);
  video.codec->framerate = rate;
  video.codec->bit_rate = settings.videoBitRate;
  video.codec->thread_count = 1;
  if (globalHeader) video.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(video.codec, videoCodec, nullptr), "open video encoder");
  video.stream = avformat_new_stream(out, nullptr);
  // Copied after opening, so extradata made for a global header reaches the stream.
  avcodec_parameters_from_context(video.stream->codecpar, video.codec);
  video.stream->time_base = video.codec->time_base;

  Encoder audio;
  const AVCodec* audioCodec = avcodec_find_encoder_by_name("aac");
  audio.codec = avcodec_alloc_context3(audioCodec);
  audio.codec->sample_rate = settings.sampleRate;
  av_channel_layout_default(&audio.codec->ch_layout, 2);
  audio.codec->sample_fmt = AV_SAMPLE_FMT_FLTP;
  audio.codec->bit_rate = settings.audioBitRate;
  // The pts counts samples: after three 1024-sample frames, audioPts is 3072.
  audio.codec->time_base = AVRational{1, settings.sampleRate};
  audio.codec->thread_count = 1;
  if (globalHeader) audio.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  Check(avcodec_open2(audio.codec, audioCodec, nullptr), "open audio encoder");
  audio.stream = avformat_new_stream(out, nullptr);
  avcodec_parameters_from_context(audio.stream->codecpar, audio.codec);
  audio.stream->time_base = audio.codec->time_base;

  Check(avio_open(&out->pb, output.c_str(), AVIO_FLAG_WRITE), "open output");
  Check(avformat_write_header(out, nullptr), "header");

  // Converts the decoder's size and pixel format to the settings' size in yuv420p. The decoder's
  // size comes from the stream parameters copied in OpenDecoder.
  SwsContext* scaler = sws_getContext(videoDecoder->width, videoDecoder->height, videoDecoder->pix_fmt,
                                      settings.width, settings.height, AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                      nullptr, nullptr);
  SwrContext* resampler = nullptr;
  Check(swr_alloc_set_opts2(&resampler, &audio.codec->ch_layout, AV_SAMPLE_FMT_FLTP, settings.sampleRate,
                            &audioDecoder->ch_layout, audioDecoder->sample_fmt, audioDecoder->sample_rate, 0, nullptr),
        "resampler");
  Check(swr_init(resampler), "resampler init");
  // The resampler yields arbitrary sample counts, while the encoder wants exactly frame_size per
  // frame. The FIFO bridges the two and grows on write beyond its first 4096 samples.
  AVAudioFifo* fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLTP, 2, 4096);

  AVFrame* decoded = av_frame_alloc();
  AVFrame* picture = av_frame_alloc();
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = settings.width;
  picture->height = settings.height;
  Check(av_frame_get_buffer(picture, 0), "picture");
  AVFrame* samples = av_frame_alloc();
  const int frameSize = audio.codec->frame_size;
  samples->format = AV_SAMPLE_FMT_FLTP;
  samples->sample_rate = settings.sampleRate;
  av_channel_layout_copy(&samples->ch_layout, &audio.codec->ch_layout);
  samples->nb_samples = frameSize;
  Check(av_frame_get_buffer(samples, 0), "samples");
  std::vector<uint8_t*> converted(2, nullptr);
  int convertedCapacity = 0;
  int64_t videoPts = 0, audioPts = 0;
  AVPacket* packet = av_packet_alloc();
  AVPacket* encoded = av_packet_alloc();

  // make_writable keeps the encoder's reference to the previous buffer from being overwritten. The
  // frame's sample count is set to count, so the final short frame is sent with its true size.
  auto encodeAudio = [&](int count) {
    av_frame_make_writable(samples);
    samples->nb_samples = count;
    av_audio_fifo_read(fifo, reinterpret_cast<void**>(samples->data), count);
    samples->pts = audioPts;
    audioPts += count;
    Check(avcodec_send_frame(audio.codec, samples), "send audio");
    Drain(out, audio, encoded);
  };
  auto receive = [&](AVCodecContext* decoder) {
    while (avcodec_receive_frame(decoder, decoded) >= 0) {
      if (decoder == videoDecoder) {
        av_frame_make_writable(picture);
        sws_scale(scaler, decoded->data, decoded->linesize, 0, decoded->height, picture->data, picture->linesize);
        picture->pts = videoPts++;
        Check(avcodec_send_frame(video.codec, picture), "send video");
        Drain(out, video, encoded);
      } else {
        // An upper bound on the output for this input, including what the resampler still buffers.
        // The buffer is reallocated only when that bound exceeds its current size.
        const int wanted = swr_get_out_samples(resampler, decoded->nb_samples);
        if (wanted > convertedCapacity) {
          // av_samples_alloc makes one block for both planes, with converted[0] at its start, so
          // freeing it frees both.
          av_freep(&converted[0]);
          Check(av_samples_alloc(converted.data(), nullptr, 2, wanted, AV_SAMPLE_FMT_FLTP, 0), "samples");
          convertedCapacity = wanted;
        }
        const int count = swr_convert(resampler, converted.data(), wanted,
                                      const_cast<const uint8_t**>(decoded->extended_data), decoded->nb_samples);
        // Full frames leave the FIFO at once. Fewer than frameSize samples wait for the next
        // decoded frame or the flush.
        av_audio_fifo_write(fifo, reinterpret_cast<void**>(converted.data()), count);
        while (av_audio_fifo_size(fifo) >= frameSize) encodeAudio(frameSize);
      }
      // Clears the frame so avcodec_receive_frame can fill it again.
      av_frame_unref(decoded);
    }
  };

  while (av_read_frame(in, packet) >= 0) {
    // Packets of any other stream get no decoder and are only unreferenced.
    AVCodecContext* decoder = packet->stream_index == videoIndex   ? videoDecoder
                              : packet->stream_index == audioIndex ? audioDecoder
                                                                   : nullptr;
    // When the decoder refuses the packet, it is dropped and nothing is received for it.
    if (decoder && avcodec_send_packet(decoder, packet) >= 0) receive(decoder);
    av_packet_unref(packet);
  }
  // A null packet puts the decoder into draining mode, and receive then pulls the frames it still
  // holds.
  for (AVCodecContext* decoder : {videoDecoder, audioDecoder}) {
    avcodec_send_packet(decoder, nullptr);
    receive(decoder);
  }
  // The samples left after flushing go out as one last frame shorter than frameSize.
  if (const int left = av_audio_fifo_size(fifo); left > 0) encodeAudio(left);
  // A null frame flushes each encoder, and Drain writes its remaining packets until EOF.
  for (Encoder* encoder : {&video, &audio}) {
    avcodec_send_frame(encoder->codec, nullptr);
    Drain(out, *encoder, encoded);
  }
  Check(av_write_trailer(out), "trailer");

  av_freep(&converted[0]);
  av_packet_free(&packet);
  av_packet_free(&encoded);
  av_frame_free(&decoded);
  av_frame_free(&picture);
  av_frame_free(&samples);
  av_audio_fifo_free(fifo);
  swr_free(&resampler);
  sws_freeContext(scaler);
  avcodec_free_context(&video.codec);
  avcodec_free_context(&audio.codec);
  avcodec_free_context(&videoDecoder);
  avcodec_free_context(&audioDecoder);
  // The output's I/O context is closed by itself before the format context is freed.
  avio_closep(&out->pb);
  avformat_free_context(out);
  avformat_close_input(&in);
}

}  // namespace bench
