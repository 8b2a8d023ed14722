/*
 * Sizes a bitmap's pixel buffer from its dimensions, clamped to zero or more.
 */
#include "platform/Bitmap.h"

#include <algorithm>

namespace platform {

// A width of 5 gives a stride of (15 + 3) / 4 * 4 = 16 bytes.
TBitmap::TBitmap(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      stride_((width_ * 3 + 3) / 4 * 4),
      pixels_(static_cast<size_t>(stride_) * height_) {}

}  // namespace platform
