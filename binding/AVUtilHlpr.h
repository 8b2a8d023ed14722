// The libavutil module: its entry table, bound at run time.
#pragma once

extern "C" {
#include <libavutil/avutil.h>
#include <libavutil/opt.h>
#include <libavutil/parseutils.h>
#include <libavutil/pixdesc.h>
#include <libavutil/mathematics.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/frame.h>
#include <libavutil/time.h>
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
#include <libavutil/imgutils.h>
#include <libavutil/dict.h>
}

#include "binding/Entries.h"
#include "binding/LibraryModule.h"

namespace binding {

// One function pointer per libavutil entry, each typed from the library header's own declaration.
struct AVUtilApi {
  // Every pointer starts null and stays null until Load binds it, and Unload resets it to null.
  QUORVANE_AVUTIL_ENTRIES(QUORVANE_DECLARE_ENTRY)
};

// Calls go through operator->, as in AVUtilHlpr->av_free(block), and are valid only after a
// successful load.
extern BoundLibrary<AVUtilApi> AVUtilHlpr;

}  // namespace binding
