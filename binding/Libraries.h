// Loading and unloading the whole binding: the five media libraries and the
// C-runtime module, in a fixed order, with the first error kept.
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
