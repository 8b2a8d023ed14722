// Conversions of inputs like the ones people have: lengths that are no whole
// number of encoder frames, AAC sources into AVI with MP3, audio frames larger
// than the decode buffer, subtitle tracks, and audio that must stay in step
// with the pictures whatever the sync mode, start time or offset.
#include <fstream>

#include "tests/engine/TranscodeTest.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace enginetest {
namespace {

namespace fs = std::filesystem;

// 48 kHz stereo AAC of 3.013 s: no whole number of frames of any encoder.
fs::path OddLengthAac() {
  fixtures::ClipSpec spec = fixtures::AacM4aSpec();
  spec.name = "aac-48k-odd";
  spec.audio.sampleRate = 48000;
  spec.seconds = 3.013;
  return fixtures::MakeClip(spec);
}

// H.264 + 48 kHz AAC in MP4, 3.013 s, as phones and cameras write them.
fs::path OddLengthH264Aac() {
  fixtures::ClipSpec spec = fixtures::H264AacMp4Spec();
  spec.name = "h264-aac-48k-odd";
  spec.width = 176;
  spec.height = 144;
  spec.frameRate = {30000, 1001};
  spec.audio.sampleRate = 48000;
  spec.seconds = 3.013;
  return fixtures::MakeClip(spec);
}

const fixtures::StreamReport& AudioOf(const fixtures::MediaReport& report) {
  const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
  if (!audio) throw std::runtime_error("no audio stream");
  return *audio;
}

// ---- the last, partial audio frame ------------------------------------------------------

// The last samples, no whole encoder frame, are encoded: encoders that take
// a short last frame get one, the others a whole frame padded with silence
// (AMR-NB once read and wrote past a frame shrunk to the samples left). The
// playing time is the source's, give or take a frame: decoders and
// containers trim the ends by their own rules.
TEST_F(TranscodeTest, TheLastPartialAudioFrameIsEncodedWhole) {
  struct Case {
    const char* encoder;
    const char* file;
    Options options;
    int rate, channels;
    double frame;  // seconds of one frame of the encoder
  };
  const Case cases[] = {
      {"libopencore_amrnb", "out.amr", {{"acodec", "libopencore_amrnb"}, {"ar", "8000"}, {"ac", "1"}, {"ab", "12200"}},
       8000, 1, 0.02},
      {"libopencore_amrnb", "out.3gp", {{"vn", ""}, {"acodec", "libopencore_amrnb"}, {"ar", "8000"}, {"ac", "1"}},
       8000, 1, 0.02},
      {"mp2", "out.mp2", {{"acodec", "mp2"}, {"ar", "44100"}}, 44100, 2, 1152.0 / 44100},
      {"aac", "out.m4a", {{"acodec", "aac"}, {"ar", "44100"}}, 44100, 2, 1024.0 / 44100},
      {"ac3", "out.ac3", {{"acodec", "ac3"}, {"ar", "48000"}}, 48000, 2, 1536.0 / 48000},
  };
  for (const fs::path& source : {OddLengthAac(), fixtures::PcmWav()}) {
    const double seconds = PlayingTime(AudioOf(InspectPlayable(source)));
    for (const Case& c : cases) {
      if (!fixtures::HasEncoder(c.encoder)) continue;
      SCOPED_TRACE(source.filename().string() + " -> " + c.file);
      engine.Reset();
      const fs::path output = Out(c.file);
      ASSERT_TRUE(Convert(source, c.options, output));
      const fixtures::MediaReport report = InspectPlayable(output);
      const fixtures::StreamReport& audio = AudioOf(report);
      EXPECT_EQ(audio.sampleRate, c.rate);
      EXPECT_EQ(audio.channels, c.channels);
      EXPECT_NEAR(PlayingTime(audio), seconds, c.frame * 1.01);
    }
  }
}

// ---- AAC sources into AVI with MP3 ------------------------------------------------------

TEST_F(TranscodeTest, AacSourcesGoIntoAviWithMp3) {
  for (const char* rate : {"48000", "44100"}) {
    SCOPED_TRACE(rate);
    engine.Reset();
    const fs::path output = Out("divx.avi");
    ASSERT_TRUE(Convert(OddLengthH264Aac(),
                        {{"vcodec", "mpeg4"}, {"b", "1200000"}, {"acodec", "libmp3lame"}, {"ab", "128000"},
                         {"ar", rate}, {"ac", "2"}},
                        output));
    const fixtures::MediaReport report = InspectPlayable(output);
    EXPECT_NEAR(PlayingTime(AudioOf(report)), 3.013, 0.06);
    ASSERT_NE(report.First(AVMEDIA_TYPE_VIDEO), nullptr);
    EXPECT_NEAR(static_cast<double>(report.First(AVMEDIA_TYPE_VIDEO)->frames), 90.0, 2.0);
  }
}

// ---- audio frames larger than the decode buffer ----------------------------------------

// WavPack blocks of 131072 samples (1 MiB of 16-bit stereo each when
// decoded): no frame makes later audio fail, and none is lost.
TEST_F(TranscodeTest, AudioFramesLargerThanTheBufferAreKept) {
  fixtures::ClipSpec spec = fixtures::PcmWavSpec();
  spec.name = "wavpack-large-blocks";
  spec.extension = "wv";
  spec.audio.codec = "wavpack";
  spec.audio.frameSize = 131072;
  spec.seconds = 7.0;
  const fs::path source = fixtures::MakeClip(spec);
  const double seconds = PlayingTime(AudioOf(InspectPlayable(source)));
  // As they are into WAV, and resampled into AAC.
  for (const auto& [file, rate] : {std::pair{"out.wav", "44100"}, std::pair{"out.m4a", "48000"}}) {
    SCOPED_TRACE(file);
    engine.Reset();
    log.clear();
    const fs::path output = Out(file);
    ASSERT_TRUE(Convert(source, {{"ar", rate}, {"ac", "2"}}, output));
    EXPECT_FALSE(LoggedContaining("Error while decoding"));
    EXPECT_NEAR(PlayingTime(AudioOf(InspectPlayable(output))), seconds, 0.05);
  }
}

// Sound whose rate or channels change part way (two ADTS streams one after
// the other, as a radio recording or a joined file has them) keeps its
// length: the second part is resampled from its own rate, not played at the
// first one's.
TEST_F(TranscodeTest, SoundThatChangesItsShapePartWayKeepsItsLength) {
  struct Part {
    int rate;
    int channels;
    double seconds;
  };
  const struct {
    const char* label;
    Part first, second;
  } cases[] = {
      {"44.1 then 48 kHz", {44100, 2, 1.0}, {48000, 2, 1.3}},
      {"mono then stereo", {48000, 1, 0.9}, {48000, 2, 1.1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path source = Out("joined.aac");
    double seconds = 0;
    {
      std::ofstream joined(source, std::ios::binary);
      for (const Part& part : {c.first, c.second}) {
        fixtures::ClipSpec spec = fixtures::AacM4aSpec();
        spec.name = "adts-" + std::to_string(part.rate) + "-" + std::to_string(part.channels);
        spec.container = "adts";
        spec.extension = "aac";
        spec.audio.sampleRate = part.rate;
        spec.audio.channels = part.channels;
        spec.seconds = part.seconds;
        const fs::path clip = fixtures::MakeClip(spec);
        seconds += PlayingTime(AudioOf(InspectPlayable(clip)));
        std::ifstream in(clip, std::ios::binary);
        joined << in.rdbuf();
      }
    }
    engine.Reset();
    const fs::path output = Out("joined.wav");
    ASSERT_TRUE(Convert(source, {{"acodec", "pcm_s16le"}, {"ar", "44100"}, {"ac", "2"}}, output));
    const fixtures::MediaReport report = InspectPlayable(output);
    const fixtures::StreamReport& audio = AudioOf(report);
    EXPECT_EQ(audio.sampleRate, 44100);
    EXPECT_EQ(audio.channels, 2);
    EXPECT_NEAR(PlayingTime(audio), seconds, 0.01);
  }
}

// ---- subtitle tracks --------------------------------------------------------------------

// A small H.264 + AAC Matroska clip with a SubRip track.
fixtures::ClipSpec SubtitledMkvSpec(const char* name, double seconds, int cueSeconds) {
  fixtures::ClipSpec spec = fixtures::H264AacMp4Spec();
  spec.name = name;
  spec.extension = "mkv";
  spec.width = 160;
  spec.height = 120;
  spec.seconds = seconds;
  spec.subtitleCodec = "subrip";
  spec.cueSeconds = cueSeconds;
  return spec;
}

fs::path MkvWithSubtitles() { return fixtures::MakeClip(SubtitledMkvSpec("mkv-subtitles", 3.0, 1)); }

TEST_F(TranscodeTest, SubtitleTracksAreEncodedOrCopied) {
  struct Case {
    const char* file;
    Options options;
    const char* codec;  // of the output's subtitle stream
    int packets;        // one a cue; MP4 adds an empty one for each gap
  };
  const Case cases[] = {
      {"default.mkv", {{"vcodec", "mpeg4"}, {"acodec", "aac"}}, "ass", 3},
      {"copy.mkv", {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"scodec", "copy"}}, "subrip", 3},
      {"srt.mkv", {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"scodec", "srt"}}, "subrip", 3},
      {"ass.mkv", {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"scodec", "ass"}}, "ass", 3},
      {"text.mp4", {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"scodec", "mov_text"}}, "mov_text", 6},
  };
  const double seconds = PlayingTime(AudioOf(InspectPlayable(MkvWithSubtitles())));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    engine.Reset();
    log.clear();
    const fs::path output = Out(c.file);
    ASSERT_TRUE(Convert(MkvWithSubtitles(), c.options, output));
    EXPECT_FALSE(LoggedContaining("Subtitle encoding failed"));
    const fixtures::MediaReport report = InspectPlayable(output);
    const fixtures::StreamReport* subtitles = report.First(AVMEDIA_TYPE_SUBTITLE);
    ASSERT_NE(subtitles, nullptr);
    EXPECT_EQ(subtitles->codecName, c.codec);
    EXPECT_EQ(subtitles->packets, c.packets);
    EXPECT_EQ(subtitles->frames, 3);
    EXPECT_NEAR(PlayingTime(AudioOf(report)), seconds, 0.05);
  }
}

