#include "engine/UprightPicture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/pixdesc.h>
}

#include "binding/AVUtilHlpr.h"
#include "binding/SwScaleHlpr.h"
#include "engine/VideoColour.h"

namespace engine {

namespace {

int Sign(int32_t value, int32_t scale) {
  // Terms below a thousandth of the largest one are rounding, not rotation.
  if (std::llabs(value) * 1000 < scale) return 0;
  return value < 0 ? -1 : 1;
}

// How one plane of a format is laid out: its samples' byte size and the
// subsampling of its coordinates against the picture's.
struct TPlaneLayout {
  int Step = 0;  // 0: the plane is not used
  int ShiftX = 0, ShiftY = 0;
};

// Per-plane layout when every sample of a plane is a whole number of bytes
// belonging to one pixel position (planar YUV and grey of any depth, NV12's
// paired chroma, packed RGB); false otherwise (bit-packed, palette, hardware,
// packed 4:2:2 whose pairs of pixels share their chroma).
bool PlaneLayouts(AVPixelFormat format, TPlaneLayout (&planes)[4]) {
  const AVPixFmtDescriptor* desc = binding::AVUtilHlpr->av_pix_fmt_desc_get(format);
  if (!desc || (desc->flags & (AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL |
                               AV_PIX_FMT_FLAG_BAYER)))
    return false;
  for (int c = 0; c < desc->nb_components; ++c) {
    const AVComponentDescriptor& comp = desc->comp[c];
    const bool chroma = desc->nb_components >= 3 && (c == 1 || c == 2);
    const int shiftX = chroma ? desc->log2_chroma_w : 0, shiftY = chroma ? desc->log2_chroma_h : 0;
    TPlaneLayout& plane = planes[comp.plane];
    if (comp.step <= 0) return false;
    if (plane.Step == 0) {
      plane = TPlaneLayout{comp.step, shiftX, shiftY};
    } else if (plane.Step != comp.step || plane.ShiftX != shiftX || plane.ShiftY != shiftY) {
      return false;
    }
  }
  // One plane holding subsampled chroma with luma (packed 4:2:2) has no
  // sample per pixel position.
  if (!(desc->flags & AV_PIX_FMT_FLAG_PLANAR) && (desc->log2_chroma_w || desc->log2_chroma_h)) return false;
  return true;
}

bool Allocate(binding::FramePtr& frame, AVPixelFormat format, int width, int height) {
  if (frame && frame->format == format && frame->width == width && frame->height == height) return true;
  frame.reset(binding::AVUtilHlpr->av_frame_alloc());
  if (!frame) return false;
  frame->format = format;
  frame->width = width;
  frame->height = height;
  if (binding::AVUtilHlpr->av_frame_get_buffer(frame.get(), 0) < 0) {
    frame.reset();
    return false;
  }
  return true;
}

// Source coordinate for each display coordinate along one axis: the source
// axis counted from its near or far end.
std::vector<int> AxisMap(int displayLength, int sourceLength, bool flip, int shiftDisplay, int shiftSource) {
  const int samples = -((-displayLength) >> shiftDisplay);  // ceil
  std::vector<int> map(static_cast<size_t>(samples));
  for (int i = 0; i < samples; ++i) {
    const int display = std::min(i << shiftDisplay, displayLength - 1);
    const int source = flip ? sourceLength - 1 - display : display;
    map[static_cast<size_t>(i)] = source >> shiftSource;
  }
  return map;
}

template <int Step>
void CopySamples(uint8_t* dst, const uint8_t* src, const ptrdiff_t* column, size_t count, ptrdiff_t row, int step) {
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* from = src + row + column[i];
    if constexpr (Step == 1)
      dst[i] = *from;
    else if constexpr (Step == 2)
      std::memcpy(dst + i * 2, from, 2);
    else
      std::memcpy(dst + i * static_cast<size_t>(step), from, static_cast<size_t>(step));
  }
}

// A turned picture reads its source down the columns: in tiles of this many
// samples a side, the rows a tile reads stay in the cache.
constexpr size_t kTile = 32;

void TurnPlanes(const AVFrame& src, AVFrame& dst, const TDisplayOrientation& turn, const TPlaneLayout (&planes)[4]) {
  for (int p = 0; p < 4; ++p) {
    const TPlaneLayout& plane = planes[p];
    if (plane.Step == 0 || !src.data[p] || !dst.data[p]) continue;
    // Display column i and row j: the source column comes from one of them
    // and the source row from the other, so each source byte offset is a
    // column part plus a row part.
    const int srcW = src.width, srcH = src.height;
    std::vector<int> fromColumns, fromRows;
    std::vector<ptrdiff_t> columnPart, rowPart;
    if (turn.Transposed) {
      // Display column -> source row; display row -> source column.
      fromColumns = AxisMap(dst.width, srcH, turn.FlipY, plane.ShiftX, plane.ShiftY);
      fromRows = AxisMap(dst.height, srcW, turn.FlipX, plane.ShiftY, plane.ShiftX);
      for (int y : fromColumns) columnPart.push_back(static_cast<ptrdiff_t>(y) * src.linesize[p]);
      for (int x : fromRows) rowPart.push_back(static_cast<ptrdiff_t>(x) * plane.Step);
    } else {
      fromColumns = AxisMap(dst.width, srcW, turn.FlipX, plane.ShiftX, plane.ShiftX);
      fromRows = AxisMap(dst.height, srcH, turn.FlipY, plane.ShiftY, plane.ShiftY);
      for (int x : fromColumns) columnPart.push_back(static_cast<ptrdiff_t>(x) * plane.Step);
      for (int y : fromRows) rowPart.push_back(static_cast<ptrdiff_t>(y) * src.linesize[p]);
    }
    for (size_t j0 = 0; j0 < rowPart.size(); j0 += kTile)
      for (size_t i0 = 0; i0 < columnPart.size(); i0 += kTile) {
        const size_t count = std::min(kTile, columnPart.size() - i0);
        for (size_t j = j0; j < std::min(j0 + kTile, rowPart.size()); ++j) {
          uint8_t* out = dst.data[p] + static_cast<ptrdiff_t>(j) * dst.linesize[p] +
                         static_cast<ptrdiff_t>(i0) * plane.Step;
          const ptrdiff_t* columns = columnPart.data() + i0;
          switch (plane.Step) {
            case 1: CopySamples<1>(out, src.data[p], columns, count, rowPart[j], 1); break;
            case 2: CopySamples<2>(out, src.data[p], columns, count, rowPart[j], 2); break;
            default: CopySamples<0>(out, src.data[p], columns, count, rowPart[j], plane.Step); break;
          }
        }
      }
  }
}

}  // namespace

