// The 2008 picture helpers that today's library no longer has: crop and pad
// windows, the low-pass deinterlacer, and picture copy and layout. A picture
// is four plane pointers and four line sizes; an AVFrame's first fields.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixfmt.h>
}

namespace binding::legacy {

struct AVPicture {
  uint8_t* data[4] = {};
  int linesize[4] = {};
};

AVPicture PictureOf(const AVFrame* frame);
void SetPicture(AVFrame* frame, const AVPicture& picture);

// Bytes needed for a picture of that format and size (no padding between planes).
int avpicture_get_size(AVPixelFormat format, int width, int height);
// Lays Buffer out as a picture of that format and size.
int avpicture_fill(AVPicture* picture, uint8_t* buffer, AVPixelFormat format, int width, int height);
void av_picture_copy(AVPicture* dst, const AVPicture* src, AVPixelFormat format, int width, int height);
// Dst describes Src without its top rows and left columns (no copy). Planar
// YUV and grey formats only; -1 otherwise.
int av_picture_crop(AVPicture* dst, const AVPicture* src, AVPixelFormat format, int top, int left);
// Fills the borders of Dst (Width x Height) with Color (Y, U, V) and copies
// Src, when given, into the window inside them. Planar YUV formats only.
int av_picture_pad(AVPicture* dst, const AVPicture* src, int height, int width, AVPixelFormat format, int padTop,
                   int padBottom, int padLeft, int padRight, const int* color);
// The low-pass deinterlacer: each line is filtered with its four vertical
// neighbours (-1 4 2 4 -1)/8. Planar YUV 4:2:0, 4:2:2, 4:4:4, 4:1:1 and grey,
// width and height multiples of 4; -1 otherwise. Dst may equal Src.
int avpicture_deinterlace(AVPicture* dst, const AVPicture* src, AVPixelFormat format, int width, int height);

}  // namespace binding::legacy
