// The "target" presets: the norm, from its prefix, the frame rate or the
// inputs, and the settings each preset leaves for the output.
#include <algorithm>

#include "tests/engine/IoTest.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

// Builds a silent 64x48 clip of half a second at the given rate; the rate goes into the clip's
// name, so clips at different rates get different names.
fs::path VideoAt(AVRational rate) {
  fixtures::ClipSpec spec;
  spec.name = "rate-" + std::to_string(rate.num) + "-" + std::to_string(rate.den);
  spec.frameRate = rate;
  spec.width = 64;
  spec.height = 48;
  spec.noAudio = true;
  spec.seconds = 0.5;
  return fixtures::MakeClip(spec);
}

// A 0.2 s PCM WAV input with the given channel count. It has sound but no video, so it gives the
// automatic norm no frame rate to work from.
fs::path SoundWith(int channels) {
  fixtures::ClipSpec spec = fixtures::PcmWavSpec();
  spec.name = "pcm-" + std::to_string(channels);
  spec.audio.channels = channels;
  spec.seconds = 0.2;
  return fixtures::MakeClip(spec);
}

// Helpers that read engine.Options after an option is parsed, so each test checks what a preset
// left behind rather than what an output made of it.
class TargetTest : public IoTest {
 protected:
  int Gop() const { return engine.Options.Encoder.GopSize; }
  std::string OutputFormat() const {
    // A null forced format reads as "(none)", so tests can compare strings without checking for
    // null first.
    return engine.Options.ForcedOutputFormat ? engine.Options.ForcedOutputFormat->name : "(none)";
  }
  // av_cmp_q compares the values of the two fractions, so 60000/2002 would match 30000/1001, but
  // 2997/100 would not.
  bool RateIs(int num, int den) const { return av_cmp_q(engine.Options.FrameRate, AVRational{num, den}) == 0; }
  // Only the automatic norm logs an "Assuming ..." line, so any such line means the norm was
  // guessed and not named.
  bool NormLogged() const {
    for (const LogLine& line : log)
      if (line.text.starts_with("Assuming")) return true;
    return false;
  }
};

TEST_F(TargetTest, NormPrefixWinsOverTheSource) {
  Open(VideoAt({30000, 1001}));
  // The spaces around the value show it is trimmed. The source runs at 29.97 fps, yet the pal
  // prefix gives 25 fps and 576 lines.
  engine.ParseOption("target", " pal-dvd ");
  EXPECT_EQ(engine.Options.FrameWidth, 720);
  EXPECT_EQ(engine.Options.FrameHeight, 576);
  EXPECT_TRUE(RateIs(25, 1));
  EXPECT_EQ(Gop(), 15);
  EXPECT_EQ(OutputFormat(), "dvd");
  EXPECT_FALSE(NormLogged());  // nothing was guessed

  // The output consumes the preset: DVD streams with the source's aspect.
  Create(Out("disc.vob"));
  const AVCodecContext* video = OutCodec(0, 0);
  EXPECT_EQ(std::string(OutContext(0)->oformat->name), "dvd");
  EXPECT_EQ(video->codec_id, AV_CODEC_ID_MPEG2VIDEO);
  EXPECT_EQ(video->width, 720);
  EXPECT_EQ(video->height, 576);
  EXPECT_EQ(av_cmp_q(video->time_base, AVRational{1, 25}), 0);
  EXPECT_EQ(video->gop_size, 15);
  EXPECT_EQ(video->bit_rate, 6000000);
  EXPECT_EQ(video->rc_max_rate, 9000000);
  EXPECT_EQ(video->rc_buffer_size, 1835008);
  // 720x576 shown at 4:3 needs pixels (4/3)/(720/576) = 16/15 wide, so the source's 4:3 shape
  // carries over.
  EXPECT_EQ(av_cmp_q(video->sample_aspect_ratio, AVRational{16, 15}), 0);  // 64x48 is 4:3
  EXPECT_EQ(OutStreamTypes(0), "v");  // the source has no sound
}

TEST_F(TargetTest, PresetSettingsForEachNorm) {
  const struct {
    const char* value;
    int width, height;
    AVRational rate;
    int gop;
    const char* format;
  } cases[] = {
      {"pal-vcd", 352, 288, {25, 1}, 15, "vcd"},
      {"ntsc-vcd", 352, 240, {30000, 1001}, 18, "vcd"},
      {"film-svcd", 480, 480, {24000, 1001}, 18, "svcd"},
      {"pal-svcd", 480, 576, {25, 1}, 15, "svcd"},
      {"film-dvd", 720, 480, {24000, 1001}, 18, "dvd"},
      {"ntsc-dvd", 720, 480, {30000, 1001}, 18, "dvd"},
  };
  // Reset before each case, so one preset's values cannot show through as another's.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    engine.Reset();
    engine.ParseOption("target", c.value);
    EXPECT_EQ(engine.Options.FrameWidth, c.width);
    EXPECT_EQ(engine.Options.FrameHeight, c.height);
    EXPECT_TRUE(RateIs(c.rate.num, c.rate.den));
    EXPECT_EQ(Gop(), c.gop);
    EXPECT_EQ(OutputFormat(), c.format);
    // With no input opened, every preset here leaves two channels.
    EXPECT_EQ(engine.Options.AudioChannels, 2);
  }
}

