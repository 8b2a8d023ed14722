// Turning pictures upright: the display matrices phones and cameras write,
// and the turned copy of every kind of plane layout (4:2:0 with odd sides,
// 10-bit 4:2:2, NV12's paired chroma, packed RGB, and packed 4:2:2, which is
// converted first), each sample checked against where the turn puts it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "binding/AVUtilHlpr.h"
#include "binding/Libraries.h"
#include "engine/UprightPicture.h"

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace {

using engine::TDisplayOrientation;

// The QuickTime matrix of a clockwise turn (and a mirror after it), as
// phones write it: a shown point (p', q') = (a p + c q + x, b p + d q + y).
std::array<int32_t, 9> Matrix(int a, int b, int c, int d) {
  constexpr int32_t kOne = 1 << 16;
  return {a * kOne, b * kOne, 0, c * kOne, d * kOne, 0, 0, 0, 1 << 30};
}

struct Turn {
  const char* name;
  std::array<int32_t, 9> matrix;
  // The stored pixel an upright pixel (x, y) shows, for a stored w x h picture.
  std::function<void(int x, int y, int w, int h, int& sx, int& sy)> source;
};

const Turn kTurns[] = {
    {"90", Matrix(0, 1, -1, 0), [](int x, int y, int, int h, int& sx, int& sy) { sx = y, sy = h - 1 - x; }},
    {"180", Matrix(-1, 0, 0, -1), [](int x, int y, int w, int h, int& sx, int& sy) { sx = w - 1 - x, sy = h - 1 - y; }},
    {"270", Matrix(0, -1, 1, 0), [](int x, int y, int w, int, int& sx, int& sy) { sx = w - 1 - y, sy = x; }},
    {"90 mirrored", Matrix(0, 1, 1, 0), [](int x, int y, int, int, int& sx, int& sy) { sx = y, sy = x; }},
    {"mirrored", Matrix(-1, 0, 0, 1), [](int x, int y, int w, int, int& sx, int& sy) { sx = w - 1 - x, sy = y; }},
};

struct Layout {
  AVPixelFormat format;
  int width, height;
};

const Layout kLayouts[] = {
    {AV_PIX_FMT_YUV420P, 32, 18},   {AV_PIX_FMT_YUV420P, 33, 19}, {AV_PIX_FMT_YUV422P10LE, 34, 19},
    {AV_PIX_FMT_NV12, 32, 18},      {AV_PIX_FMT_RGB24, 33, 19},   {AV_PIX_FMT_YUYV422, 32, 18},
};

struct TurnCase {
  Layout layout;
  const Turn* turn;
};

void PrintTo(const TurnCase& c, std::ostream* os) {
  *os << av_get_pix_fmt_name(c.layout.format) << " " << c.layout.width << "x" << c.layout.height << " turned "
      << c.turn->name;
}

std::vector<TurnCase> AllCases() {
  std::vector<TurnCase> cases;
  for (const Layout& layout : kLayouts)
    for (const Turn& turn : kTurns) cases.push_back({layout, &turn});
  return cases;
}

// A value of its own for each luma sample (and each byte of packed RGB).
int SampleValue(int x, int y, int byte) { return (x * 7 + y * 31 + byte * 50) % 200 + 20; }

class UprightPicture : public ::testing::TestWithParam<TurnCase> {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(binding::LoadLibraries("", true)) << binding::LibraryLoadError(); }
};

