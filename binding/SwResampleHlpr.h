// The libswresample module: its entry table, bound at run time.
#pragma once

extern "C" {
#include <libswresample/swresample.h>
}

#include "binding/Entries.h"
#include "binding/LibraryModule.h"

namespace binding {

struct SwResampleApi {
  QUORVANE_SWRESAMPLE_ENTRIES(QUORVANE_DECLARE_ENTRY)
};

extern BoundLibrary<SwResampleApi> SwResampleHlpr;

}  // namespace binding
