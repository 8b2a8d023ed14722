/*
 * Looks pixel formats up by name and writes a format's description into a caller's buffer, through
 * AVUtilHlpr.
 */
#include "binding/legacy/PixelFormats.h"

#include "binding/AVUtilHlpr.h"

namespace binding::legacy {

AVPixelFormat avcodec_get_pix_fmt(const char* name) {
  // A null name gives AV_PIX_FMT_NONE without asking the library.
  return name ? AVUtilHlpr->av_get_pix_fmt(name) : AV_PIX_FMT_NONE;
}

void avcodec_pix_fmt_string(char* buffer, size_t size, int pixelFormat) {
  if (!buffer || size == 0) return;
  // The buffer is made an empty string before the library writes into it; size is narrowed to int.
  buffer[0] = '\0';
  AVUtilHlpr->av_get_pix_fmt_string(buffer, static_cast<int>(size), static_cast<AVPixelFormat>(pixelFormat));
}

}  // namespace binding::legacy
