// Today's Apple rows on hard sources: each output, decoded to its end, is
// inside its row's limits (codec, profile, level, the 'hvc1' tag, picture
// layout, size, rate, the index at the front, the colours of an HDR source)
// and passes the read-back that says "verified".
#include <unistd.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuilderSetup.h"
#include "Fixtures.h"
#include "engine/verify/DeviceRules.h"
#include "engine/verify/FactsReader.h"
#include "engine/verify/Mp4Index.h"
#include "profiles/OutputFormats.h"
#include "profiles/TaskBuilder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {

namespace fs = std::filesystem;
using namespace profiles;

constexpr const char* kIphone = "iPhone & iPad (1080p H.264) (*.mp4)";
constexpr const char* kAppleTvHd = "Apple TV HD (1080p H.264, surround) (*.mp4)";
constexpr const char* kAppleTv4k = "Apple TV 4K & iPhone (HEVC) (*.mp4)";

fixtures::ClipSpec Source(const char* name, const char* codec, AVPixelFormat format, int width, int height,
                          AVRational rate, double seconds) {
  fixtures::ClipSpec s;
  s.name = name;
  s.extension = "mkv";
  s.videoCodec = codec;
  s.pixelFormat = format;
  s.width = width;
  s.height = height;
  s.frameRate = rate;
  s.seconds = seconds;
  s.gop = 30;
  s.audio.sampleRate = 48000;
  return s;
}

// A camera's 1080p60 4:2:2 10-bit H.264.
fixtures::ClipSpec Camera1080p60() {
  return Source("camera1080p60", "libx264", AV_PIX_FMT_YUV422P10LE, 1920, 1080, {60, 1}, 0.5);
}
// A 4K 30 fps H.264, short.
fixtures::ClipSpec Uhd30() { return Source("uhd30", "libx264", AV_PIX_FMT_YUV420P, 3840, 2160, {30, 1}, 0.4); }
// An HDR10 HEVC: Main 10, BT.2020 primaries and matrix, PQ transfer, mastering
// display and light levels, tagged as a phone records it.
fixtures::ClipSpec Hdr10Hevc() {
  fixtures::ClipSpec s = Source("hdr10", "libx265", AV_PIX_FMT_YUV420P10LE, 1280, 720, {24000, 1001}, 0.6);
  s.extension = "mov";
  s.videoTag = "hvc1";
  s.videoOptions = {{"color_primaries", "bt2020"}, {"color_trc", "smpte2084"}, {"colorspace", "bt2020nc"}};
  s.hdr10 = true;
  return s;
}
// Broadcast 1080i: interlaced fields, top first, at 29.97 frames a second.
fixtures::ClipSpec Interlaced1080i() {
  fixtures::ClipSpec s = Source("interlaced1080i", "libx264", AV_PIX_FMT_YUV420P, 1920, 1080, {30000, 1001}, 0.5);
  s.extension = "ts";
  s.videoOptions = {{"flags", "+ildct+ilme"}};
  return s;
}
// A small web clip with 4:3 pixels (shown 16:9), which is never enlarged.
fixtures::ClipSpec SmallAnamorphic() {
  fixtures::ClipSpec s = Source("small-anamorphic", "mpeg4", AV_PIX_FMT_YUV420P, 480, 360, {25, 1}, 1.0);
  s.sampleAspect = {4, 3};
  return s;
}

struct RowCase {
  const char* entry;
  fixtures::ClipSpec (*source)();
  const char* codec;        // "h264" or "hevc"
  int profile;              // FF_PROFILE_*
  int maxLevel;             // H.264 level_idc, HEVC general_level_idc
  const char* pixelFormat;
  int width, height;
  double fps;
  bool hdr;                 // the source's HDR colours carried (else: the flat-colours warning, if HDR)
};

void PrintTo(const RowCase& c, std::ostream* os) { *os << c.entry << " from " << c.source().name; }

const RowCase kCases[] = {
    {kIphone, Camera1080p60, "h264", FF_PROFILE_H264_HIGH, 42, "yuv420p", 1920, 1080, 60.0, false},
    {kAppleTv4k, Camera1080p60, "hevc", FF_PROFILE_HEVC_MAIN_10, 153, "yuv420p10le", 1920, 1080, 60.0, false},
    {kIphone, Uhd30, "h264", FF_PROFILE_H264_HIGH, 40, "yuv420p", 1920, 1080, 30.0, false},
    {kAppleTv4k, Uhd30, "hevc", FF_PROFILE_HEVC_MAIN, 153, "yuv420p", 3840, 2160, 30.0, false},
    {kAppleTv4k, Hdr10Hevc, "hevc", FF_PROFILE_HEVC_MAIN_10, 153, "yuv420p10le", 1280, 720, 24000.0 / 1001, true},
    {kIphone, Hdr10Hevc, "h264", FF_PROFILE_H264_HIGH, 40, "yuv420p", 1280, 720, 24000.0 / 1001, false},
    {kAppleTvHd, Interlaced1080i, "h264", FF_PROFILE_H264_HIGH, 40, "yuv420p", 1920, 1080, 30000.0 / 1001, false},
    {kAppleTv4k, SmallAnamorphic, "hevc", FF_PROFILE_HEVC_MAIN, 153, "yuv420p", 640, 360, 25.0, false},
    {kIphone, SmallAnamorphic, "h264", FF_PROFILE_H264_HIGH, 40, "yuv420p", 640, 360, 25.0, false},
};

