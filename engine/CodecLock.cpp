/*
 * Hands out one recursive mutex, made on first call and shared process-wide.
 */
#include "engine/CodecLock.h"

namespace engine {

std::recursive_mutex& CodecLock() {
  static std::recursive_mutex lock;
  return lock;
}

}  // namespace engine
