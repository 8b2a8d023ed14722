/*
 * Wraps the library's time, frame-rate and frame-size parsers, turning a null text or any library
 * error into the 2008 results.
 */
#include "binding/legacy/Parsing.h"

#include "binding/AVUtilHlpr.h"

namespace binding::legacy {

int64_t parse_date(const char* text, int isDuration) {
  int64_t value = 0;
  // Null text and malformed text both give kNoTimestamp; isDuration is passed on unchanged.
  if (!text || AVUtilHlpr->av_parse_time(&value, text, isDuration) < 0) return kNoTimestamp;
  return value;
}

int av_parse_video_frame_rate(AVRational* rate, const char* text) {
  if (!text) return -1;
  // Every library error code collapses to -1.
  return AVUtilHlpr->av_parse_video_rate(rate, text) < 0 ? -1 : 0;
}

int av_parse_video_frame_size(int* width, int* height, const char* text) {
  if (!text) return -1;
  return AVUtilHlpr->av_parse_video_size(width, height, text) < 0 ? -1 : 0;
}

}  // namespace binding::legacy
