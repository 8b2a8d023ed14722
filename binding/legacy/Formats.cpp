/*
 * Forwards container format lookups to the library through AVFormatHlpr under 2008 names; a new
 * format context comes back inside FormatContextPtr.
 */
#include "binding/legacy/Formats.h"

namespace binding::legacy {

const AVOutputFormat* guess_format(const char* shortName, const char* fileName, const char* mimeType) {
  return AVFormatHlpr->av_guess_format(shortName, fileName, mimeType);
}

const AVInputFormat* av_find_input_format(const char* shortName) {
  // A null name returns null without asking the library.
  return shortName ? AVFormatHlpr->av_find_input_format(shortName) : nullptr;
}

FormatContextPtr av_alloc_format_context() { return FormatContextPtr(AVFormatHlpr->avformat_alloc_context()); }

}  // namespace binding::legacy
