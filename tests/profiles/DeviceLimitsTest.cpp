// Every Apple entry, on hard sources, gives a file inside the published
// limits of its player: read back with the media libraries' own parsers and
// from the options libx264 writes into its stream.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "engine/verify/DeviceRules.h"
#include "engine/verify/FactsReader.h"
#include "profiles/DeviceLimits.h"
#include "profiles/OutputFormats.h"
#include "profiles/TaskBuilder.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace {

namespace fs = std::filesystem;
using namespace profiles;

// A tone on every channel, or on channel onlyChannel alone.
fixtures::AudioTrack Sound(const char* codec, int sampleRate, int channels, const char* layout = "",
                           int onlyChannel = -1) {
  fixtures::AudioTrack track;
  track.codec = codec;
  track.sampleRate = sampleRate;
  track.channels = channels;
  track.layout = layout;
  track.onlyChannel = onlyChannel;
  return track;
}

// The hard sources: a phone's 60 fps clip with 5.1 sound whose only voice is
// the centre; a camera's full-range 4:2:2 MJPEG; a portrait 59.94 fps 10-bit
// 4:2:2 H.264 with mono sound at 96 kHz; a PAL 50 fps clip with 5.1 AC-3.
// All carry fresh noise in every frame, so the encoder spends what it may.
fixtures::ClipSpec NoisySource(const char* name, const char* extension, const char* videoCodec,
                               AVPixelFormat pixelFormat, int width, int height, AVRational frameRate,
                               const fixtures::AudioTrack& audio) {
  fixtures::ClipSpec s;
  s.name = name;
  s.extension = extension;
  s.videoCodec = videoCodec;
  s.pixelFormat = pixelFormat;
  s.width = width;
  s.height = height;
  s.frameRate = frameRate;
  s.noisy = true;
  s.audio = audio;
  s.seconds = 1.5;
  return s;
}

fixtures::ClipSpec Phone60() {
  return NoisySource("phone60", "mp4", "libx264", AV_PIX_FMT_YUV420P, 320, 180, {60, 1},
                     Sound("aac", 48000, 6, "5.1", 2));
}
fixtures::ClipSpec Camera422() {
  return NoisySource("camera422", "avi", "mjpeg", AV_PIX_FMT_YUVJ422P, 320, 240, {30, 1},
                     Sound("pcm_s16le", 44100, 2));
}
fixtures::ClipSpec Portrait10Bit() {
  return NoisySource("portrait10", "mkv", "libx264", AV_PIX_FMT_YUV422P10LE, 180, 320, {60000, 1001},
                     Sound("aac", 96000, 1));
}
fixtures::ClipSpec Pal50() {
  return NoisySource("pal50", "mkv", "mpeg4", AV_PIX_FMT_YUV420P, 352, 288, {50, 1},
                     Sound("ac3", 48000, 6, "5.1", 2));
}

// The published limits the output is held to, by player.
struct Limits {
  bool baseline;       // H.264 Baseline only (no B-frames), else Main or Baseline
  int maxLevel;        // H.264 level, 30 = 3.0
  int64_t h264Bits;    // most video bits over any one second
  int64_t mpeg4Bits;
  double maxFps;       // at this entry's frame size
  int maxAudioBitrate;
};
constexpr Limits kIpodClass{true, 30, 1500000, 2500000, 30.0, 160000};
constexpr Limits kAppleTv{false, 31, 5000000, 3000000, 30.0, 320000};
constexpr Limits kAppleTv720{false, 31, 5000000, 3000000, 24.0, 320000};

struct DeviceCase {
  const char* entry;  // its frame size holds the source's shape: one side reduced
  const char* videoCodec;  // the codec item chosen; empty: the entry's default
  fixtures::ClipSpec (*source)();
  Limits limits;
  int width, height;
  double fps;              // the frame rate the output must have
  bool ipodAtom;           // the iPod 'uuid' atom in the sample description
  // Choices beyond a limit, and the log lines they must give (empty: keep).
  const char* videoBitrate = "";
  const char* audioBitrate = "";
  const char* samplingRate = "";
  const char* frameRate = "";
  const char* channels = "";
  int notes = 0;
};

