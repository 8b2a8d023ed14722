// Loading and unloading the whole binding: the five media libraries and the
// C-runtime module, in a fixed order, with the first error kept.
//
// Two doors lead to FFmpeg, and each operation uses one of them:
// - Today's API, through the module tables (AVCodecHlpr, AVFormatHlpr,
//   AVUtilHlpr, SwScaleHlpr, SwResampleHlpr; MyUtilHlpr for the C runtime),
//   with the RAII owners of Ownership.h. This is the default: memory, format
//   lookup, time, rate, size and pixel-format parsing, the I/O, demuxing and
//   muxing calls, scaling and resampling all go this way.
// - The 2008 layer (binding/legacy/), only where the engine needs 2008
//   behaviour that today's API does not give:
//     Codec.h    the one-call decode and encode (a packet in, at most one
//                result out; audio as interleaved signed 16-bit at the asked
//                channel count; the coded-frame facts of the last packet),
//                with their open and close, which keep that state;
//     Picture.h  AVPicture windows: crop, pad, the low-pass deinterlacer,
//                copy and layout of the engine's work pictures;
//     Options.h  the generic option sets: codec contexts per type and option
//                lookup by the 2008 flags ("b" a video option only);
//     Aliases.h  codec, option and flag names renamed since 2008;
//     Log.h      the 2008 log-level scale of the engine and the component.
// A function of the 2008 layer that would only rename today's call does not
// belong there: call today's entry instead.
#pragma once

#include <atomic>
#include <cstddef>
#include <string>

namespace binding {

// The largest single block the libraries may allocate, set process-wide
// (av_max_alloc) once they are loaded: what the engine's own limits can need.
// Its largest picture, 16384 x 8192, at 4 bytes per pixel in one plane (8-bit
// RGBA, a 32-bit float plane; a raw packet of such a picture) is 512 MiB, and
// 1 MiB more covers row alignment and the buffer pools' padding. Audio needs
// far less: a 131072-sample block of 64 channels at 8 bytes is 64 MiB. A
// header that claims more (a 2 GB tag chunk in a 135-byte WAV) fails at once,
// where the library's own limit (2 GiB) had it allocate and zero that first.
inline constexpr std::size_t kLargestAllocation = (std::size_t{16384} * 8192 * 4) + (std::size_t{1} << 20);

// Loads libavcodec, libavformat, libavutil, libswscale, libswresample and the
// C runtime, stopping at the first failure. Each is looked for in Path first
// (when not empty), then on the system's search path; once all are bound,
// the libraries' allocations are bounded to kLargestAllocation. Idempotent
// after a success; after a failure everything is unloaded again, so the next
// call starts from scratch.
bool LoadLibraries(const std::string& path, bool versioned);
void UnloadLibraries();
bool LibrariesLoaded();
// The error text of the first library that failed in the last LoadLibraries.
std::string LibraryLoadError();

// The process-wide log threshold, in the engine's log scale (-1 quiet, 0 error,
// 1 info, 2 debug, 3 everything): library log lines above it are dropped.
extern std::atomic<int> LogThreshold;

}  // namespace binding
