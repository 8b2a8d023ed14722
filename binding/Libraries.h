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
#include <string>

namespace binding {

// Loads libavcodec, libavformat, libavutil, libswscale, libswresample and the
// C runtime, stopping at the first failure. Each is looked for in Path first
// (when not empty), then on the system's search path. Idempotent after a
// success; after a failure everything is unloaded again, so the next call
// starts from scratch.
bool LoadLibraries(const std::string& path, bool versioned);
void UnloadLibraries();
bool LibrariesLoaded();
// The error text of the first library that failed in the last LoadLibraries.
std::string LibraryLoadError();

// The process-wide log threshold, in the engine's log scale (-1 quiet, 0 error,
// 1 info, 2 debug, 3 everything): library log lines above it are dropped.
extern std::atomic<int> LogThreshold;

}  // namespace binding
