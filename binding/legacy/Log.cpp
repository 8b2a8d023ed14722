/*
 * Translates log levels between the 2008 scale and the library's AV_LOG_* scale in both
 * directions, and formats 2008-style log calls before passing them on.
 */
#include "binding/legacy/Log.h"

#include <string>

#include "binding/AVUtilHlpr.h"

namespace binding::legacy {

int LevelToLegacy(int libraryLevel) {
  // Example: AV_LOG_ERROR (16) is at or below AV_LOG_WARNING, so it reads as 0; AV_LOG_INFO (32)
  // reads as 1; anything past AV_LOG_DEBUG reads as 3.
  if (libraryLevel <= AV_LOG_QUIET) return kLogQuiet;
  if (libraryLevel <= AV_LOG_WARNING) return kLogError;
  if (libraryLevel <= AV_LOG_VERBOSE) return kLogInfo;
  if (libraryLevel <= AV_LOG_DEBUG) return kLogDebug;
  return 3;
}

int LevelFromLegacy(int legacyLevel) {
  // Any level below 0 silences the log, and level 3 or above maps to AV_LOG_TRACE.
  if (legacyLevel < kLogError) return AV_LOG_QUIET;
  switch (legacyLevel) {
    case kLogError: return AV_LOG_WARNING;
    case kLogInfo: return AV_LOG_INFO;
    case kLogDebug: return AV_LOG_DEBUG;
    default: return AV_LOG_TRACE;
  }
}

void av_log_set_level(int legacyLevel) { AVUtilHlpr->av_log_set_level(LevelFromLegacy(legacyLevel)); }

int av_log_get_level() { return LevelToLegacy(AVUtilHlpr->av_log_get_level()); }

void av_log(void* context, int legacyLevel, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char line[2048];
  // Messages longer than 2047 characters are cut; the text then goes on through a fixed "%s" so it
  // is not formatted twice.
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  AVUtilHlpr->av_log(context, LevelFromLegacy(legacyLevel), "%s", line);
}

}  // namespace binding::legacy
