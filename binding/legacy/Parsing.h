// Time, date, frame-rate and frame-size parsing under their 2008 names.
#pragma once

#include <cstdint>

extern "C" {
#include <libavutil/rational.h>
}

namespace binding::legacy {

inline constexpr int64_t kNoTimestamp = INT64_MIN;

// A duration (isDuration) or a date in microseconds; kNoTimestamp when malformed.
int64_t parse_date(const char* text, int isDuration);
// 0 on success, negative when the text is no rate.
int av_parse_video_frame_rate(AVRational* rate, const char* text);
// 0 on success, negative when the text is no size.
int av_parse_video_frame_size(int* width, int* height, const char* text);

}  // namespace binding::legacy
