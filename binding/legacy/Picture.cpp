/*
 * Works on pictures as plain plane pointers and line sizes taken from or put into an AVFrame,
 * without owning any memory. Size, fill and copy forward to the library's image calls. Crop and
 * pad compute per-plane offsets from the format's chroma shifts, which IsPlanarYuv reads from the
 * format descriptor. Deinterlace filters each plane separately through DeinterlacePlane; crop, pad
 * and deinterlace return -1 for formats their checks reject.
 */
#include "binding/legacy/Picture.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "binding/AVUtilHlpr.h"

namespace binding::legacy {

namespace {

// Planar formats with one luma and (optionally) two subsampled chroma planes.
bool IsPlanarYuv(AVPixelFormat format, int& shiftX, int& shiftY, int& planes) {
  // Rejects formats the descriptor does not mark planar, RGB or hardware formats, and those whose
  // first component is not 8 bits deep.
  const AVPixFmtDescriptor* descriptor = AVUtilHlpr->av_pix_fmt_desc_get(format);
  if (!descriptor || !(descriptor->flags & AV_PIX_FMT_FLAG_PLANAR) || (descriptor->flags & AV_PIX_FMT_FLAG_RGB) ||
      (descriptor->flags & AV_PIX_FMT_FLAG_HWACCEL) || descriptor->comp[0].depth != 8)
    return false;
  shiftX = descriptor->log2_chroma_w;
  shiftY = descriptor->log2_chroma_h;
  // Three or more components give three planes, so an alpha plane is left out; fewer give one
  // plane.
  planes = descriptor->nb_components >= 3 ? 3 : 1;
  return true;
}

bool IsDeinterlaceable(AVPixelFormat format) {
  switch (format) {
    case AV_PIX_FMT_YUV420P:
    case AV_PIX_FMT_YUVJ420P:
    case AV_PIX_FMT_YUV422P:
    case AV_PIX_FMT_YUVJ422P:
    case AV_PIX_FMT_YUV444P:
    case AV_PIX_FMT_YUV411P:
    case AV_PIX_FMT_GRAY8:
      return true;
    default:
      return false;
  }
}

// The filter's negative taps can push the sum below 0 or above 255, so it is clamped into a byte.
uint8_t Clip(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

// Deinterlaces one plane in place or into another buffer. Lines are read
// from a copy of the source so that Dst may be Src.
void DeinterlacePlane(uint8_t* dst, int dstStride, const uint8_t* src, int srcStride, int width, int height) {
  // A copy of the plane, kept per thread and only grown: no allocation per frame.
  thread_local std::vector<uint8_t> source;
  // Sizes are taken as size_t before multiplying; the buffer keeps its largest size for the
  // thread's life.
  if (source.size() < static_cast<size_t>(width) * height) source.resize(static_cast<size_t>(width) * height);
  // The whole plane is copied before any output row is written, so in-place calls still read
  // unfiltered neighbours.
  for (int y = 0; y < height; ++y) std::memcpy(&source[static_cast<size_t>(y) * width], src + y * srcStride, width);
  // Rows outside the plane clamp to the first or last row, so row 1 uses row 0 for both y-2 and
  // y-1.
  auto line = [&](int y) { return &source[static_cast<size_t>(std::clamp(y, 0, height - 1)) * width]; };
  for (int y = 0; y < height; ++y) {
    uint8_t* out = dst + y * dstStride;
    if (y % 2 == 0) {
      std::memcpy(out, line(y), width);  // the top field passes unchanged
      continue;
    }
    const uint8_t *m2 = line(y - 2), *m1 = line(y - 1), *c = line(y), *p1 = line(y + 1), *p2 = line(y + 2);
    // Odd rows are rebuilt from the original rows around them. Example: with rows y-2 and y+2 at
    // 255 and the rest 0 the sum is negative and clipped to 0; with all five rows at 100 the
    // result stays 100.
    for (int x = 0; x < width; ++x) out[x] = Clip((-m2[x] + 4 * m1[x] + 2 * c[x] + 4 * p1[x] - p2[x] + 4) >> 3);
  }
}

}  // namespace

// Copies only the four plane pointers and line sizes; the picture refers to the frame's buffers
// and must not outlive them.
AVPicture PictureOf(const AVFrame* frame) {
  AVPicture picture;
  for (int i = 0; i < 4; ++i) {
    picture.data[i] = frame->data[i];
    picture.linesize[i] = frame->linesize[i];
  }
  return picture;
}

void SetPicture(AVFrame* frame, const AVPicture& picture) {
  for (int i = 0; i < 4; ++i) {
    frame->data[i] = picture.data[i];
    frame->linesize[i] = picture.linesize[i];
  }
}

// With a null buffer av_image_fill_arrays only computes the layout, so the return is the byte
// count with 1-byte line alignment, or a negative error.
int avpicture_get_size(AVPixelFormat format, int width, int height) {
  uint8_t* data[4];
  int linesize[4];
  return AVUtilHlpr->av_image_fill_arrays(data, linesize, nullptr, format, width, height, 1);
}

int avpicture_fill(AVPicture* picture, uint8_t* buffer, AVPixelFormat format, int width, int height) {
  return AVUtilHlpr->av_image_fill_arrays(picture->data, picture->linesize, buffer, format, width, height, 1);
}

void av_picture_copy(AVPicture* dst, const AVPicture* src, AVPixelFormat format, int width, int height) {
  // The const_cast only adapts the plane pointer array to the const type av_image_copy takes.
  AVUtilHlpr->av_image_copy(dst->data, dst->linesize, const_cast<const uint8_t**>(src->data), src->linesize, format,
                            width, height);
}

int av_picture_crop(AVPicture* dst, const AVPicture* src, AVPixelFormat format, int top, int left) {
  int shiftX = 0, shiftY = 0, planes = 0;
  if (!IsPlanarYuv(format, shiftX, shiftY, planes)) return -1;
  *dst = AVPicture{};
  // Luma moves by whole rows and columns, chroma by the offsets shifted down. Example: 4:2:0 with
  // top 10 and left 6 starts chroma 5 rows and 3 columns in.
  dst->data[0] = src->data[0] + top * src->linesize[0] + left;
  dst->linesize[0] = src->linesize[0];
  for (int i = 1; i < planes; ++i) {
    dst->data[i] = src->data[i] + (top >> shiftY) * src->linesize[i] + (left >> shiftX);
    dst->linesize[i] = src->linesize[i];
  }
  return 0;
}

int av_picture_pad(AVPicture* dst, const AVPicture* src, int height, int width, AVPixelFormat format, int padTop,
                   int padBottom, int padLeft, int padRight, const int* color) {
  int shiftX = 0, shiftY = 0, planes = 0;
  if (!IsPlanarYuv(format, shiftX, shiftY, planes)) return -1;
  // Dst must already hold buffers for the full Width x Height picture; Src, when given, supplies
  // the inner window row by row.
  for (int i = 0; i < planes; ++i) {
    const int sx = i ? shiftX : 0, sy = i ? shiftY : 0;
    // Plane sizes round up while padding rounds down. Example: width 353 in 4:2:0 gives chroma
    // planes 177 wide, and padLeft 5 becomes 2.
    const int planeWidth = (width + (1 << sx) - 1) >> sx;
    const int planeHeight = (height + (1 << sy) - 1) >> sy;
    const int top = padTop >> sy, bottom = padBottom >> sy, left = padLeft >> sx, right = padRight >> sx;
    // Only the low byte of each colour entry is used, and color[i] is read once per plane, so a
    // single-plane format reads only color[0].
    const uint8_t fill = static_cast<uint8_t>(color[i] & 255);
    const int innerWidth = planeWidth - left - right;
    for (int y = 0; y < planeHeight; ++y) {
      uint8_t* row = dst->data[i] + y * dst->linesize[i];
      // Rows in the top and bottom borders are filled across the whole plane width.
      if (y < top || y >= planeHeight - bottom) {
        std::memset(row, fill, planeWidth);
        continue;
      }
      std::memset(row, fill, left);
      std::memset(row + planeWidth - right, fill, right);
      // Source row y - top is copied, so Src must have at least planeHeight - top - bottom rows of
      // innerWidth bytes; a window of no width copies nothing.
      if (src && innerWidth > 0) std::memcpy(row + left, src->data[i] + (y - top) * src->linesize[i], innerWidth);
    }
  }
  return 0;
}

int avpicture_deinterlace(AVPicture* dst, const AVPicture* src, AVPixelFormat format, int width, int height) {
  // Width and height must be multiples of 4 so chroma planes divide exactly: 4:1:1 at width 8
  // gives chroma 2 wide.
  if (!IsDeinterlaceable(format) || (width & 3) || (height & 3)) return -1;
  int shiftX = 0, shiftY = 0, planes = 0;
  IsPlanarYuv(format, shiftX, shiftY, planes);
  // Each plane is filtered with its own line sizes, so Dst and Src may have different strides.
  for (int i = 0; i < planes; ++i) {
    const int planeWidth = i ? width >> shiftX : width;
    const int planeHeight = i ? height >> shiftY : height;
    DeinterlacePlane(dst->data[i], dst->linesize[i], src->data[i], src->linesize[i], planeWidth, planeHeight);
  }
  return 0;
}

}  // namespace binding::legacy