TEST_P(UprightPicture, EverySampleLandsWhereTheTurnPutsIt) {
  const auto& [layout, turn] = GetParam();
  const TDisplayOrientation orientation = engine::OrientationOfMatrix(turn->matrix.data());
  ASSERT_FALSE(orientation.Identity());

  binding::FramePtr stored(av_frame_alloc());
  stored->format = layout.format;
  stored->width = layout.width;
  stored->height = layout.height;
  ASSERT_GE(av_frame_get_buffer(stored.get(), 0), 0);
  const bool rgb = layout.format == AV_PIX_FMT_RGB24, packed422 = layout.format == AV_PIX_FMT_YUYV422;
  const bool wide = layout.format == AV_PIX_FMT_YUV422P10LE;
  // Luma (every byte of RGB) gets the values; chroma a flat 128 (512 at 10 bits).
  const AVPixFmtDescriptor* storedDesc = av_pix_fmt_desc_get(layout.format);
  for (int p = 0; p < 4 && stored->data[p]; ++p) {
    const int rows = p == 0 || p == 3 ? layout.height : -((-layout.height) >> storedDesc->log2_chroma_h);
    std::memset(stored->data[p], 128, static_cast<size_t>(stored->linesize[p]) * rows);
  }
  if (wide)
    for (int p = 1; p < 3; ++p)
      for (int y = 0; y < layout.height; ++y)
        for (int x = 0; x < (layout.width + 1) / 2; ++x)
          reinterpret_cast<uint16_t*>(stored->data[p] + y * stored->linesize[p])[x] = 512;
  for (int y = 0; y < layout.height; ++y)
    for (int x = 0; x < layout.width; ++x) {
      uint8_t* row = stored->data[0] + y * stored->linesize[0];
      if (rgb)
        for (int b = 0; b < 3; ++b) row[x * 3 + b] = static_cast<uint8_t>(SampleValue(x, y, b));
      else if (packed422)
        row[x * 2] = static_cast<uint8_t>(SampleValue(x, y, 0));
      else if (wide)
        reinterpret_cast<uint16_t*>(row)[x] = static_cast<uint16_t>(SampleValue(x, y, 0) * 4);
      else
        row[x] = static_cast<uint8_t>(SampleValue(x, y, 0));
    }

  binding::FramePtr upright, converted;
  binding::SwsContextPtr converter;
  ASSERT_TRUE(engine::TurnUpright(*stored, orientation, upright, converter, converted));
  const bool transposed = orientation.Transposed;
  ASSERT_EQ(upright->width, transposed ? layout.height : layout.width);
  ASSERT_EQ(upright->height, transposed ? layout.width : layout.height);
  EXPECT_EQ(upright->format, packed422 ? AV_PIX_FMT_YUV444P : layout.format);

  int wrong = 0;
  for (int y = 0; y < upright->height; ++y)
    for (int x = 0; x < upright->width; ++x) {
      int sx = 0, sy = 0;
      turn->source(x, y, layout.width, layout.height, sx, sy);
      const uint8_t* row = upright->data[0] + y * upright->linesize[0];
      for (int b = 0; b < (rgb ? 3 : 1); ++b) {
        int got = rgb ? row[x * 3 + b] : wide ? reinterpret_cast<const uint16_t*>(row)[x] / 4 : row[x];
        const int want = SampleValue(sx, sy, b);
        // The conversion of packed 4:2:2 may round luma by a step.
        if (packed422 ? std::abs(got - want) > 1 : got != want) ++wrong;
      }
    }
  EXPECT_EQ(wrong, 0);
  // Chroma stays flat: nothing read outside the stored chroma planes.
  if (!rgb) {
    const int centre = wide ? 512 : 128;
    const int chromaPlanes = layout.format == AV_PIX_FMT_NV12 ? 1 : 2;
    const AVPixFmtDescriptor* desc = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(upright->format));
    const int cw = -((-upright->width) >> desc->log2_chroma_w), ch = -((-upright->height) >> desc->log2_chroma_h);
    int off = 0;
    for (int p = 1; p <= chromaPlanes; ++p)
      for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw * (chromaPlanes == 1 ? 2 : 1); ++x) {
          const uint8_t* row = upright->data[p] + y * upright->linesize[p];
          const int got = wide ? reinterpret_cast<const uint16_t*>(row)[x] : row[x];
          if (std::abs(got - centre) > 1) ++off;
        }
    EXPECT_EQ(off, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, UprightPicture, ::testing::ValuesIn(AllCases()));

TEST(DisplayMatrix, ScaledAndOddMatricesAreReadByTheirSigns) {
  // A matrix scaled by its writer still turns; one that is no quarter turn
  // (a 45-degree shear) is taken as upright rather than guessed at.
  std::array<int32_t, 9> scaled = Matrix(0, 1, -1, 0);
  scaled[1] *= 2;
  scaled[3] *= 2;
  const TDisplayOrientation turned = engine::OrientationOfMatrix(scaled.data());
  EXPECT_TRUE(turned.Transposed);
  EXPECT_FALSE(turned.FlipX);
  EXPECT_TRUE(turned.FlipY);
  const std::array<int32_t, 9> skew = {46341, 46341, 0, -46341, 46341, 0, 0, 0, 1 << 30};
  EXPECT_TRUE(engine::OrientationOfMatrix(skew.data()).Identity());
  const std::array<int32_t, 9> zero{};
  EXPECT_TRUE(engine::OrientationOfMatrix(zero.data()).Identity());
}

}  // namespace