void PrintTo(const DeviceCase& c, std::ostream* os) {
  *os << c.entry << " " << (*c.videoCodec ? c.videoCodec : "default") << " from " << c.source().name;
}

const DeviceCase kCases[] = {
    {"Apple TV (Normal Quality) (*.mp4)", "", Phone60, kAppleTv, 640, 360, 30.0, false},
    {"Apple TV (Good Quality) (*.mp4)", "", Camera422, kAppleTv, 640, 480, 30.0, false},
    {"Apple TV H264 (1280 x 720) (*.mp4)", "", Phone60, kAppleTv720, 1280, 720, 24000.0 / 1001, false},
    {"Apple TV H264 (1280 x 720) (*.mp4)", "", Camera422, kAppleTv720, 960, 720, 24.0, false,
     "7000 Kbps", "", "", "30.0 fps", "", 2},
    {"Apple TV H264 (640 x 480) (*.mp4)", "", Portrait10Bit, kAppleTv, 270, 480, 30000.0 / 1001, false},
    {"Apple TV H264 (320 x 240) (*.mp4)", "", Pal50, kAppleTv, 294, 240, 30000.0 / 1001, false},
    {"iPhone (*.mp4)", "", Portrait10Bit, kIpodClass, 180, 320, 30000.0 / 1001, false},
    {"iPhone (*.mp4)", "H264", Camera422, kIpodClass, 426, 320, 30.0, false},
    {"iPhone Extra (640 x 480) (*.mp4)", "", Pal50, kIpodClass, 586, 480, 25.0, false, "2500 Kbps"},
    {"iPhone Extra (640 x 480) (*.mp4)", "H264", Phone60, kIpodClass, 640, 360, 30.0, false, "", "", "", "", "Mono"},
    {"iPhone Wide Screen (*.mp4)", "", Phone60, kIpodClass, 720, 406, 30.0, false},
    {"iPhone Wide Screen (*.mp4)", "H264", Pal50, kIpodClass, 586, 480, 25.0, false},
    {"iPod (*.mp4)", "", Pal50, kIpodClass, 294, 240, 25.0, false, "", "", "", "", "Mono"},
    {"iPod (*.mp4)", "H264", Portrait10Bit, kIpodClass, 136, 240, 30000.0 / 1001, true,
     "2500 Kbps", "320 Kbps", "96000 Hz", "", "", 3},
    {"iPod Extra (640 x 480) (*.mp4)", "", Camera422, kIpodClass, 640, 480, 30.0, false},
    {"iPod Extra (640 x 480) (*.mp4)", "H264", Phone60, kIpodClass, 640, 360, 30.0, true, "", "", "54000 Hz", "", "", 1},
    {"iPod Touch (*.mp4)", "", Phone60, kIpodClass, 480, 270, 30.0, false},
    {"iPod Touch (*.mp4)", "H264", Pal50, kIpodClass, 392, 320, 25.0, false},
    {"iPod Touch Extra (640 x 480) (*.mp4)", "", Portrait10Bit, kIpodClass, 270, 480, 30000.0 / 1001, false},
    {"iPod Touch Extra (640 x 480) (*.mp4)", "H264", Camera422, kIpodClass, 640, 480, 30.0, false},
    {"iPod Touch Wide Screen (*.mp4)", "", Pal50, kIpodClass, 496, 406, 25.0, false},
    {"iPod Touch Wide Screen (*.mp4)", "H264", Portrait10Bit, kIpodClass, 228, 406, 30000.0 / 1001, false},
};

// The 'uuid' atom iPods look for in an H.264 sample description.
bool HasIpodAtom(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  static const unsigned char kAtom[] = {'u',  'u',  'i',  'd',  0x6b, 0x68, 0x40, 0xf2, 0x5f, 0x24,
                                        0x4f, 0xc5, 0xba, 0x39, 0xa5, 0x1b, 0xcf, 0x03, 0x23, 0xf3};
  return bytes.find(std::string(reinterpret_cast<const char*>(kAtom), sizeof kAtom)) != std::string::npos;
}