TDisplayOrientation OrientationOfMatrix(const int32_t matrix[9]) {
  const int32_t a = matrix[0], b = matrix[1], c = matrix[3], d = matrix[4];
  const int32_t scale = static_cast<int32_t>(
      std::max(std::max(std::llabs(a), std::llabs(b)), std::max(std::llabs(c), std::llabs(d))));
  if (scale == 0) return {};
  const int sa = Sign(a, scale), sb = Sign(b, scale), sc = Sign(c, scale), sd = Sign(d, scale);
  // A display point (p', q') comes from the source point p = a p' + b q',
  // q = c p' + d q' (the matrix's transpose: it is orthogonal), up to the
  // translation that keeps the picture in place.
  if (sa != 0 && sd != 0 && sb == 0 && sc == 0) return {false, sa < 0, sd < 0};
  if (sb != 0 && sc != 0 && sa == 0 && sd == 0) return {true, sb < 0, sc < 0};
  return {};
}

TDisplayOrientation DisplayOrientationOf(const AVStream& stream) {
  for (int i = 0; i < stream.nb_side_data; ++i) {
    const AVPacketSideData& side = stream.side_data[i];
    if (side.type == AV_PKT_DATA_DISPLAYMATRIX && side.size >= static_cast<int>(9 * sizeof(int32_t))) {
      int32_t matrix[9];
      std::memcpy(matrix, side.data, sizeof matrix);
      return OrientationOfMatrix(matrix);
    }
  }
  const AVDictionaryEntry* tag = binding::AVUtilHlpr->av_dict_get(stream.metadata, "rotate", nullptr, 0);
  if (!tag || !tag->value) return {};
  char* end = nullptr;
  const long degrees = std::strtol(tag->value, &end, 10);
  if (end == tag->value || *end != '\0' || degrees % 90 != 0) return {};
  switch (((degrees / 90) % 4 + 4) % 4) {
    case 1: return {true, false, true};   // clockwise: the display's top row is the source's left column
    case 2: return {false, true, true};
    case 3: return {true, true, false};
    default: return {};
  }
}

