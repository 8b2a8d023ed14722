// The picture keeps the shape it is shown in: sources with non-square pixels
// and phone clips recorded on their side, converted into Apple entries (with
// and without "Video Zoom: LetterBox") and a further row, decoded and
// measured from their pixels: the disc drawn in the source stays round as
// shown, the block marking the top left stays at the top left, and the
// picture shows at the source's display aspect.
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "BuilderSetup.h"
#include "Fixtures.h"
#include "profiles/OutputFormats.h"
#include "profiles/TaskBuilder.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/display.h>
}

namespace {

namespace fs = std::filesystem;
using namespace profiles;

struct Source {
  const char* name;
  int width, height;
  AVRational sampleAspect;
  int rotation;  // clockwise
  bool mirror;
  double shownAspect;  // width over height as a player shows it
  const char* codec = "libx264";
  AVPixelFormat pixelFormat = AV_PIX_FMT_YUV420P;
  AVRational frameRate{25, 1};
};

const Source kPal169{"pal169", 720, 576, {64, 45}, 0, false, 16.0 / 9, "mpeg4"};
const Source kDv{"dv1615", 720, 480, {16, 15}, 0, false, 1.6, "mpeg4"};
const Source kNtsc169{"ntsc3227", 720, 480, {32, 27}, 0, false, 16.0 / 9, "mpeg4"};
const Source kSquare{"square43", 320, 240, {1, 1}, 0, false, 4.0 / 3};
const Source kPhone90{"phone90", 320, 180, {1, 1}, 90, false, 9.0 / 16};
const Source kPhone180{"phone180", 320, 180, {1, 1}, 180, false, 16.0 / 9};
const Source kPhone270{"phone270", 320, 180, {1, 1}, 270, false, 9.0 / 16};
const Source kPhone90Mirror{"phone90m", 320, 180, {1, 1}, 90, true, 9.0 / 16};
// 4:2:2 at 60 fps with an odd height, turned: its chroma is halved across
// what becomes the height.
const Source kCamera422{"cam422", 322, 181, {1, 1}, 90, false, 181.0 / 322, "libx264", AV_PIX_FMT_YUV422P, {60, 1}};

fixtures::ClipSpec SpecOf(const Source& source) {
  fixtures::ClipSpec s;
  s.name = source.name;
  s.extension = "mp4";
  s.videoCodec = source.codec;
  s.pixelFormat = source.pixelFormat;
  s.width = source.width;
  s.height = source.height;
  s.frameRate = source.frameRate;
  s.sampleAspect = source.sampleAspect;
  s.displayRotation = source.rotation;
  s.displayMirror = source.mirror;
  s.shapeChart = true;
  s.noAudio = true;
  s.seconds = 0.4;
  return s;
}

enum class Rule { SquarePixels, LetterBox, PixelAspect };

struct ShapeCase {
  const Source* source;
  const char* entry;
  int entryWidth, entryHeight;  // the entry's frame size (the source's for "Original Video Size")
  Rule rule;
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.source->name << " into " << c.entry << (c.rule == Rule::LetterBox ? " with LetterBox" : "");
}

const ShapeCase kCases[] = {
    {&kPal169, "iPod (*.mp4)", 320, 240, Rule::SquarePixels},
    {&kPal169, "iPod (*.mp4)", 320, 240, Rule::LetterBox},
    {&kPal169, "iPhone (*.mp4)", 480, 320, Rule::SquarePixels},
    {&kDv, "iPod (*.mp4)", 320, 240, Rule::SquarePixels},
    {&kDv, "Apple TV H264 (640 x 480) (*.mp4)", 640, 480, Rule::LetterBox},
    {&kNtsc169, "iPod Touch (*.mp4)", 480, 320, Rule::SquarePixels},
    {&kSquare, "iPhone (*.mp4)", 480, 320, Rule::LetterBox},
    {&kPhone90, "iPod (*.mp4)", 320, 240, Rule::SquarePixels},
    {&kPhone90, "iPod (*.mp4)", 320, 240, Rule::LetterBox},
    {&kPhone90, "Apple TV H264 (640 x 480) (*.mp4)", 640, 480, Rule::SquarePixels},
    {&kPhone180, "iPhone (*.mp4)", 480, 320, Rule::SquarePixels},
    {&kPhone270, "iPod (*.mp4)", 320, 240, Rule::LetterBox},
    {&kPhone90Mirror, "iPod (*.mp4)", 320, 240, Rule::SquarePixels},
    {&kCamera422, "iPhone (*.mp4)", 480, 320, Rule::SquarePixels},
    // A further row ("Original Video Size"): the frame size stays and the
    // pixel aspect carries the shape.
    {&kPal169, "MP4 - MPEG4 Video (*.mp4)", 720, 576, Rule::PixelAspect},
};

// What a picture shows, classified by colour: the red block, the white disc,
// and the black bands around the picture.
struct Box {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;  // inclusive
  double sumX = 0, sumY = 0;
  int count = 0;
  void Add(int x, int y) {
    left = std::min(left, x);
    right = std::max(right, x);
    top = std::min(top, y);
    bottom = std::max(bottom, y);
    sumX += x;
    sumY += y;
    ++count;
  }
  int Width() const { return right - left + 1; }
  int Height() const { return bottom - top + 1; }
  double CentreX() const { return sumX / count; }
  double CentreY() const { return sumY / count; }
};

struct Chart {
  Box picture, disc, mark;
};

Chart Measure(const fixtures::DecodedPicture& p) {
  Chart chart;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* bgr = p.At(x, y);
      const int b = bgr[0], g = bgr[1], r = bgr[2];
      if (r > 40 || g > 40 || b > 40) chart.picture.Add(x, y);
      if (r > 190 && g > 190 && b > 190) chart.disc.Add(x, y);
      if (r > 150 && g < 110 && b < 110) chart.mark.Add(x, y);
    }
  return chart;
}

