/*
 * Forwards each 2008 allocator call unchanged to the library allocator through AVUtilHlpr; nothing
 * is added or checked on the way.
 */
#include "binding/legacy/Memory.h"

#include "binding/AVUtilHlpr.h"

namespace binding::legacy {

char* av_strdup(const char* text) { return AVUtilHlpr->av_strdup(text); }
void* av_mallocz(size_t size) { return AVUtilHlpr->av_mallocz(size); }
void* av_realloc(void* block, size_t size) { return AVUtilHlpr->av_realloc(block, size); }
void av_free(void* block) { AVUtilHlpr->av_free(block); }
void av_freep(void* pointer) { AVUtilHlpr->av_freep(pointer); }

}  // namespace binding::legacy
