/*
 * Writes a NUT file with five 0.1 s frames per stream: one mono 8 kHz PCM stream and two raw
 * YUV420P video streams, 160x120 and 320x240 at 10 fps, with packets interleaved frame by frame.
 * Check turns any negative library return into a runtime_error. OutputCloser closes the file and
 * frees the context whichever way the function leaves, including through such a throw.
 */
#include "MultiVideoClip.h"

#include <stdexcept>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
}

namespace componenttest {

namespace {

struct OutputCloser {
  void operator()(AVFormatContext* context) const {
    // pb is still null when a failure comes before avio_open, so it is closed only if it was
    // opened.
    if (context->pb) avio_closep(&context->pb);
    avformat_free_context(context);
  }
};

void Check(int code, const char* what) {
  if (code < 0) throw std::runtime_error(std::string("multi-video clip: ") + what);
}

}  // namespace

std::filesystem::path MultiVideoClip(const std::filesystem::path& folder) {
  const std::filesystem::path path = folder / "multi-video.nut";
  AVFormatContext* raw = nullptr;
  // The nut muxer is named here rather than guessed from the file name.
  Check(avformat_alloc_output_context2(&raw, nullptr, "nut", path.c_str()), "context");
  std::unique_ptr<AVFormatContext, OutputCloser> context(raw);

  AVStream* audio = avformat_new_stream(context.get(), nullptr);
  audio->codecpar->codec_type = AVMEDIA_TYPE_AUDIO;
  audio->codecpar->codec_id = AV_CODEC_ID_PCM_S16LE;
  audio->codecpar->sample_rate = 8000;
  audio->codecpar->format = AV_SAMPLE_FMT_S16;
  av_channel_layout_default(&audio->codecpar->ch_layout, 1);
  audio->time_base = {1, 8000};

  const int sizes[2][2] = {{160, 120}, {320, 240}};
  for (const auto& size : sizes) {
    AVStream* video = avformat_new_stream(context.get(), nullptr);
    video->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    video->codecpar->codec_id = AV_CODEC_ID_RAWVIDEO;
    video->codecpar->width = size[0];
    video->codecpar->height = size[1];
    video->codecpar->format = AV_PIX_FMT_YUV420P;
    video->codecpar->codec_tag = MKTAG('I', '4', '2', '0');
    video->time_base = {1, 10};
    video->avg_frame_rate = {10, 1};
  }

  Check(avio_open(&context->pb, path.c_str(), AVIO_FLAG_WRITE), "open");
  Check(avformat_write_header(context.get(), nullptr), "header");
  for (int frame = 0; frame < 5; ++frame) {
    for (unsigned index = 0; index < context->nb_streams; ++index) {
      const AVCodecParameters* codec = context->streams[index]->codecpar;
      // An audio packet is 800 16-bit samples, which is 1600 bytes or 0.1 s at 8000 Hz, the span
      // of one video frame; a 160x120 YUV420P frame is 28800 bytes.
      const int bytes = codec->codec_type == AVMEDIA_TYPE_AUDIO
                            ? 800 * 2
                            : av_image_get_buffer_size(AV_PIX_FMT_YUV420P, codec->width, codec->height, 1);
      AVPacket* packet = av_packet_alloc();
      Check(av_new_packet(packet, bytes), "packet");
      // The fill byte differs for each stream and frame, for example 124 for stream 2's frame 4.
      std::fill(packet->data, packet->data + bytes, static_cast<uint8_t>(index * 60 + frame));
      packet->stream_index = static_cast<int>(index);
      packet->pts = packet->dts = codec->codec_type == AVMEDIA_TYPE_AUDIO ? frame * 800 : frame;
      packet->duration = codec->codec_type == AVMEDIA_TYPE_AUDIO ? 800 : 1;
      // Times are set in each stream's own units and then rescaled, since writing the header may
      // have changed the stream's time base.
      av_packet_rescale_ts(packet, codec->codec_type == AVMEDIA_TYPE_AUDIO ? AVRational{1, 8000} : AVRational{1, 10},
                           context->streams[index]->time_base);
      const int written = av_interleaved_write_frame(context.get(), packet);
      // The packet is freed before the write result is checked, so a failed write does not leak
      // it.
      av_packet_free(&packet);
      Check(written, "write");
    }
  }
  Check(av_write_trailer(context.get()), "trailer");
  return path;
}

}  // namespace componenttest
