/*
 * Makes and inspects test media with libav: a small JPEG cover, a stream-for-stream copy of a clip
 * carrying given tags, soundtrack marks and cover, and readers that pull tags, cover, video count
 * and decoded sound back out of a file. Remux stores a cover as a Vorbis-comment picture block on
 * Ogg and Opus audio streams and as an attached-picture stream in other containers. DecodeSound
 * yields first-channel float samples, which ToneFrequency turns into a frequency by counting
 * upward zero crossings. The makers throw std::runtime_error through Check; the readers put the
 * error text into the struct they return.
 */
#include "TaggedMedia.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

#include "FfmpegPtr.h"

extern "C" {
#include <libavutil/base64.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

namespace clitest {

namespace fs = std::filesystem;
using namespace fixtures::detail;

namespace {

// Negative libav results become exceptions carrying What and the library's text; zero and positive
// results pass through.
void Check(int result, const std::string& what) {
  if (result < 0) throw std::runtime_error(what + ": " + ErrorText(result));
}

// Four bytes, most significant first, as FLAC metadata fields are laid out: 48 appends 00 00 00
// 30.
void PutBigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// A FLAC picture block (front cover), Base64, as Vorbis comments carry covers.
std::string PictureComment(const std::vector<uint8_t>& jpeg) {
  std::string block;
  const std::string mime = "image/jpeg";
  // Picture type 3 is the front cover in a FLAC picture block.
  PutBigEndian(block, 3);
  PutBigEndian(block, static_cast<uint32_t>(mime.size()));
  block += mime;
  PutBigEndian(block, 0);  // no description
  // Width 64, height 48, depth 24 and no indexed colours, matching the picture CoverJpeg makes.
  for (uint32_t v : {64u, 48u, 24u, 0u}) PutBigEndian(block, v);
  PutBigEndian(block, static_cast<uint32_t>(jpeg.size()));
  block.append(reinterpret_cast<const char*>(jpeg.data()), jpeg.size());
  // The Base64 size counts a terminating zero; the resize below trims the string to the encoded
  // text so no null byte ends up in the tag.
  std::string text(AV_BASE64_SIZE(block.size()), '\0');
  av_base64_encode(text.data(), static_cast<int>(text.size()), reinterpret_cast<const uint8_t*>(block.data()),
                   static_cast<int>(block.size()));
  text.resize(std::strlen(text.c_str()));
  return text;
}

}  // namespace

// Encodes a single 64x48 picture; sending a null frame after it flushes the encoder, so the one
// receive call gets the packet rather than a request for more input.
std::vector<uint8_t> CoverJpeg() {
  const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
  if (!codec) throw std::runtime_error("no JPEG encoder");
  CodecContextPtr c(avcodec_alloc_context3(codec));
  c->width = 64;
  c->height = 48;
  c->pix_fmt = AV_PIX_FMT_YUVJ420P;
  c->time_base = {1, 25};
  Check(avcodec_open2(c.get(), codec, nullptr), "JPEG encoder");
  FramePtr frame(av_frame_alloc());
  frame->width = c->width;
  frame->height = c->height;
  frame->format = c->pix_fmt;
  Check(av_frame_get_buffer(frame.get(), 0), "picture");
  for (int plane = 0; plane < 3; ++plane) {
    // In 4:2:0 both chroma planes are half size each way; every value stays below 256, at most
    // 3*63+47 = 236 for luma and 96+4*23 = 188 for chroma.
    const int rows = plane ? c->height / 2 : c->height, columns = plane ? c->width / 2 : c->width;
    for (int y = 0; y < rows; ++y)
      for (int x = 0; x < columns; ++x)
        frame->data[plane][y * frame->linesize[plane] + x] = static_cast<uint8_t>(plane ? 96 + 4 * y : 3 * x + y);
  }
  Check(avcodec_send_frame(c.get(), frame.get()), "JPEG encoder");
  Check(avcodec_send_frame(c.get(), nullptr), "JPEG encoder");
  PacketPtr packet(av_packet_alloc());
  Check(avcodec_receive_packet(c.get(), packet.get()), "JPEG encoder");
  return {packet->data, packet->data + packet->size};
}

// Copies every packet of Source unchanged into Out, the muxer being chosen from Out's extension;
// Tags go on the file, the Nth entry of Tracks marks the Nth audio stream, and Cover is added as a
// picture.
void Remux(const fs::path& source, const fs::path& out, const std::map<std::string, std::string>& tags,
           const std::vector<TrackMark>& tracks, const std::vector<uint8_t>& cover) {
  AVFormatContext* raw = nullptr;
  Check(avformat_open_input(&raw, source.c_str(), nullptr, nullptr), "open " + source.string());
  InputFormatPtr in(raw);
  Check(avformat_find_stream_info(in.get(), nullptr), "stream info");
  // The input now owns its context, so Raw is cleared before it receives the output context.
  raw = nullptr;
  Check(avformat_alloc_output_context2(&raw, nullptr, nullptr, out.c_str()), "muxer for " + out.string());
  OutputFormatPtr output(raw);
  // These muxers keep tags as Vorbis comments on each stream, and they get the cover as a comment
  // rather than as a picture stream.
  const bool ogg = std::strcmp(output->oformat->name, "ogg") == 0 || std::strcmp(output->oformat->name, "opus") == 0;
  for (const auto& [key, value] : tags) av_dict_set(&output->metadata, key.c_str(), value.c_str(), 0);
  size_t audio = 0;
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    const AVStream* from = in->streams[i];
    AVStream* to = avformat_new_stream(output.get(), nullptr);
    if (!to) throw std::runtime_error("stream");
    Check(avcodec_parameters_copy(to->codecpar, from->codecpar), "parameters");
    // A zero tag lets the output muxer choose its own codec tag instead of carrying over the
    // source container's.
    to->codecpar->codec_tag = 0;
    to->time_base = from->time_base;
    to->disposition = from->disposition;
    if (from->codecpar->codec_type != AVMEDIA_TYPE_AUDIO) continue;
    if (ogg) {
      for (const auto& [key, value] : tags) av_dict_set(&to->metadata, key.c_str(), value.c_str(), 0);
      if (!cover.empty()) av_dict_set(&to->metadata, "METADATA_BLOCK_PICTURE", PictureComment(cover).c_str(), 0);
    }
    // Audio counts only audio streams, so marks skip video; audio streams beyond the marks keep
    // the source's dispositions.
    if (audio < tracks.size()) {
      // This replaces the copied flags, so a mark without playByDefault clears a default flag the
      // source had.
      to->disposition = tracks[audio].playByDefault ? AV_DISPOSITION_DEFAULT : 0;
      if (!tracks[audio].title.empty()) av_dict_set(&to->metadata, "title", tracks[audio].title.c_str(), 0);
    }
    ++audio;
  }
  AVStream* picture = nullptr;
  // The picture stream comes after all copied streams, so output stream N is input stream N in the
  // copy loop below.
  if (!cover.empty() && !ogg) {
    picture = avformat_new_stream(output.get(), nullptr);
    if (!picture) throw std::runtime_error("stream");
    picture->codecpar->codec_type = AVMEDIA_TYPE_VIDEO;
    picture->codecpar->codec_id = AV_CODEC_ID_MJPEG;
    picture->codecpar->width = 64;
    picture->codecpar->height = 48;
    picture->disposition = AV_DISPOSITION_ATTACHED_PIC;
    picture->time_base = {1, 90000};
  }
  Check(avio_open(&output->pb, out.c_str(), AVIO_FLAG_WRITE), "create " + out.string());
  Check(avformat_write_header(output.get(), nullptr), "header of " + out.string());
  if (picture) {
    PacketPtr packet(av_packet_alloc());
    Check(av_new_packet(packet.get(), static_cast<int>(cover.size())), "picture");
    std::memcpy(packet->data, cover.data(), cover.size());
    packet->stream_index = picture->index;
    packet->pts = packet->dts = 0;
    packet->flags |= AV_PKT_FLAG_KEY;
    Check(av_interleaved_write_frame(output.get(), packet.get()), "picture");
  }
  // The muxer may change time bases when it writes the header, hence the rescale of each packet
  // from its input stream's time base to its output stream's.
  PacketPtr packet(av_packet_alloc());
  while (av_read_frame(in.get(), packet.get()) >= 0) {
    const unsigned index = static_cast<unsigned>(packet->stream_index);
    av_packet_rescale_ts(packet.get(), in->streams[index]->time_base, output->streams[index]->time_base);
    // A byte position in the source means nothing in the new file.
    packet->pos = -1;
    Check(av_interleaved_write_frame(output.get(), packet.get()), "write " + out.string());
  }
  Check(av_write_trailer(output.get()), "trailer of " + out.string());
}

// File tags are read before the audio stream's and emplace keeps the first value of a key, so file
// tags win; the cover is the first attached picture, and every other video stream is counted.
ReadBack ReadTags(const fs::path& path) {
  ReadBack back;
  AVFormatContext* raw = nullptr;
  if (const int result = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); result < 0) {
    back.error = ErrorText(result);
    return back;
  }
  InputFormatPtr in(raw);
  avformat_find_stream_info(in.get(), nullptr);
  auto take = [&back](const AVDictionary* tags) {
    for (const AVDictionaryEntry* e = nullptr; (e = av_dict_get(tags, "", e, AV_DICT_IGNORE_SUFFIX));)
      back.tags.emplace(e->key, e->value);
  };
  take(in->metadata);
  for (unsigned i = 0; i < in->nb_streams; ++i) {
    const AVStream* stream = in->streams[i];
    if (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) {
      const AVPacket& picture = stream->attached_pic;
      if (back.cover.empty()) back.cover.assign(picture.data, picture.data + picture.size);
    } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      ++back.videoStreams;
    }
  }
  // The stream libav ranks best, which favours a default-flagged one.
  const int audio = av_find_best_stream(in.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  if (audio >= 0) take(in->streams[audio]->metadata);
  return back;
}

