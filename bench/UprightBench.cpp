// The cost of turning pictures upright: a phone's 1080x1920 picture stored
// landscape (4:2:0, and 10-bit 4:2:2) turned by 90 degrees, against a plain
// copy of the same picture and the scaler's work on it (to the 640x360 of an
// Apple entry), per picture.
//
//   quorvane-upright-bench
#include <chrono>
#include <cstdio>
#include <functional>

#include "binding/AVUtilHlpr.h"
#include "binding/Libraries.h"
#include "binding/SwScaleHlpr.h"
#include "engine/UprightPicture.h"

namespace {

// Averages count timed calls after one untimed call; 100 calls taking 250 ms give 2.5 ms.
double MillisecondsPer(int count, const std::function<void()>& work) {
  work();  // warm: buffers allocated, caches filled
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < count; ++i) work();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / count;
}

// Every byte of each allocated buffer is set to i*7 modulo 256, so the pages are touched and the
// data is not uniform; the loop stops at the first empty buffer.
binding::FramePtr Picture(AVPixelFormat format, int width, int height) {
  binding::FramePtr frame(binding::AVUtilHlpr->av_frame_alloc());
  frame->format = format;
  frame->width = width;
  frame->height = height;
  binding::AVUtilHlpr->av_frame_get_buffer(frame.get(), 0);
  for (int p = 0; p < 4 && frame->buf[p]; ++p)
    for (size_t i = 0; i < frame->buf[p]->size; ++i) frame->buf[p]->data[i] = static_cast<uint8_t>(i * 7);
  return frame;
}

}  // namespace

int main() {
  if (!binding::LoadLibraries("", true)) return 1;
  const engine::TDisplayOrientation turn{true, false, true};  // 90 degrees clockwise
  for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P10LE}) {
    // Stored landscape at 1920x1080, the way the phone wrote it.
    binding::FramePtr stored = Picture(format, 1920, 1080);
    binding::FramePtr upright, converted, copy = Picture(format, 1920, 1080);
    binding::SwsContextPtr converter;
    const double turnMs =
        MillisecondsPer(100, [&] { engine::TurnUpright(*stored, turn, upright, converter, converted); });
    const double copyMs = MillisecondsPer(100, [&] {
      binding::AVUtilHlpr->av_image_copy(copy->data, copy->linesize, const_cast<const uint8_t**>(stored->data),
                                         stored->linesize, format, 1920, 1080);
    });
    // Portrait target, width 360 and height 640, the turned shape of 640x360.
    binding::FramePtr scaled = Picture(AV_PIX_FMT_YUV420P, 360, 640);
    // The scaler's source is 1080x1920, the turned picture, and it reads upright; so the turn
    // timing must run first, because that is what fills upright.
    binding::SwsContextPtr scaler(binding::SwScaleHlpr->sws_getContext(1080, 1920, format, 360, 640,
                                                                       AV_PIX_FMT_YUV420P, SWS_BICUBIC, nullptr,
                                                                       nullptr, nullptr));
    const double scaleMs = MillisecondsPer(100, [&] {
      // A single slice from row 0 covering all 1920 rows of the upright picture.
      binding::SwScaleHlpr->sws_scale(scaler.get(), upright->data, upright->linesize, 0, 1920, scaled->data,
                                      scaled->linesize);
    });
    std::printf("%-14s 1920x1080 turned 90: %6.2f ms/picture   plain copy %5.2f ms   scale to 360x640 %5.2f ms\n",
                binding::AVUtilHlpr->av_get_pix_fmt_name(format), turnMs, copyMs, scaleMs);
  }
  return 0;
}
