// --copy-fitting for today's players, which show a picture as its track says:
// a phone's portrait clip (its pictures stored landscape, turned by the
// track's display matrix), its HDR10 HEVC and an anamorphic PAL picture are
// copied, and the copy keeps the turn, the pixel aspect, the sound's
// language, the colour description and HDR10's side data; it plays to its
// end as long as the source.
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/display.h>
}

#include "CliRunner.h"
#include "FfmpegPtr.h"
#include "Fixtures.h"

namespace clitest {
namespace {

namespace fs = std::filesystem;

// What a file's first video stream records of how it is shown.
struct TrackShape {
  bool opened = false;
  double rotation = 0;  // the library's reading of the display matrix, degrees counterclockwise; 0 without one
  AVRational sampleAspect{0, 1};
  AVColorPrimaries primaries = AVCOL_PRI_UNSPECIFIED;
  AVColorTransferCharacteristic transfer = AVCOL_TRC_UNSPECIFIED;
  AVColorSpace matrix = AVCOL_SPC_UNSPECIFIED;
  bool hdr10 = false;  // HDR10's mastering display and content light levels
};

TrackShape ShapeOf(const fs::path& file) {
  TrackShape shape;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) return shape;
  fixtures::detail::InputFormatPtr context(raw);
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    if (stream->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    shape.opened = true;
    size_t size = 0;
    if (const uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
        data && size == 9 * sizeof(int32_t))
      shape.rotation = av_display_rotation_get(reinterpret_cast<const int32_t*>(data));
    shape.sampleAspect = stream->sample_aspect_ratio;
    shape.primaries = stream->codecpar->color_primaries;
    shape.transfer = stream->codecpar->color_trc;
    shape.matrix = stream->codecpar->color_space;
    shape.hdr10 = av_stream_get_side_data(stream, AV_PKT_DATA_MASTERING_DISPLAY_METADATA, nullptr) &&
                  av_stream_get_side_data(stream, AV_PKT_DATA_CONTENT_LIGHT_LEVEL, nullptr);
    break;
  }
  return shape;
}

struct ShapeCase {
  fixtures::ClipSpec spec;
  const char* format;  // the CLI's name of the row
};

std::vector<ShapeCase> Cases() {
  auto phone = [](const char* name, int width, int height, int fps, int rotation, double seconds) {
    fixtures::ClipSpec s;
    s.name = name;
    s.extension = "mp4";
    s.videoCodec = "libx264";
    s.width = width;
    s.height = height;
    s.frameRate = {fps, 1};
    s.displayRotation = rotation;
    s.seconds = seconds;
    s.audio.sampleRate = 48000;
    s.audio.language = "eng";
    s.videoOptions = {{"color_primaries", "bt709"}, {"color_trc", "bt709"}, {"colorspace", "bt709"}};
    return s;
  };
  std::vector<ShapeCase> cases;
  cases.push_back({phone("copy-phone-90", 1920, 1080, 30, 90, 1.3), "iphone-1080p"});
  cases.push_back({phone("copy-phone-270", 1280, 720, 60, 270, 1.1), "appletv-4k"});
  fixtures::ClipSpec pal = phone("copy-pal-64x45", 720, 576, 25, 0, 1.56);
  pal.sampleAspect = {64, 45};
  pal.audio.language = "deu";
  pal.videoOptions = {{"color_primaries", "bt470bg"}, {"color_trc", "gamma28"}, {"colorspace", "bt470bg"}};
  cases.push_back({pal, "appletv-hd"});
  // A phone's HDR10 HEVC, turned as it was held.
  fixtures::ClipSpec hdr = phone("copy-phone-hdr10", 1280, 720, 30, 90, 0.7);
  hdr.videoCodec = "libx265";
  hdr.pixelFormat = AV_PIX_FMT_YUV420P10LE;
  hdr.extension = "mov";
  hdr.videoTag = "hvc1";
  hdr.videoOptions = {{"color_primaries", "bt2020"}, {"color_trc", "smpte2084"}, {"colorspace", "bt2020nc"}};
  hdr.hdr10 = true;
  cases.push_back({hdr, "appletv-4k"});
  return cases;
}

class CopyShape : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvane-copyshape-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(CopyShape, CopyKeepsTurnPixelAspectLanguageAndColours) {
  for (const ShapeCase& c : Cases()) {
    SCOPED_TRACE(c.spec.name);
    const fs::path input = fixtures::MakeClip(c.spec);
    const TrackShape source = ShapeOf(input);
    ASSERT_TRUE(source.opened);
    CliResult run = RunCli({"--copy-fitting", "-q", "-f", c.format, "-o", (dir / "out").string(), input.string()}, dir);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto lines = run.Lines();
    ASSERT_EQ(lines.size(), 1u) << run.out;
    EXPECT_EQ(lines[0][0], "Done (copied)");
    const fs::path output = lines[0][2];

    // It plays to its end: every picture and sample of the source, in time.
    const fixtures::MediaReport in = fixtures::Inspect(input), out = fixtures::Inspect(output);
    ASSERT_TRUE(out.error.empty()) << out.error;
    for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
      const fixtures::StreamReport* had = in.First(type);
      const fixtures::StreamReport* got = out.First(type);
      ASSERT_NE(got, nullptr) << type;
      EXPECT_EQ(got->decodeErrors, 0) << type;
      EXPECT_EQ(got->frames, had->frames) << type;
      EXPECT_NEAR(got->firstPts, had->firstPts, 1e-3) << type;
      EXPECT_NEAR(got->lastPts, had->lastPts, 1e-3) << type;
    }
    EXPECT_NEAR(static_cast<double>(out.durationUs) / 1e6, c.spec.seconds, 0.1);
    EXPECT_EQ(out.First(AVMEDIA_TYPE_VIDEO)->width, c.spec.width);
    EXPECT_EQ(out.First(AVMEDIA_TYPE_AUDIO)->decodedSamples, in.First(AVMEDIA_TYPE_AUDIO)->decodedSamples);
    EXPECT_EQ(out.First(AVMEDIA_TYPE_AUDIO)->language, c.spec.audio.language);

    // Shown as the source is: turned upright, as wide, in its colours.
    const TrackShape copied = ShapeOf(output);
    EXPECT_NEAR(std::fmod(copied.rotation + 360 + c.spec.displayRotation, 360), 0, 1e-6) << copied.rotation;
    if (c.spec.sampleAspect.num > 0) {
      EXPECT_EQ(copied.sampleAspect.num, c.spec.sampleAspect.num);
      EXPECT_EQ(copied.sampleAspect.den, c.spec.sampleAspect.den);
    } else {
      EXPECT_TRUE(copied.sampleAspect.num == 0 || copied.sampleAspect.num == copied.sampleAspect.den);
    }
    EXPECT_EQ(copied.primaries, source.primaries);
    EXPECT_EQ(copied.transfer, source.transfer);
    EXPECT_EQ(copied.matrix, source.matrix);
    EXPECT_NE(copied.primaries, AVCOL_PRI_UNSPECIFIED);
    EXPECT_EQ(copied.hdr10, c.spec.hdr10);

    // The player takes it as it is now.
    EXPECT_EQ(RunCli({"--check", "-f", c.format, output.string()}, dir).out, "Fits\t" + output.string() + "\n");
  }
}

}  // namespace
}  // namespace clitest
