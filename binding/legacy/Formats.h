// Container format lookups and the format option context, under 2008 names.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include "binding/Ownership.h"

namespace binding::legacy {

const AVOutputFormat* guess_format(const char* shortName, const char* fileName, const char* mimeType);
const AVInputFormat* av_find_input_format(const char* shortName);
FormatContextPtr av_alloc_format_context();

}  // namespace binding::legacy
