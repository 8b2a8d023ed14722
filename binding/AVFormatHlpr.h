// The libavformat module: its entry table, bound at run time.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

#include "binding/Entries.h"
#include "binding/LibraryModule.h"

namespace binding {

struct AVFormatApi {
  QUORVANE_AVFORMAT_ENTRIES(QUORVANE_DECLARE_ENTRY)
};

extern BoundLibrary<AVFormatApi> AVFormatHlpr;

}  // namespace binding
