// The unsigned number in Count bytes, most significant first, as MP4 boxes
// store their sizes and fields.
#pragma once

#include <cstdint>

namespace engine {

inline uint64_t BigEndian(const unsigned char* bytes, int count) {
  uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

}  // namespace engine
