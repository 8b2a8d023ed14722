// Pixel-format lookups under their 2008 names.
#pragma once

#include <cstddef>

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace binding::legacy {

// The pixel format of that name, or AV_PIX_FMT_NONE.
AVPixelFormat avcodec_get_pix_fmt(const char* name);
// One line describing the format (a header line for AV_PIX_FMT_NONE).
void avcodec_pix_fmt_string(char* buffer, size_t size, int pixelFormat);

}  // namespace binding::legacy