// The times, in seconds, of the subtitle packets of a file.
std::vector<double> CueTimes(const fs::path& file) {
  std::vector<double> times;
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) return times;
  if (avformat_find_stream_info(context, nullptr) >= 0) {
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_SUBTITLE, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    while (index >= 0 && packet && av_read_frame(context, packet) >= 0) {
      if (packet->stream_index == index && packet->pts != AV_NOPTS_VALUE)
        times.push_back(static_cast<double>(packet->pts) * av_q2d(context->streams[index]->time_base));
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  avformat_close_input(&context);
  return times;
}

// Cues 12 s apart in a 30 s file: a gap in a sparse stream is no clock jump,
// so every cue keeps its time and the run reports the whole length.
TEST_F(TranscodeTest, CopiedSubtitlesKeepTheirTimesAcrossLongGaps) {
  const fs::path input = fixtures::MakeClip(SubtitledMkvSpec("mkv-sparse-subtitles", 30.0, 12));
  const std::vector<double> expected = CueTimes(input);
  ASSERT_EQ(expected.size(), 3u);
  EXPECT_NEAR(expected[2] - expected[0], 24.0, 0.001);

  const fs::path output = Out("copy.mkv");
  ASSERT_TRUE(Convert(input, {{"vcodec", "copy"}, {"acodec", "copy"}, {"scodec", "copy"}}, output));
  const std::vector<double> cues = CueTimes(output);
  ASSERT_EQ(cues.size(), expected.size());
  EXPECT_NEAR(cues[0], expected[0], 0.1);  // the output may start the streams a few pictures later
  for (size_t i = 1; i < cues.size(); ++i) EXPECT_NEAR(cues[i] - cues[0], expected[i] - expected[0], 0.001) << i;
  const fixtures::MediaReport report = InspectPlayable(output);
  EXPECT_NEAR(PlayingTime(AudioOf(report)), 30.0, 0.1);
  EXPECT_NEAR(PlayingTime(*report.First(AVMEDIA_TYPE_VIDEO)), 30.0, 0.1);
}

// ---- audio and video in step ------------------------------------------------------------

// 5 s of flash and beep: a white picture and a tone burst at every second.
fixtures::ClipSpec FlashAndBeepSpec() {
  fixtures::ClipSpec spec = fixtures::H264AacMp4Spec();
  spec.name = "flash-beep";
  spec.width = 160;
  spec.height = 120;
  spec.audio.sampleRate = 48000;
  spec.seconds = 5.0;
  spec.flashAndBeep = true;
  return spec;
}

// The output has the flashes the cut leaves, and the beep of each (all but
// the first `unpaired` ones) lies where it is expected against its flash,
// to within 3 ms: a beep's time is exact to the sample, a flash's to its
// picture. One picture late (33 ms and more here) is far outside.
void ExpectInStep(const fs::path& output, size_t flashes, size_t unpaired, double expectedMs, double firstMs) {
  const fixtures::SyncMarks marks = fixtures::FindSyncMarks(output);
  ASSERT_TRUE(marks.error.empty()) << marks.error;
  EXPECT_EQ(marks.decodeErrors, 0);
  ASSERT_EQ(marks.flashes.size(), flashes);
  const std::vector<double> offsets = fixtures::BeepOffsets(marks, unpaired);
  std::string text;
  for (size_t i = 0; i < offsets.size(); ++i) {
    text += " " + std::to_string(offsets[i] * 1000);
    EXPECT_NEAR(offsets[i] * 1000, i == 0 ? firstMs : expectedMs, 3.0) << "flash " << i + unpaired;
  }
  std::printf("[ offsets  ]%s ms\n", text.c_str());
}

TEST_F(TranscodeTest, AudioStaysInStepWithThePicturesInEverySyncMode) {
  fixtures::ClipSpec late = FlashAndBeepSpec();
  late.name = "flash-beep-late-audio";
  late.audioStartSeconds = 0.29;
  const fs::path plain = fixtures::MakeClip(FlashAndBeepSpec()), lateAudio = fixtures::MakeClip(late);
  const Options mp4 = {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"ar", "44100"}};
  struct Case {
    const char* label;
    const fs::path& source;
    Options inputOptions;
    Options sync;
    size_t flashes;
    // Flashes at the start not to pair: their beep is missing from the
    // source, or the pictures start late and the first one is repeated
    // from the output's start, so its flash shows early.
    size_t unpaired;
    // Where the beeps lie against their flashes. A cut or an offset of
    // half a picture (1.5 s and 0.5 s at 25 fps) puts the pictures on a
    // grid half a picture off the sound's: 20 ms late after an input cut
    // (the picture before the cut is kept), 20 ms early after an output cut
    // and an offset; AAC at 44.1 kHz from 48 kHz adds 0.05 ms, a late
    // audio start 0.6 ms (its first frame's rounding).
    double offsetMs;
  };
  const Case cases[] = {
      {"as is", plain, {}, {}, 5, 0, 0.0},
      {"async 1", plain, {}, {{"async", "1"}}, 5, 0, 0.0},
      {"async 100", plain, {}, {{"async", "100"}}, 5, 0, 0.0},
      {"vsync 0", plain, {}, {{"vsync", "0"}}, 5, 0, 0.0},
      {"input -ss 1.5", plain, {{"ss", "1.5"}}, {}, 3, 0, -20.0},
      {"input -ss 1.5, async 1", plain, {{"ss", "1.5"}}, {{"async", "1"}}, 3, 0, -20.0},
      {"output -ss 1.5", plain, {}, {{"ss", "1.5"}}, 3, 0, 20.0},
      {"-itsoffset 0.5", plain, {{"itsoffset", "0.5"}}, {}, 5, 1, 20.0},
      {"late audio", lateAudio, {}, {}, 5, 1, -0.6},
      {"late audio, async 1", lateAudio, {}, {{"async", "1"}}, 5, 1, -0.6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    engine.Reset();
    const fs::path output = Out("sync.mp4");
    Options options = mp4;
    options.insert(options.end(), c.sync.begin(), c.sync.end());
    ASSERT_TRUE(Convert(c.source, options, output, c.inputOptions));
    ExpectInStep(output, c.flashes, c.unpaired, c.offsetMs, c.offsetMs);
  }
}

// Frame-rate conversion: each output picture is the one whose time covers
// it, so every flash lands on the output picture that covers its time. At the same
// rate a jittery clock adds or drops no picture. The AVI source (MPEG-4 and
// MP3, as the libraries' muxer writes them) stores its second picture as an
// empty chunk, "the picture before again": its first picture stands for two
// frame times, as a player shows it, and no other picture is added.
TEST_F(TranscodeTest, FrameRateConversionShowsEachPictureAtItsTime) {
  struct Case {
    const char* label;
    AVRational sourceRate;
    const char* outputRate;  // nullptr: the source's
    const char* container;  // "avi": MPEG-4 and MP3; "mkv": MPEG-4 with a jittery clock; else H.264 in MP4
    int frames;
    // Where the beeps lie against their flashes (the first flash at the
    // start, and the others), as measured. 29.97 to 25: 1 ms more each
    // second (the source's flashes and beeps drift apart on its 1001/30000
    // grid). The jittery clock: the flash pictures carry their jittered
    // times, 21 ms before their beeps. The AVI source's first picture
    // stands for two frame times, so its later pictures are one frame late,
    // as a player shows them, and its sound (MP3, 23 ms of priming AVI
    // cannot declare) 23 ms late too.
    double firstMs, restMs;
  };
  const Case cases[] = {
      {"25 to 30", {25, 1}, "30", "mp4", 90, 0.0, 0.0},
      {"30 to 25", {30, 1}, "25", "mp4", 75, 0.0, 0.0},
      {"60 to 30", {60, 1}, "30", "mp4", 90, 0.0, 0.0},
      {"29.97 to 25", {30000, 1001}, "25", "mp4", 75, 0.0, 1.5},
      {"25, jittery clock", {25, 1}, nullptr, "mkv", 75, 21.4, 21.4},
      {"25, AVI with a repeated picture", {25, 1}, nullptr, "avi", 76, 25.1, -14.9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string container = c.container;
    fixtures::ClipSpec spec = FlashAndBeepSpec();
    spec.name = "flash-beep-rate-" + container + "-" + std::to_string(c.sourceRate.num);
    spec.seconds = 3.0;
    spec.frameRate = c.sourceRate;
    if (container != "mp4") {
      spec.extension = container;
      spec.videoCodec = "mpeg4";
      spec.maxBFrames = 0;
    }
    if (container == "mkv") spec.timestampJitterFrames = 0.3;  // 12 ms
    if (container == "avi") {
      spec.audio.codec = "libmp3lame";
      spec.audio.sampleRate = 44100;
    }
    engine.Reset();
    Options options = {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"ar", "44100"}};
    if (c.outputRate) options.push_back({"r", c.outputRate});
    const fs::path output = Out("rate.mp4");
    ASSERT_TRUE(Convert(fixtures::MakeClip(spec), options, output));
    const fixtures::MediaReport report = InspectPlayable(output);
    EXPECT_EQ(report.First(AVMEDIA_TYPE_VIDEO)->frames, c.frames);
    ExpectInStep(output, 3, 0, c.restMs, c.firstMs);
  }
}

}  // namespace
}  // namespace enginetest