// The settings libx264 coded the stream with, as it writes them into the
// stream itself (an SEI user-data string in the first picture: "x264 - core
// ... - options: cabac=0 ref=1 ... bframes=0 ..."), by name. Empty when the
// file has none.
std::map<std::string, std::string> X264Options(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::map<std::string, std::string> options;
  const size_t sei = bytes.find("x264 - core ");
  if (sei == std::string::npos) return options;
  const size_t start = bytes.find(" - options: ", sei);
  if (start == std::string::npos) return options;
  std::istringstream text(bytes.substr(start + 12, bytes.find('\0', start) - start - 12));
  for (std::string option; text >> option;) {
    const size_t equals = option.find('=');
    if (equals != std::string::npos) options[option.substr(0, equals)] = option.substr(equals + 1);
  }
  return options;
}

class DeviceLimits : public ::testing::TestWithParam<DeviceCase> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(converter.LoadLibraries("", true)) << converter.LastErrMsg();
    dir = fs::temp_directory_path() / ("quorvane-devices-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    settings.OutputFolder = dir.string();
    settings.Overwrite = true;
    converter.OnLog = [this](int, component::TLogLevel level, const std::string& line) {
      std::lock_guard lock(logLock);
      if (level == component::llError && line.find("; using ") != std::string::npos) notes.push_back(line);
    };
    ComboOutputFormatChange(controls);
  }
  void TearDown() override {
    converter.ClearTaskList();
    fs::remove_all(dir);
  }
  static void Choose(IComboBox& combo, const std::string& text) {
    if (text.empty()) return;
    ASSERT_GE(combo.IndexOf(text), 0) << text;
    combo.SetItemIndex(combo.IndexOf(text));
  }

  component::TMediaConverter converter;
  TMemoryControls controls;
  TTaskSettings settings;
  component::TOutputOptions options;
  fs::path dir;
  std::mutex logLock;
  std::vector<std::string> notes;  // the lines saying a value was lowered to a limit
};