// The bit rates and buffer reach the encoder settings, the packet size the
// format's option set; values that no general option takes are logged and
// offered to the muxer and encoders of the run.
TEST_F(TargetTest, PresetValuesReachTheOptionSetsOrAreReported) {
  engine.ParseOption("target", "pal-svcd");
  const engine::TEncoderSettings& encoder = engine.Options.Encoder;
  EXPECT_EQ(encoder.VideoBitRate, 2040000);
  EXPECT_EQ(encoder.VideoMaxRate, 2516000);
  EXPECT_EQ(encoder.VideoBufferSize, 1835008);
  EXPECT_EQ(encoder.AudioBitRate, 224000);
  // SVCD sets a packet size of 2324 and DVD one of 2048 (checked below), both in the format's
  // option set and not among the encoder settings.
  EXPECT_EQ(engine.Options.FormatOptionSet->packet_size, 2324u);
  EXPECT_TRUE(Logged(1, "flags=+SCAN_OFFSET: no general option takes it; offered to the muxer and the encoders"));

  // Both the log and the engine are cleared, so the count at the end covers only the pal-dvd run.
  log.clear();
  engine.Reset();
  engine.ParseOption("target", "pal-dvd");
  EXPECT_EQ(engine.Options.FormatOptionSet->packet_size, 2048u);
  EXPECT_TRUE(Logged(1, "muxrate=10080000: no general option takes it; offered to the muxer and the encoders"));
  // The unclaimed value is also kept as a name/value pair, so the muxer and encoders can be
  // offered it later.
  EXPECT_NE(std::find(engine.Options.UnclaimedOptions.begin(), engine.Options.UnclaimedOptions.end(),
                      std::pair<std::string, std::string>{"muxrate", "10080000"}),
            engine.Options.UnclaimedOptions.end());
  // Exactly one line: pal-dvd reports muxrate and nothing else.
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(TargetTest, DvPresetsChooseThePixelFormatByNorm) {
  const struct {
    const char* value;
    int height;
    AVPixelFormat pixelFormat;
  } cases[] = {
      {"pal-dv", 576, AV_PIX_FMT_YUV420P},
      {"ntsc-dv", 480, AV_PIX_FMT_YUV411P},
      {"pal-dv50", 576, AV_PIX_FMT_YUV422P},
      {"ntsc-dv50", 480, AV_PIX_FMT_YUV422P},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    engine.Reset();
    engine.ParseOption("target", c.value);
    EXPECT_EQ(engine.Options.FrameWidth, 720);
    EXPECT_EQ(engine.Options.FrameHeight, c.height);
    EXPECT_EQ(engine.Options.FramePixFmt, c.pixelFormat);
    EXPECT_EQ(engine.Options.AudioSampleRate, 48000);
    EXPECT_EQ(OutputFormat(), "dv");
    // DV presets choose no video codec and no aspect, unlike the DVD preset.
    EXPECT_EQ(engine.Options.VideoCodecName, nullptr);
    EXPECT_FLOAT_EQ(engine.Options.FrameAspectRatio, 0);  // DV sets no aspect
  }
}

TEST_F(TargetTest, AutomaticNormFromTheRateOrTheInputs) {
  const struct {
    AVRational input;
    const char* rate;  // "r" after the input, when not null
    const char* fallback;
    int height;
    AVRational expected;
    const char* logged;
  } cases[] = {
      {{30000, 1001}, nullptr, "ntsc", 480, {30000, 1001}, "Assuming NTSC for target."},
      {{24000, 1001}, nullptr, "pal", 480, {30000, 1001}, "Assuming NTSC for target."},
      {{25, 1}, nullptr, "ntsc", 576, {25, 1}, "Assuming PAL for target."},
      {{12, 1}, nullptr, "ntsc", 480, {30000, 1001}, "Assuming NTSC for target."},
      {{12, 1}, nullptr, "pal", 576, {25, 1}, "Assuming PAL for target."},
      {{12, 1}, nullptr, "film", 480, {24000, 1001}, "Assuming NTSC for target."},
      // a rate that decides nothing: the input's own rate does
      {{25, 1}, "12", "ntsc", 576, {25, 1}, "Assuming PAL for target."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.input.num) + "/" + std::to_string(c.input.den) + " " + c.fallback);
    engine.Reset();
    log.clear();
    Open(VideoAt(c.input));
    if (c.rate) engine.ParseOption("r", c.rate);
    // "auto" asks for the norm to be guessed. A rate of 29.97 or 23.976 chooses NTSC and 25
    // chooses PAL, whatever the fallback. At 12 fps the rate decides nothing, so the fallback is
    // used: "film" gives 24000/1001 but still logs NTSC.
    engine.SetTarget("dvd", "auto", c.fallback);
    EXPECT_EQ(engine.Options.FrameHeight, c.height);
    EXPECT_TRUE(RateIs(c.expected.num, c.expected.den));
    EXPECT_TRUE(Logged(1, c.logged));
  }
}

