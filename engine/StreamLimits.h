// What a file's header may claim before the engine believes it: sample rate,
// channel count, picture size and frame rate of each stream. A claim beyond
// these limits refuses the file at open, before anything is allocated or
// computed by the claimed value (a decoder's buffers, a resampler's filter
// bank, an encoder's time base).
#pragma once

#include <cstddef>
#include <string>

#include "binding/Libraries.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// Highest sample rate taken: the top of studio rates (768 kHz).
inline constexpr int kMaxSampleRate = 768000;
// Most channels taken: what a channel mask can name.
inline constexpr int kMaxChannels = 64;
// Largest picture side, and largest picture (16384 x 8192).
inline constexpr int kMaxPictureSide = 16384;
inline constexpr int64_t kMaxPicturePixels = int64_t{16384} * 8192;
// Largest plane of a picture: the largest picture at 4 bytes per pixel. The
// libraries' allocation bound is made for it; a picture whose plane would be
// larger (16-bit RGBA over 8192x8192) could not get a buffer.
inline constexpr int64_t kMaxPlaneBytes = kMaxPicturePixels * 4;
static_assert(static_cast<std::size_t>(kMaxPlaneBytes) < binding::kLargestAllocation,
              "a larger plane needs a larger allocation bound (binding/Libraries.h)");
// Frame rates at or beyond these (frames per second, above; seconds per
// frame, below) no stream timing produces.
inline constexpr int kAbsurdFrameRate = 1000000;

// Why Stream's parameters cannot be believed, in the log's words ("sample rate
// 1073757824 Hz is out of range (at most 768000)"); empty when they can. A
// picture whose pixel format is known is also refused when one of its planes
// would be larger than kMaxPlaneBytes.
// Unknown values (0) pass: the stream analysis or the decoder finds them.
std::string ImplausibleStreamReason(const AVStream& stream);

// The frame rate the engine works with for Stream: the real frame rate the
// library found when it is plausible (at most 1000 fps), else the average
// rate when that is; {0, 0} (unknown, as the library says it) when neither is.
AVRational PlausibleFrameRate(const AVStream& stream);

}  // namespace engine