TEST_P(DeviceLimits, OutputStaysInsideThePlayersLimits) {
  const DeviceCase& c = GetParam();
  controls.OutputFormat.SetItemIndex(controls.OutputFormat.IndexOf(c.entry));
  ASSERT_TRUE(ComboOutputFormatChange(controls));
  Choose(controls.VideoCodec, c.videoCodec);
  Choose(controls.VideoBitrate, c.videoBitrate);
  Choose(controls.AudioBitrate, c.audioBitrate);
  Choose(controls.SamplingRate, c.samplingRate);
  Choose(controls.VideoFramerate, c.frameRate);
  Choose(controls.AudioChannels, c.channels);
  const fixtures::ClipSpec spec = c.source();
  const fs::path input = fixtures::MakeClip(spec);

  const TBuiltTask built = BuildConversionTask(converter, controls, {input.string(), ""}, settings, options);
  ASSERT_EQ(built.Result, TBuildResult::Added) << built.Message;
  EXPECT_EQ(notes.size(), static_cast<size_t>(c.notes)) << (notes.empty() ? "" : notes.front());
  EXPECT_EQ(built.Notes, notes);
  component::TFFmpeg& task = converter.Task(built.TaskIndex);
  task.Start(false);
  ASSERT_FALSE(task.Failed) << task.FailMessage;

  const fixtures::MediaReport report = fixtures::Inspect(built.OutputFile);
  ASSERT_TRUE(report.opened) << report.error;
  EXPECT_TRUE(report.error.empty()) << report.error;
  const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
  const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);

  const bool h264 = video->codecName == "h264";
  EXPECT_EQ(video->codecName, std::string(*c.videoCodec || std::string(c.entry).find("H264") != std::string::npos
                                              ? "h264" : "mpeg4"));
  EXPECT_EQ(video->width, c.width);
  EXPECT_EQ(video->height, c.height);
  EXPECT_EQ(video->pixelFormat, "yuv420p");
  EXPECT_EQ(video->decodeErrors, 0);
  if (c.limits.baseline || !h264) {
    EXPECT_EQ(video->bFrames, 0) << "B-frames";
  }
  if (h264) {
    const bool baseline = video->profile == FF_PROFILE_H264_BASELINE ||
                          video->profile == FF_PROFILE_H264_CONSTRAINED_BASELINE;
    EXPECT_TRUE(baseline || (!c.limits.baseline && video->profile == FF_PROFILE_H264_MAIN)) << video->profile;
    if (c.limits.baseline) {
      EXPECT_EQ(video->referenceFrames, 1);
    }
    EXPECT_GT(video->level, 0);
    EXPECT_LE(video->level, c.limits.maxLevel);
    // What the encoder was told, as it wrote it into the stream: the class's
    // B-frame, reference and prediction settings, and its rate cap (75 % of
    // the player's figure) and buffer (20 %), in kbit/s.
    const auto x264 = X264Options(built.OutputFile);
    ASSERT_FALSE(x264.empty()) << "no x264 options in the stream";
    if (c.limits.baseline) {
      EXPECT_EQ(x264.at("cabac"), "0");
      EXPECT_EQ(x264.at("ref"), "1");
      EXPECT_EQ(x264.at("bframes"), "0");
    } else {
      EXPECT_NE(x264.at("bframes"), "0");  // Main keeps its B-frames...
      EXPECT_EQ(x264.at("b_pyramid"), "0");  // ...none of them a reference
    }
    EXPECT_EQ(x264.at("weightp"), "0");
    EXPECT_EQ(x264.at("vbv_maxrate"), std::to_string(c.limits.h264Bits * 3 / 4 / 1000));
    EXPECT_EQ(x264.at("vbv_bufsize"), std::to_string(c.limits.h264Bits / 5 / 1000));
    // A lowered bit rate's line names the rate the encoder got.
    for (const std::string& note : notes)
      if (note.rfind("Video bitrate ", 0) == 0)
        EXPECT_EQ(note.substr(note.find("; using ") + 8), x264.at("bitrate") + " Kbps") << note;
  } else {
    EXPECT_EQ(video->profile, FF_PROFILE_MPEG4_SIMPLE);
  }
  EXPECT_NEAR(av_q2d(video->frameRate), c.fps, 0.01);
  EXPECT_LE(av_q2d(video->frameRate), c.limits.maxFps + 0.001);
  EXPECT_NEAR(static_cast<double>(video->frames), c.fps * spec.seconds, 2.0);
  EXPECT_LE(video->maxBitsPerSecond, h264 ? c.limits.h264Bits : c.limits.mpeg4Bits);
  EXPECT_EQ(HasIpodAtom(built.OutputFile), c.ipodAtom);
  // The rules that check a file, read from the same profile, pass it.
  engine::TMediaFacts facts;
  std::string error;
  ASSERT_TRUE(engine::ReadMediaFacts(built.OutputFile, facts, error)) << error;
  EXPECT_EQ(engine::FirstBrokenRule(facts, *SelectedDeviceProfile(controls)).value_or("fits"), "fits");

  EXPECT_EQ(audio->codecName, "aac");
  EXPECT_EQ(audio->decodeErrors, 0);
  EXPECT_EQ(audio->channels, std::string(c.channels) == "Mono" ? 1 : 2);
  EXPECT_LE(audio->sampleRate, 48000);
  EXPECT_LE(audio->maxBitsPerSecond, c.limits.maxAudioBitrate * 1.1);
  EXPECT_NEAR(static_cast<double>(audio->decodedSamples) / audio->sampleRate, spec.seconds, 0.15);
  // A downmix folds the centre voice into every output channel.
  ASSERT_EQ(audio->channelPeaks.size(), static_cast<size_t>(audio->channels));
  for (double peak : audio->channelPeaks) EXPECT_GT(peak, 0.05);
}

