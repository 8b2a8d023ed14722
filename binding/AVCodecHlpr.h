// The libavcodec module: its entry table, bound at run time.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
}

#include "binding/Entries.h"
#include "binding/LibraryModule.h"

namespace binding {

struct AVCodecApi {
  QUORVANE_AVCODEC_ENTRIES(QUORVANE_DECLARE_ENTRY)
};

extern BoundLibrary<AVCodecApi> AVCodecHlpr;

}  // namespace binding
