// The libswscale module: its entry table, bound at run time.
#pragma once

extern "C" {
#include <libswscale/swscale.h>
}

#include "binding/Entries.h"
#include "binding/LibraryModule.h"

namespace binding {

struct SwScaleApi {
  QUORVANE_SWSCALE_ENTRIES(QUORVANE_DECLARE_ENTRY)
};

extern BoundLibrary<SwScaleApi> SwScaleHlpr;

}  // namespace binding