INSTANTIATE_TEST_SUITE_P(AppleEntries, DeviceLimits, ::testing::ValuesIn(kCases));

// Sound whose file names six channels but no layout (Sun audio) is still
// folded into two, not refused and not cut to its first two channels.
TEST_F(DeviceLimits, SixChannelsWithoutALayoutAreDownmixed) {
  fixtures::ClipSpec spec;
  spec.name = "au51";
  spec.extension = "au";
  spec.noVideo = true;
  spec.seconds = 1.0;
  spec.audio = Sound("pcm_s16be", 48000, 6, "5.1", 2);
  controls.OutputFormat.SetItemIndex(controls.OutputFormat.IndexOf("iPod (*.mp4)"));
  ASSERT_TRUE(ComboOutputFormatChange(controls));
  const TBuiltTask built =
      BuildConversionTask(converter, controls, {fixtures::MakeClip(spec).string(), ""}, settings, options);
  ASSERT_EQ(built.Result, TBuildResult::Added) << built.Message;
  component::TFFmpeg& task = converter.Task(built.TaskIndex);
  task.Start(false);
  ASSERT_FALSE(task.Failed) << task.FailMessage;
  const fixtures::MediaReport report = fixtures::Inspect(built.OutputFile);
  const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(audio, nullptr) << report.error;
  EXPECT_EQ(audio->channels, 2);
  EXPECT_NEAR(static_cast<double>(audio->decodedSamples) / audio->sampleRate, 1.0, 0.1);
  ASSERT_EQ(audio->channelPeaks.size(), 2u);
  for (double peak : audio->channelPeaks) EXPECT_GT(peak, 0.05);
}

// The video bit rate chosen in the list reaches the encoder as that number,
// or as the cap when it is above the player's limit; the line that says so
// names the number the encoder got, and libx264 coded the stream with it.
TEST_F(DeviceLimits, ChosenVideoBitrateReachesTheEncoderAsThatNumber) {
  struct Case {
    const char* chosen;
    int64_t encoded;   // bit/s
    const char* note;  // empty: none
  };
  const Case cases[] = {
      {"800 Kbps", 800000, ""},
      {"2500 Kbps", 1125000, "Video bitrate 2500 Kbps is above the iPod limit of 1500 Kbps; using 1125 Kbps"},
  };
  const fs::path input = fixtures::H264AacMp4();
  const fixtures::MediaReport source = fixtures::Inspect(input);
  ASSERT_NE(source.First(AVMEDIA_TYPE_VIDEO), nullptr);
  const int64_t sourceFrames = source.First(AVMEDIA_TYPE_VIDEO)->frames;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chosen);
    notes.clear();
    controls.OutputFormat.SetItemIndex(controls.OutputFormat.IndexOf("iPod (*.mp4)"));
    ASSERT_TRUE(ComboOutputFormatChange(controls));
    Choose(controls.VideoCodec, "H264");
    Choose(controls.VideoBitrate, c.chosen);
    const TBuiltTask built = BuildConversionTask(converter, controls, {input.string(), ""}, settings, options);
    ASSERT_EQ(built.Result, TBuildResult::Added) << built.Message;
    EXPECT_EQ(built.Notes, *c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
    component::TFFmpeg& task = converter.Task(built.TaskIndex);
    EXPECT_EQ(task.Options.Encoder.VideoBitRate, c.encoded);
    const engine::TOutputFile& file = task.Options.OutputFiles[0];
    const AVCodecContext* video = nullptr;
    for (const auto& codec : file.StreamCodecs)
      if (codec && codec->codec_type == AVMEDIA_TYPE_VIDEO) video = codec.get();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->bit_rate, c.encoded);

    task.Start(false);
    ASSERT_FALSE(task.Failed) << task.FailMessage;
    const fixtures::MediaReport report = fixtures::Inspect(built.OutputFile);
    const fixtures::StreamReport* coded = report.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(coded, nullptr) << report.error;
    EXPECT_EQ(coded->decodeErrors, 0);
    EXPECT_EQ(coded->frames, sourceFrames);
    EXPECT_EQ(X264Options(built.OutputFile).at("bitrate"), std::to_string(c.encoded / 1000));
    converter.ClearTaskList();
  }
}