TShownPicture ShownPictureOf(const AVStream& stream) {
  const AVCodecParameters& codec = *stream.codecpar;
  TShownPicture shown{codec.width, codec.height, 0};
  const bool turned = DisplayOrientationOf(stream).Transposed;
  if (turned) std::swap(shown.Width, shown.Height);
  AVRational sar = stream.sample_aspect_ratio;
  if (sar.num <= 0 || sar.den <= 0) sar = codec.sample_aspect_ratio;
  if (turned) std::swap(sar.num, sar.den);
  if (sar.num > 0 && sar.den > 0 && shown.Height > 0)
    shown.DisplayAspect = static_cast<float>(static_cast<double>(sar.num) / sar.den * shown.Width / shown.Height);
  if (shown.DisplayAspect == 0 && shown.Width > 0 && shown.Height > 0)
    shown.DisplayAspect = static_cast<float>(static_cast<double>(shown.Width) / shown.Height);
  return shown;
}

bool TurnUpright(const AVFrame& picture, const TDisplayOrientation& turn, binding::FramePtr& upright,
                 binding::SwsContextPtr& converter, binding::FramePtr& converted) {
  const AVFrame* source = &picture;
  TPlaneLayout planes[4];
  if (!PlaneLayouts(static_cast<AVPixelFormat>(picture.format), planes)) {
    if (!Allocate(converted, AV_PIX_FMT_YUV444P, picture.width, picture.height)) return false;
    converter.reset(binding::SwScaleHlpr->sws_getCachedContext(
        converter.release(), picture.width, picture.height, static_cast<AVPixelFormat>(picture.format),
        picture.width, picture.height, AV_PIX_FMT_YUV444P, SWS_POINT, nullptr, nullptr, nullptr));
    if (!converter) return false;
    binding::SwScaleHlpr->sws_scale(converter.get(), picture.data, picture.linesize, 0, picture.height,
                                    converted->data, converted->linesize);
    source = converted.get();
    for (TPlaneLayout& plane : planes) plane = {};
    if (!PlaneLayouts(AV_PIX_FMT_YUV444P, planes)) return false;
  }
  int width = picture.width, height = picture.height;
  UprightSize(turn, width, height);
  if (!Allocate(upright, static_cast<AVPixelFormat>(source->format), width, height)) return false;
  TurnPlanes(*source, *upright, turn, planes);

  AVFrame& out = *upright;
  out.pts = picture.pts;
  out.pkt_dts = picture.pkt_dts;
  out.best_effort_timestamp = picture.best_effort_timestamp;
  out.pict_type = picture.pict_type;
  out.key_frame = picture.key_frame;
  out.quality = picture.quality;
  out.interlaced_frame = picture.interlaced_frame;
  out.top_field_first = picture.top_field_first;
  out.repeat_pict = picture.repeat_pict;
  out.color_range = KnownColourValue(picture.color_range, AVCOL_RANGE_NB, AVCOL_RANGE_UNSPECIFIED);
  out.color_primaries = KnownColourValue(picture.color_primaries, AVCOL_PRI_NB, AVCOL_PRI_UNSPECIFIED);
  out.color_trc = KnownColourValue(picture.color_trc, AVCOL_TRC_NB, AVCOL_TRC_UNSPECIFIED);
  out.colorspace = KnownColourValue(picture.colorspace, AVCOL_SPC_NB, AVCOL_SPC_UNSPECIFIED);
  const AVRational sar = picture.sample_aspect_ratio;
  out.sample_aspect_ratio = turn.Transposed && sar.num > 0 && sar.den > 0 ? AVRational{sar.den, sar.num} : sar;
  return true;
}

}  // namespace engine
