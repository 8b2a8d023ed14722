// MP3 coded in segments on several cores and spliced: the file decodes like
// the one a single encoder writes (frames, samples, duration), and the
// splices are not heard (the error against the source around each splice is
// that of a single encoder there).
#include <algorithm>
#include <cstring>
#include <fstream>

#include <unistd.h>

#include "tests/engine/TranscodeTest.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace enginetest {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 48000;
constexpr int kSegmentFrames = 84;  // about 1.9 s: a 9.7 s clip has five splices
constexpr int64_t kSourceSamples = 465601;  // 9.7 s and an odd sample

// Writes the first Count stereo sample frames of Samples as a 48 kHz 16-bit WAV.
void WriteWav(const fs::path& path, const std::vector<int16_t>& samples, int64_t count) {
  auto put32 = [](std::ofstream& out, uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [](std::ofstream& out, uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t dataBytes = static_cast<uint32_t>(count * 4);
  const fs::path partial = path.string() + "." + std::to_string(getpid()) + ".part";  // renamed whole into place
  {
    std::ofstream out(partial, std::ios::binary);
    out.write("RIFF", 4);
    put32(out, 36 + dataBytes);
    out.write("WAVEfmt ", 8);
    put32(out, 16);
    put16(out, 1);  // PCM
    put16(out, 2);
    put32(out, kRate);
    put32(out, kRate * 4);
    put16(out, 4);
    put16(out, 16);
    out.write("data", 4);
    put32(out, dataBytes);
    out.write(reinterpret_cast<const char*>(samples.data()), dataBytes);
  }
  fs::rename(partial, path);
}

// Stereo 48 kHz 16-bit samples: tones, noise, and a click every 0.37 s (sharp
// transients that make the encoder switch to short blocks); from 3.2 s to
// 6.6 s a drum roll (a burst 23 times a second) keeps every block short, so
// the splices at 4.0 and 6.0 s fall between short blocks.
std::vector<int16_t> RollSamples() {
  std::vector<int16_t> samples(static_cast<size_t>(kSourceSamples) * 2);
  uint32_t noise = 12345;
  auto random = [&noise] {
    noise = noise * 1664525u + 1013904223u;
    return static_cast<double>(noise >> 8) / (1u << 24) - 0.5;
  };
  double roll = 0;  // the drum roll's envelope
  for (int64_t i = 0; i < kSourceSamples; ++i) {
    const double t = static_cast<double>(i) / kRate;
    const bool click = (i % 17760) < 24;
    const bool rolling = t >= 3.2 && t < 6.6;
    roll = rolling && i % (kRate / 40) == 0 ? 1.0 : roll * 0.996;
    const double bed = rolling ? 0.05 : 1.0;  // the tones and noise under the roll
    const double left = bed * (0.3 * std::sin(2 * M_PI * 440 * t) + 0.15 * random()) + (click ? 0.6 : 0.0) +
                        0.9 * roll * random();
    const double right = bed * (0.25 * std::sin(2 * M_PI * 1250 * t) * std::sin(2 * M_PI * 0.7 * t) + 0.1 * random()) -
                         (click ? 0.6 : 0.0) + 0.9 * roll * random();
    samples[static_cast<size_t>(2 * i)] = static_cast<int16_t>(std::lrint(std::clamp(left, -1.0, 1.0) * 32000));
    samples[static_cast<size_t>(2 * i + 1)] = static_cast<int16_t>(std::lrint(std::clamp(right, -1.0, 1.0) * 32000));
  }
  return samples;
}

// The drum-roll clip cut to Count sample frames.
fs::path SourceWav(int64_t count = kSourceSamples) {
  const fs::path path = fixtures::CacheDir() / ("mp3-segments-roll-" + std::to_string(count) + ".wav");
  if (!fs::exists(path)) WriteWav(path, RollSamples(), count);
  return path;
}

// The decoded samples of the file's audio (interleaved stereo, full scale 1).
std::vector<float> DecodeStereo(const fs::path& path) {
  std::vector<float> samples;
  AVFormatContext* input = nullptr;
  if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) return samples;
  avformat_find_stream_info(input, nullptr);
  const int index = av_find_best_stream(input, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
  AVCodecContext* decoder = nullptr;
  if (index >= 0) {
    decoder = avcodec_alloc_context3(avcodec_find_decoder(input->streams[index]->codecpar->codec_id));
    avcodec_parameters_to_context(decoder, input->streams[index]->codecpar);
    decoder->pkt_timebase = input->streams[index]->time_base;
    avcodec_open2(decoder, nullptr, nullptr);
  }
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  auto receive = [&] {
    while (avcodec_receive_frame(decoder, frame) >= 0) {
      EXPECT_EQ(frame->format, AV_SAMPLE_FMT_FLTP);
      EXPECT_EQ(frame->ch_layout.nb_channels, 2);
      for (int i = 0; i < frame->nb_samples; ++i)
        for (int c = 0; c < 2; ++c) samples.push_back(reinterpret_cast<const float*>(frame->data[c])[i]);
    }
  };
  while (decoder && av_read_frame(input, packet) >= 0) {
    if (packet->stream_index == index) {
      EXPECT_GE(avcodec_send_packet(decoder, packet), 0);
      receive();
    }
    av_packet_unref(packet);
  }
  if (decoder) {
    avcodec_send_packet(decoder, nullptr);
    receive();
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&input);
  return samples;
}

std::vector<float> SourceSamples(const fs::path& wav) {
  std::ifstream in(wav, std::ios::binary);
  in.seekg(44);
  std::vector<int16_t> pcm(static_cast<size_t>(kSourceSamples) * 2);
  in.read(reinterpret_cast<char*>(pcm.data()), static_cast<std::streamsize>(pcm.size() * 2));
  std::vector<float> samples(pcm.size());
  for (size_t i = 0; i < pcm.size(); ++i) samples[i] = pcm[i] / 32768.0f;
  return samples;
}

// Signal to error ratio (dB) of Decoded against Source over the sample frames [begin, end).
double Snr(const std::vector<float>& source, const std::vector<float>& decoded, int64_t begin, int64_t end) {
  double signal = 1e-12, error = 1e-12;
  for (int64_t i = 2 * begin; i < 2 * end && i < static_cast<int64_t>(decoded.size()); ++i) {
    signal += static_cast<double>(source[static_cast<size_t>(i)]) * source[static_cast<size_t>(i)];
    const double d = static_cast<double>(decoded[static_cast<size_t>(i)]) - source[static_cast<size_t>(i)];
    error += d * d;
  }
  return 10 * std::log10(signal / error);
}

const Options kMp3 = {{"acodec", "libmp3lame"}, {"ab", "192k"}, {"ar", "48000"}, {"ac", "2"}};

TEST_F(TranscodeTest, Mp3InSegmentsDecodesLikeOneEncodersAndItsSplicesAreNotHeard) {
  const fs::path source = SourceWav();
  const std::vector<float> original = SourceSamples(source);
  ASSERT_EQ(original.size(), static_cast<size_t>(2 * kSourceSamples));
  struct Case {
    const char* name;
    Options extra;  // further output options
    int64_t samples;  // decoded sample frames expected
    int64_t tolerance;
    bool likeOne;  // the same frames and samples as one encoder's file
    bool splices = true;  // false: one encoder takes over at the first junction
  };
  const std::vector<Case> cases = {
      {"whole", {}, kSourceSamples, 0, true},
      // The frame limit counts the frames handed to the encoders, as with one.
      {"aframes", {{"aframes", "300"}}, 300 * 1152, 1152, true},
      // The time limit counts the samples handed to the encoders (one
      // encoder's count is what reached the file, which lags by its delay).
      {"t", {{"t", "6.5"}}, static_cast<int64_t>(6.5 * kRate), 6000, false},
      // The fallback: the same length and frames, and its junction not heard.
      {"fallback", {}, kSourceSamples, 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::StreamReport report[2];
    std::vector<float> decoded[2];
    for (int cores : {1, 2}) {
      engine.Reset();
      engine.CoreShare = cores;
      engine.AudioSegmentFrames = kSegmentFrames;
      engine.AudioSegmentSplices = c.splices;
      Options options = kMp3;
      options.insert(options.end(), c.extra.begin(), c.extra.end());
      const fs::path output = Out(std::string(c.name) + "-cores" + std::to_string(cores) + ".mp3");
      ASSERT_TRUE(Convert(source, options, output));
      const fixtures::MediaReport media = InspectPlayable(output);
      ASSERT_NE(media.First(AVMEDIA_TYPE_AUDIO), nullptr);
      report[cores - 1] = *media.First(AVMEDIA_TYPE_AUDIO);
      decoded[cores - 1] = DecodeStereo(output);
    }
    const fixtures::StreamReport& single = report[0];
    const fixtures::StreamReport& split = report[1];
    EXPECT_NEAR(single.decodedSamples, c.samples, c.tolerance);
    EXPECT_NEAR(split.decodedSamples, c.samples, c.tolerance);
    EXPECT_EQ(split.frames, split.packets);
    EXPECT_DOUBLE_EQ(split.firstPts, single.firstPts);
    if (c.likeOne) {
      EXPECT_EQ(split.decodedSamples, single.decodedSamples);
      EXPECT_EQ(split.frames, single.frames);
      EXPECT_EQ(split.packets, single.packets);
      EXPECT_DOUBLE_EQ(split.lastPts, single.lastPts);
    }

    // Frame by frame, the spliced file's error is a single encoder's: a frame
    // with a wrong reservoir or mismatched windows would stand out by far.
    const int64_t frames = std::min(split.decodedSamples, single.decodedSamples) / 1152;
    std::vector<double> singleSnr, splitSnr;
    for (int64_t f = 0; f < frames; ++f) {
      singleSnr.push_back(Snr(original, decoded[0], f * 1152, (f + 1) * 1152));
      splitSnr.push_back(Snr(original, decoded[1], f * 1152, (f + 1) * 1152));
    }
    const double worstSingle = *std::min_element(singleSnr.begin(), singleSnr.end());
    for (int64_t f = 0; f < frames; ++f)
      EXPECT_GE(splitSnr[static_cast<size_t>(f)], std::min(singleSnr[static_cast<size_t>(f)] - 3, worstSingle))
          << "frame " << f;
    // Around each segment boundary (the splice is within 12 frames of it),
    // the error matches a single encoder's there.
    for (int64_t boundary = kSegmentFrames; boundary + 24 < frames; boundary += kSegmentFrames) {
      const int64_t begin = (boundary - 24) * 1152, end = (boundary + 24) * 1152;
      EXPECT_NEAR(Snr(original, decoded[1], begin, end), Snr(original, decoded[0], begin, end), 1.0)
          << "boundary at frame " << boundary;
    }
  }
}

// MP3 from the sources people have: each codec and rate, long enough for
// several splices, into MP3 at both rates the MP3 row offers. Coded in
// segments on two cores, every output decodes to the source's length.
TEST_F(TranscodeTest, Mp3FromEverySourceKeepsItsLength) {
  struct Source {
    const char* codec;
    const char* extension;
    int rate;
    int channels;
  };
  const Source sources[] = {
      {"aac", "m4a", 22050, 2},        {"aac", "m4a", 44100, 2},        {"aac", "m4a", 48000, 1},
      {"mp3", "mp3", 44100, 2},        {"libvorbis", "ogg", 44100, 2},  {"libopus", "opus", 48000, 2},
      {"flac", "flac", 96000, 2},      {"pcm_s16le", "wav", 88200, 2},  {"pcm_s16le", "wav", 32000, 1},
  };
  for (const Source& source : sources) {
    fixtures::ClipSpec spec;
    spec.name = std::string("mp3-source-") + source.codec + "-" + std::to_string(source.rate);
    spec.extension = source.extension;
    spec.noVideo = true;
    spec.seconds = 9.37;
    spec.audio.codec = source.codec;
    spec.audio.sampleRate = source.rate;
    spec.audio.channels = source.channels;
    spec.audio.noise = 0.2;
    const fs::path input = fixtures::MakeClip(spec);
    const fixtures::MediaReport in = fixtures::Inspect(input);
    ASSERT_NE(in.First(AVMEDIA_TYPE_AUDIO), nullptr) << input;
    const double seconds = static_cast<double>(in.First(AVMEDIA_TYPE_AUDIO)->decodedSamples) / source.rate;
    for (const int rate : {44100, 48000}) {
      SCOPED_TRACE(spec.name + " to " + std::to_string(rate) + " Hz");
      engine.Reset();
      engine.CoreShare = 2;
      engine.AudioSegmentFrames = kSegmentFrames;
      const fs::path output = Out(spec.name + "-" + std::to_string(rate) + ".mp3");
      if (!Convert(input, {{"acodec", "libmp3lame"}, {"ab", "192k"}, {"ar", std::to_string(rate)}, {"ac", "2"}},
                   output))
        continue;  // the failure is reported
      const fixtures::MediaReport media = InspectPlayable(output);
      const fixtures::StreamReport* audio = media.First(AVMEDIA_TYPE_AUDIO);
      ASSERT_NE(audio, nullptr);
      EXPECT_EQ(audio->channels, 2);
      EXPECT_EQ(audio->sampleRate, rate);
      // The source's length: a lost or doubled frame (1152 samples) stands
      // far out. An MP3 source's last 47 samples (its encoder's silence past
      // the last whole frame) are counted by one decoder and not another.
      EXPECT_NEAR(static_cast<double>(audio->decodedSamples), seconds * rate, 48);
    }
  }
}

// The last segment's last frame is short by any count: the encoder's flush
// then hands out frames past the input whose timestamps it can only guess.
// Spliced, or falling back to one encoder at the first junction, the file
// decodes to the length one encoder's file has: every sample of the source
// (and, when the last frame holds fewer samples than the frame less the
// encoder's delay, up to that many of the encoder's silence, as with one).
TEST_F(TranscodeTest, Mp3InSegmentsKeepsEverySampleWhateverTheLastFrame) {
  struct Mode {
    const char* name;
    int cores;
    bool splices;
  };
  const Mode modes[] = {{"one encoder", 1, true}, {"segments", 2, true}, {"one encoder after the first segment", 2, false}};
  for (const int tail : {0, 1, 39, 47, 48, 600, 1151}) {
    const int64_t count = 350 * 1152 + tail;
    int64_t oneEncoders = -1;
    for (const Mode& mode : modes) {
      SCOPED_TRACE(std::string(mode.name) + ", last frame of " + std::to_string(tail) + " samples");
      engine.Reset();
      engine.CoreShare = mode.cores;
      engine.AudioSegmentFrames = kSegmentFrames;
      engine.AudioSegmentSplices = mode.splices;
      const fs::path output = Out("tail-" + std::to_string(tail) + "-" + std::to_string(&mode - modes) + ".mp3");
      if (!Convert(SourceWav(count), kMp3, output)) continue;  // the failure is reported
      const fixtures::MediaReport media = InspectPlayable(output);
      const fixtures::StreamReport* audio = media.First(AVMEDIA_TYPE_AUDIO);
      ASSERT_NE(audio, nullptr);
      if (oneEncoders < 0) oneEncoders = audio->decodedSamples;
      EXPECT_EQ(audio->decodedSamples, oneEncoders);
      EXPECT_GE(audio->decodedSamples, count);
      EXPECT_LE(audio->decodedSamples, std::max<int64_t>(count, 350 * 1152 + 47));
    }
  }
}

// Stopped half-way, the file plays to where the run stopped.
TEST_F(TranscodeTest, StoppedMp3InSegmentsPlaysToTheStop) {
  const fs::path output = Out("stopped.mp3");
  ASSERT_TRUE(Prepare(SourceWav(), kMp3, output));
  engine.CoreShare = 2;
  engine.AudioSegmentFrames = 30;  // packets reach the file every 0.72 s
  engine.ProgressIntervalUs = 0;
  int stoppedAtMs = 0;
  engine.ProgressHandler = [&](engine::TCustomFFmpeg* sender, int, int, int durationMs, float, float, int64_t, int) {
    if (durationMs >= 2000 && !sender->StopRequested) {
      sender->StopRequested = true;
      stoppedAtMs = durationMs;
    }
  };
  engine.Start(false);
  EXPECT_FALSE(engine.Failed) << engine.FailMessage;
  EXPECT_FALSE(engine.Finished);
  const fixtures::MediaReport report = InspectPlayable(output);
  const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(audio, nullptr);
  ASSERT_GT(stoppedAtMs, 0);
  EXPECT_GE(PlayingTime(*audio) * 1000, stoppedAtMs);  // nothing written before the stop is lost
  EXPECT_LT(audio->decodedSamples, kSourceSamples);     // the stop took effect
  EXPECT_NEAR(static_cast<double>(audio->frames), static_cast<double>(audio->decodedSamples) / 1152, 2);
}

}  // namespace
}  // namespace enginetest