// The frame rate an Apple output gets from the Video Framerate item and the
// source's rate, and whether a log line says it was lowered.
TEST(DeviceFrameRate, AutoDropsToADivisorOrTheCapAndAChosenRateIsCapped) {
  struct Case {
    const char* entry;
    const char* item;
    TFrameRate source;
    const char* rate;  // the output record's frame rate; empty: the source's stays
    size_t notes;
  };
  const Case cases[] = {
      {"iPod (*.mp4)", "Auto", {60, 1}, "30/1", 0},
      {"iPod (*.mp4)", "Auto", {50, 1}, "25/1", 0},
      {"iPod (*.mp4)", "Auto", {60000, 1001}, "30000/1001", 0},
      {"iPod (*.mp4)", "Auto", {120, 1}, "30/1", 0},
      {"iPod (*.mp4)", "Auto", {40, 1}, "30/1", 0},   // 20 is too far under the cap
      {"iPod (*.mp4)", "Auto", {25, 1}, "", 0},
      {"iPod (*.mp4)", "Auto", {0, 1}, "30/1", 0},     // unknown: the cap
      {"iPod (*.mp4)", "15.0 fps", {60, 1}, "15/1", 0},
      {"Apple TV H264 (1280 x 720) (*.mp4)", "Auto", {30000, 1001}, "24000/1001", 0},
      {"Apple TV H264 (1280 x 720) (*.mp4)", "Auto", {48, 1}, "24/1", 0},
      {"Apple TV H264 (1280 x 720) (*.mp4)", "29.97 fps", {25, 1}, "24000/1001", 1},
      {"Apple TV H264 (1280 x 720) (*.mp4)", "30.0 fps", {25, 1}, "24/1", 1},
      {"Apple TV H264 (640 x 480) (*.mp4)", "30.0 fps", {60, 1}, "30/1", 0},
  };
  for (const Case& c : cases) {
    TMemoryControls controls;
    ComboOutputFormatChange(controls);
    controls.OutputFormat.SetItemIndex(controls.OutputFormat.IndexOf(c.entry));
    ASSERT_TRUE(ComboOutputFormatChange(controls));
    controls.VideoFramerate.SetItemIndex(controls.VideoFramerate.IndexOf(c.item));
    component::TOutputOptions options;
    ReadOutputProfile(controls, options);
    ReadFrameRate(controls, options);
    component::TSourceFacts source;
    source.FrameRateNum = c.source.Num;
    source.FrameRateDen = c.source.Den;
    const auto notes = ApplyDeviceLimits(*SelectedDeviceProfile(controls), controls, source, options);
    EXPECT_EQ(options.FrameRate, c.rate) << c.entry << " " << c.item << " " << c.source.Num;
    EXPECT_EQ(notes.size(), c.notes) << c.entry << " " << c.item;
  }
}

// The Video Framerate items, and "Auto" that names no rate.
TEST(FrameRateSetting, ItemsNameTheirRates) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"29.97 fps", "30000/1001"}, {"23.975 fps", "24000/1001"}, {"23.976 fps [NTSC]", "24000/1001"},
      {"14.985 fps", "15000/1001"}, {"59.94 fps", "60000/1001"},  {"15.0 fps", "15/1"},
      {"25 fps [PAL]", "25/1"},     {"11 fps", "11/1"}};
  for (const auto& [text, rate] : cases) EXPECT_EQ(FrameRateText(FrameRateOfText(text)), rate) << text;
  for (const char* text : {"Auto", " Auto", "", "fps"}) EXPECT_FALSE(FrameRateOfText(text).Known()) << text;
}

}  // namespace