// Decodes the first audio stream to mono floats of its first channel; decode send failures are
// counted rather than fatal.
Sound DecodeSound(const fs::path& path) {
  Sound sound;
  AVFormatContext* raw = nullptr;
  if (const int result = avformat_open_input(&raw, path.c_str(), nullptr, nullptr); result < 0) {
    sound.error = ErrorText(result);
    return sound;
  }
  InputFormatPtr in(raw);
  avformat_find_stream_info(in.get(), nullptr);
  int index = -1;
  for (unsigned i = 0; index < 0 && i < in->nb_streams; ++i)
    if (in->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) index = static_cast<int>(i);
  if (index < 0) {
    sound.error = "no audio stream";
    return sound;
  }
  const AVStream* stream = in->streams[index];
  const AVCodecParameters* par = stream->codecpar;
  // The container's duration in samples, e.g. 1.3 s at 48000 Hz gives 62400.
  if (stream->duration != AV_NOPTS_VALUE && par->sample_rate > 0)
    sound.declaredSamples = av_rescale_q(stream->duration, stream->time_base, AVRational{1, par->sample_rate});
  const AVCodec* codec = avcodec_find_decoder(par->codec_id);
  CodecContextPtr c(avcodec_alloc_context3(codec));
  avcodec_parameters_to_context(c.get(), par);
  c->pkt_timebase = in->streams[index]->time_base;
  if (!codec || avcodec_open2(c.get(), codec, nullptr) < 0) {
    sound.error = "no decoder";
    return sound;
  }
  SwrPtr converter;
  PacketPtr packet(av_packet_alloc());
  FramePtr frame(av_frame_alloc());
  // Drains every frame ready; the converter is built from the first frame's rate, layout and
  // format, and later frames are fed through it as they are.
  auto receive = [&] {
    while (avcodec_receive_frame(c.get(), frame.get()) == 0) {
      if (!converter) {
        SwrContext* s = nullptr;
        AVChannelLayout mono = AV_CHANNEL_LAYOUT_MONO;
        sound.rate = frame->sample_rate;
        sound.channels = frame->ch_layout.nb_channels;
        // Only the first channel: a matrix that takes it alone.
        swr_alloc_set_opts2(&s, &mono, AV_SAMPLE_FMT_FLT, frame->sample_rate, &frame->ch_layout,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr);
        // A row with 1 for channel 0 and 0 for the rest, e.g. {1, 0} for stereo, copies the first
        // channel without mixing.
        std::vector<double> matrix(static_cast<size_t>(sound.channels), 0.0);
        matrix[0] = 1.0;
        swr_set_matrix(s, matrix.data(), sound.channels);
        swr_init(s);
        converter.reset(s);
      }
      const size_t start = sound.samples.size();
      sound.samples.resize(start + static_cast<size_t>(frame->nb_samples));
      uint8_t* out[1] = {reinterpret_cast<uint8_t*>(sound.samples.data() + start)};
      const int made = swr_convert(converter.get(), out, frame->nb_samples,
                                   const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
      // Keeps only what the converter produced; a negative result counts as none.
      sound.samples.resize(start + static_cast<size_t>(std::max(made, 0)));
      av_frame_unref(frame.get());
    }
  };
  int result;
  while ((result = av_read_frame(in.get(), packet.get())) >= 0) {
    if (packet->stream_index == index) {
      if (avcodec_send_packet(c.get(), packet.get()) < 0) ++sound.decodeErrors;
      receive();
    }
    av_packet_unref(packet.get());
  }
  // A read that ends other than at end of file is reported.
  if (result != AVERROR_EOF) sound.error = ErrorText(result);
  // The null packet flushes the decoder, and the last receive collects the frames it held back.
  avcodec_send_packet(c.get(), nullptr);
  receive();
  return sound;
}

// Skips the first and last tenth, then counts upward zero crossings. N crossings span N-1 cycles:
// at 48000 Hz a 440 Hz tone crosses about every 109.1 samples, so 100 crossings over 10800 samples
// give 99*48000/10800 = 440.
double ToneFrequency(const std::vector<float>& samples, int rate) {
  const size_t first = samples.size() / 10, last = samples.size() - samples.size() / 10;
  size_t firstCrossing = 0, lastCrossing = 0;
  int crossings = 0;
  for (size_t i = first + 1; i < last; ++i) {
    if (samples[i - 1] < 0 && samples[i] >= 0) {
      if (crossings == 0) firstCrossing = i;
      lastCrossing = i;
      ++crossings;
    }
  }
  // Fewer than two crossings leave no span to measure.
  if (crossings < 2 || rate <= 0) return 0.0;
  return (crossings - 1) * static_cast<double>(rate) / static_cast<double>(lastCrossing - firstCrossing);
}

}  // namespace clitest
