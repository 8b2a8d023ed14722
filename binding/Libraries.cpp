/*
 * Keeps the process-wide load state behind one mutex. LoadLibraries binds the modules in a fixed
 * order and stops at the first failure. Only after every module is bound does it set the
 * allocation bound and the log threshold. A failure unloads everything, so a retry starts from
 * nothing.
 */
#include "binding/Libraries.h"

#include <array>
#include <mutex>

#include "binding/AVCodecHlpr.h"
#include "binding/AVFormatHlpr.h"
#include "binding/AVUtilHlpr.h"
#include "binding/MyUtilHlpr.h"
#include "binding/SwResampleHlpr.h"
#include "binding/SwScaleHlpr.h"
#include "binding/legacy/Log.h"

namespace binding {

// Stays at info until a successful load reads the level through the legacy log layer.
std::atomic<int> LogThreshold{1};

namespace {

std::mutex gLoadMutex;
bool gLoaded = false;
std::string gLoadError;

// This order is used both for loading and for unloading.
std::array<LibraryModule*, 6> ModulesInLoadOrder() {
  return {&AVCodecHlpr, &AVFormatHlpr, &AVUtilHlpr, &SwScaleHlpr, &SwResampleHlpr, &MyUtilHlpr};
}

// Callers already hold gLoadMutex; the flag is cleared before the tables are emptied.
void UnloadAllLocked() {
  gLoaded = false;
  for (LibraryModule* module : ModulesInLoadOrder()) module->Unload();
}

}  // namespace

bool LoadLibraries(const std::string& path, bool versioned) {
  std::lock_guard lock(gLoadMutex);
  // A second call after a success returns at once and keeps the earlier error text untouched.
  if (gLoaded) return true;
  gLoadError.clear();

  bool ok = true;
  for (LibraryModule* module : ModulesInLoadOrder()) {
    if (!module->Load(versioned, path, &gLoadError)) {
      ok = false;
      break;
    }
  }
  gLoaded = ok;
  if (ok) {
    // These calls come only after all modules are bound, because they go into the bound libavutil.
    AVUtilHlpr->av_max_alloc(kLargestAllocation);
    LogThreshold = legacy::av_log_get_level();
  } else {
    UnloadAllLocked();
  }
  return gLoaded;
}

void UnloadLibraries() {
  std::lock_guard lock(gLoadMutex);
  UnloadAllLocked();
}

bool LibrariesLoaded() {
  std::lock_guard lock(gLoadMutex);
  return gLoaded;
}

std::string LibraryLoadError() {
  std::lock_guard lock(gLoadMutex);
  return gLoadError;
}

}  // namespace binding