TEST_F(TargetTest, TheOptionFallsBackToNtscAndQuietEnginesSayNothing) {
  Open(VideoAt({12, 1}));
  // "v" set to 0 silences the engine. vcd at 12 fps then falls back to NTSC's 240 lines and logs
  // no guess.
  engine.ParseOption("v", "0");
  engine.ParseOption("target", "vcd");
  EXPECT_EQ(engine.Options.FrameHeight, 240);
  EXPECT_FALSE(NormLogged());
}

TEST_F(TargetTest, ChannelsAndSampleRateOfThePresets) {
  const struct {
    int channels;
    const char* target;
    int expectedChannels;
    int sampleRate;
  } cases[] = {
      {1, "pal-svcd", 2, 44100}, {6, "pal-svcd", 6, 44100}, {1, "pal-dvd", 2, 48000},
      {6, "pal-vcd", 2, 44100},  {6, "pal-dv", 2, 48000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.target) + " " + std::to_string(c.channels));
    engine.Reset();
    Open(SoundWith(c.channels));
    // Opening the source first sets the channel count to the source's, so the preset is what
    // changes it afterwards.
    EXPECT_EQ(engine.Options.AudioChannels, c.channels);
    engine.ParseOption("target", c.target);
    // SVCD keeps six channels but makes mono into stereo. VCD, DVD and DV always give two here.
    EXPECT_EQ(engine.Options.AudioChannels, c.expectedChannels);
    EXPECT_EQ(engine.Options.AudioSampleRate, c.sampleRate);
  }
}

TEST_F(TargetTest, UnknownTypeIsRefusedBeforeAnythingChanges) {
  Open(VideoAt({25, 1}));
  // Names are case-sensitive, and an empty value is refused too. After each refusal the input's
  // 64x48 at 25 fps and the 44100 sample rate are still in place.
  for (const char* value : {"DVD", "pal-DVD", "cd", ""}) {
    SCOPED_TRACE(value);
    log.clear();
    EXPECT_EQ(ErrorOf("target", value), "Unknown target type");
    EXPECT_EQ(engine.Options.FrameWidth, 64);
    EXPECT_EQ(engine.Options.FrameHeight, 48);
    EXPECT_TRUE(RateIs(25, 1));
    EXPECT_EQ(engine.Options.ForcedOutputFormat, nullptr);
    EXPECT_EQ(engine.Options.VideoCodecName, nullptr);
    EXPECT_EQ(engine.Options.AudioSampleRate, 44100);
  }
}

TEST_F(TargetTest, AutomaticNormNeedsAFrameRate) {
  Open(SoundWith(2));
  // A sound-only input has no frame rate, so "dvd" cannot guess its norm and sets no output
  // format.
  EXPECT_EQ(ErrorOf("target", "dvd"), "frame_rate is invalid.");
  EXPECT_EQ(engine.Options.ForcedOutputFormat, nullptr);
  // A named norm needs no rate: the call succeeds, and pal-dvd's 576 lines are set.
  EXPECT_EQ(ErrorOf("target", "pal-dvd"), "(none)");  // a named norm needs none
  EXPECT_EQ(engine.Options.FrameHeight, 576);
}

TEST_F(TargetTest, AspectDefaultsOnlyWhenNoneIsKnown) {
  const struct {
    const char* aspect;  // "aspect" before the preset, when not null
    const char* target;
    float expected;
  } cases[] = {
      {nullptr, "pal-vcd", 4.0f / 3.0f},
      {nullptr, "pal-svcd", 4.0f / 3.0f},
      {nullptr, "pal-dvd", 16.0f / 9.0f},
      {"1.85", "pal-dvd", 1.85f},
      {"16:9", "ntsc-vcd", 16.0f / 9.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    engine.Reset();
    // An aspect given before the preset stays. The preset's 4:3 (VCD, SVCD) or 16:9 (DVD) fills in
    // only when no aspect has been set.
    if (c.aspect) engine.ParseOption("aspect", c.aspect);
    engine.ParseOption("target", c.target);
    EXPECT_FLOAT_EQ(engine.Options.FrameAspectRatio, c.expected);
  }
}

}  // namespace
}  // namespace enginetest
