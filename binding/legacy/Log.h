// The library log in the 2008 level scale the engine and component use:
// -1 quiet, 0 errors and warnings, 1 information, 2 debug, 3 everything.
#pragma once

#include <cstdarg>

namespace binding::legacy {

inline constexpr int kLogQuiet = -1;
inline constexpr int kLogError = 0;
inline constexpr int kLogInfo = 1;
inline constexpr int kLogDebug = 2;

// Maps between today's library levels (AV_LOG_*) and the 2008 scale.
int LevelToLegacy(int libraryLevel);
int LevelFromLegacy(int legacyLevel);

void av_log_set_level(int legacyLevel);
int av_log_get_level();
// Logs through the library at a 2008-scale level.
void av_log(void* context, int legacyLevel, const char* format, ...) __attribute__((format(printf, 3, 4)));

}  // namespace binding::legacy