// The rotation side data or tag the output carries; empty when upright.
std::string CarriedRotation(const fs::path& file) {
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) return "does not open";
  std::string found;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    const AVStream* stream = context->streams[i];
    if (const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr)) {
      const double degrees = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
      const auto* m = reinterpret_cast<const int32_t*>(matrix);
      if (std::lround(degrees) != 0 || m[0] < 0 || m[4] < 0) found += "matrix " + std::to_string(degrees);
    }
    if (const AVDictionaryEntry* tag = av_dict_get(stream->metadata, "rotate", nullptr, 0))
      found += std::string("tag ") + tag->value;
  }
  avformat_close_input(&context);
  return found;
}

class PictureShape : public ::testing::TestWithParam<ShapeCase>, public BuilderSetup {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenBuilder("shape"));
    settings.Overwrite = true;
  }
  void TearDown() override { CloseBuilder(); }
};

TEST_P(PictureShape, KeepsTheShapeAsShownAndComesOutUpright) {
  const ShapeCase& c = GetParam();
  int index = controls.OutputFormat.IndexOf(c.entry);
  if (index < 0) {
    controls.OutputFormat.Add(c.entry);  // a further row, as quorvane-cli --all offers it
    index = controls.OutputFormat.IndexOf(c.entry);
  }
  controls.OutputFormat.SetItemIndex(index);
  ASSERT_TRUE(ComboOutputFormatChange(controls));
  ASSERT_EQ(controls.AspectRatio.ItemIndex(), 0);  // "Original"
  settings.LetterBox = c.rule == Rule::LetterBox;
  const fs::path input = fixtures::MakeClip(SpecOf(*c.source));

  TBuiltTask built;
  ASSERT_NO_FATAL_FAILURE(ConvertWithBuilder(input, built));

  const fixtures::MediaReport report = fixtures::Inspect(built.OutputFile);
  ASSERT_TRUE(report.opened) << report.error;
  const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->decodeErrors, 0);
  EXPECT_EQ(video->frames, std::lround(0.4 * av_q2d(video->frameRate)));
  EXPECT_EQ(CarriedRotation(built.OutputFile), "");
  const double sar = video->sampleAspect.num > 0 ? av_q2d(video->sampleAspect) : 1.0;

  // The frame: even, within the entry's size; square pixels on the Apple
  // players, one side of the entry's size kept, the whole of it with bands.
  EXPECT_EQ(video->width % 2, 0);
  EXPECT_EQ(video->height % 2, 0);
  EXPECT_LE(video->width, c.entryWidth);
  EXPECT_LE(video->height, c.entryHeight);
  switch (c.rule) {
    case Rule::SquarePixels:
      EXPECT_DOUBLE_EQ(sar, 1.0);
      EXPECT_TRUE(video->width == c.entryWidth || video->height == c.entryHeight)
          << video->width << "x" << video->height;
      break;
    case Rule::LetterBox:
      EXPECT_DOUBLE_EQ(sar, 1.0);
      EXPECT_EQ(video->width, c.entryWidth);
      EXPECT_EQ(video->height, c.entryHeight);
      break;
    case Rule::PixelAspect:
      EXPECT_EQ(video->width, c.entryWidth);
      EXPECT_EQ(video->height, c.entryHeight);
      break;
  }

  const std::vector<fixtures::DecodedPicture> pictures = fixtures::DecodePictures(built.OutputFile, AV_PIX_FMT_BGR24);
  ASSERT_FALSE(pictures.empty());
  const Chart chart = Measure(pictures.back());
  ASSERT_GT(chart.disc.count, 100);
  ASSERT_GT(chart.mark.count, 20);
  // The picture (bands aside) shows at the source's aspect ...
  const Box& picture = chart.picture;
  EXPECT_NEAR(picture.Width() * sar / picture.Height(), c.source->shownAspect, 0.03 * c.source->shownAspect)
      << picture.Width() << "x" << picture.Height() << " at " << sar;
  if (c.rule == Rule::LetterBox) {
    EXPECT_TRUE(picture.Width() < video->width - 8 || picture.Height() < video->height - 8) << "no bands";
  }
  // ... its disc is round as shown ...
  EXPECT_NEAR(chart.disc.Width() * sar / chart.disc.Height(), 1.0, 0.06)
      << chart.disc.Width() << "x" << chart.disc.Height() << " at " << sar;
  // ... and the block is at its top left, above the disc.
  EXPECT_LT(chart.mark.CentreY(), picture.top + 0.2 * picture.Height());
  EXPECT_LT(chart.mark.CentreX(), picture.left + 0.3 * picture.Width());
  EXPECT_LT(chart.mark.bottom, chart.disc.top);
}

INSTANTIATE_TEST_SUITE_P(Sources, PictureShape, ::testing::ValuesIn(kCases));

}  // namespace