// The colour description and HDR10 boxes of the first video stream, as the
// container gives them to a player.
struct Colours {
  AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
  AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
  bool masteringDisplay = false;
  bool lightLevels = false;
  unsigned tag = 0;
};

Colours ReadColours(const fs::path& file) {
  Colours colours;
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) return colours;
  if (avformat_find_stream_info(context, nullptr) >= 0) {
    const int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0) {
      const AVStream* stream = context->streams[index];
      colours.primaries = stream->codecpar->color_primaries;
      colours.transfer = stream->codecpar->color_trc;
      colours.matrix = stream->codecpar->color_space;
      colours.tag = stream->codecpar->codec_tag;
      colours.masteringDisplay = av_stream_get_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, nullptr);
      colours.lightLevels = av_stream_get_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, nullptr);
    }
  }
  avformat_close_input(&context);
  return colours;
}

class ModernRows : public ::testing::TestWithParam<RowCase>, public BuilderSetup {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenBuilder("modern"));
    if (!fixtures::HasEncoder("libx265")) GTEST_SKIP() << "no libx265 in this libavcodec";
    settings.Overwrite = true;
    converter.OnLog = [this](int, component::TLogLevel level, const std::string& line) {
      std::lock_guard lock(logLock);
      if (level == component::llError) log.push_back(line);
    };
  }
  void TearDown() override { CloseBuilder(); }

  std::mutex logLock;
  std::vector<std::string> log;
};

TEST_P(ModernRows, OutputIsInsideTheRowsLimitsAndVerified) {
  const RowCase& c = GetParam();
  controls.OutputFormat.SetItemIndex(controls.OutputFormat.IndexOf(c.entry));
  ASSERT_TRUE(ComboOutputFormatChange(controls));
  const fixtures::ClipSpec spec = c.source();
  const fs::path input = fixtures::MakeClip(spec);

  const TBuiltTask built = BuildConversionTask(converter, controls, {input.string(), ""}, settings, options);
  ASSERT_EQ(built.Result, TBuildResult::Added) << built.Message;
  EXPECT_TRUE(built.Notes.empty()) << built.Notes.front();
  component::TFFmpeg& task = converter.Task(built.TaskIndex);
  ASSERT_NE(task.Verify.Device, nullptr);
  task.Start(false);
  // The component's read-back ran: every frame decoded, the lengths and the
  // player's rules held.
  ASSERT_FALSE(task.Failed) << task.FailMessage;

  const fixtures::MediaReport report = fixtures::Inspect(built.OutputFile);
  ASSERT_TRUE(report.opened) << report.error;
  EXPECT_TRUE(report.error.empty()) << report.error;
  const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
  const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(video, nullptr);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(video->codecName, c.codec);
  EXPECT_EQ(video->profile, c.profile);
  EXPECT_GT(video->level, 0);
  EXPECT_LE(video->level, c.maxLevel);
  EXPECT_EQ(video->pixelFormat, c.pixelFormat);
  EXPECT_EQ(video->width, c.width);
  EXPECT_EQ(video->height, c.height);
  EXPECT_TRUE(video->sampleAspect.num == 0 || video->sampleAspect.num == video->sampleAspect.den);
  EXPECT_NEAR(av_q2d(video->frameRate), c.fps, 0.01);
  EXPECT_NEAR(static_cast<double>(video->frames), c.fps * spec.seconds, 1.5);
  EXPECT_EQ(video->decodeErrors, 0);
  EXPECT_EQ(audio->codecName, "aac");
  EXPECT_EQ(audio->channels, 2);
  EXPECT_EQ(audio->sampleRate, 48000);
  EXPECT_EQ(audio->decodeErrors, 0);
  EXPECT_NEAR(static_cast<double>(audio->decodedSamples) / audio->sampleRate, spec.seconds, 0.05);

  const engine::TMp4Index index = engine::ReadMp4Index(built.OutputFile);
  EXPECT_TRUE(index.Found && index.AtFront) << "index at the end";
  engine::TMediaFacts facts;
  std::string error;
  ASSERT_TRUE(engine::ReadMediaFacts(built.OutputFile, facts, error)) << error;
  EXPECT_EQ(engine::FirstBrokenRule(facts, *task.Verify.Device).value_or("fits"), "fits");
  const Colours colours = ReadColours(built.OutputFile);
  if (std::string(c.codec) == "hevc") {
    EXPECT_EQ(colours.tag, MKTAG('h', 'v', 'c', '1'));
    EXPECT_TRUE(facts.Video.ParameterSets);
    EXPECT_FALSE(facts.Video.InBandParameterSets);
  }
  const bool hdrSource = spec.hdr10;
  if (hdrSource) {
    // The colour description stays the source's in either row; an 8-bit row
    // says its colours will look flat.
    EXPECT_EQ(colours.primaries, AVCOL_PRI_BT2020);
    EXPECT_EQ(colours.transfer, AVCOL_TRC_SMPTE2084);
    EXPECT_EQ(colours.matrix, AVCOL_SPC_BT2020_NCL);
    EXPECT_EQ(colours.masteringDisplay, c.hdr);
    EXPECT_EQ(colours.lightLevels, c.hdr);
    const bool warned = !task.Warnings.empty() && task.Warnings.front().find("colours will look flat") != std::string::npos;
    EXPECT_EQ(warned, !c.hdr);
  } else {
    EXPECT_TRUE(task.Warnings.empty()) << task.Warnings.front();
  }
}

INSTANTIATE_TEST_SUITE_P(TodaysAppleRows, ModernRows, ::testing::ValuesIn(kCases));

}  // namespace
