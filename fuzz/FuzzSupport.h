// Start-up shared by the engine fuzz targets: the media libraries loaded
// from the system, their log lines dropped (fuzzed options raise the log
// level, and the lines would drown the fuzzer's own output).
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "binding/AVUtilHlpr.h"
#include "binding/Libraries.h"

namespace fuzzsupport {

inline void DiscardLibraryLog(void*, int, const char*, va_list) {}

inline void LoadLibrariesOrAbort() {
  if (!binding::LoadLibraries("", true)) {
    std::fprintf(stderr, "%s\n", binding::LibraryLoadError().c_str());
    std::abort();
  }
  binding::AVUtilHlpr->av_log_set_callback(DiscardLibraryLog);
}

}  // namespace fuzzsupport
