// The library allocator under its 2008 names.
#pragma once

#include <cstddef>

namespace binding::legacy {

char* av_strdup(const char* text);
void* av_mallocz(size_t size);
void* av_realloc(void* block, size_t size);
void av_free(void* block);
// Frees *pointer (a pointer to a pointer) and sets it to null.
void av_freep(void* pointer);

}  // namespace binding::legacy
