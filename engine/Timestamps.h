// Time-base helpers of the transcode: engine times are microseconds.
#pragma once

#include "binding/AVUtilHlpr.h"

namespace engine {

inline constexpr AVRational kMicroseconds{1, 1000000};

// Value (in time base From) in time base To, rounded to nearest.
inline int64_t Rescale(int64_t value, AVRational from, AVRational to) {
  return binding::AVUtilHlpr->av_rescale_q(value, from, to);
}

}  // namespace engine
