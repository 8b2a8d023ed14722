// The 2008 generic option calls (per-type codec option contexts, option lookup,
// setting and reading by name) on today's AVOption API.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/opt.h>
}

#include "binding/Ownership.h"

namespace binding::legacy {

// A codec context holding the defaults for one codec type; option sets use it.
CodecContextPtr avcodec_alloc_context2(AVMediaType type);

// Finds option Name (no named constants unless Unit is given) whose flags,
// masked with Mask, equal Flags. Options whose 2008 flags differ from today's
// are judged by their 2008 flags ("b" was a video option only).
const AVOption* av_find_opt(void* object, const char* name, const char* unit, int mask, int flags);

// Sets option Name from text; the option set, or null when there is no such
// option or the value is refused.
const AVOption* av_set_string2(void* object, const char* name, const char* value, int alloc);

// The option's value as text, or nothing when there is no such option.
std::optional<std::string> av_get_string(void* object, const char* name, const AVOption** optionOut = nullptr);

// The option's value as an integer (0 when there is no such option).
int64_t av_get_int(void* object, const char* name, const AVOption** optionOut = nullptr);

}  // namespace binding::legacy
