#pragma once

#include <mutex>

namespace engine {

// The process-wide lock held around stream analysis and every codec open and
// close: those library calls are not thread-safe.
std::recursive_mutex& CodecLock();

}  // namespace engine
