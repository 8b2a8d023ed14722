/*
 * Defines the process-wide libavformat module, binding its entries in the order of the libavformat
 * entry list.
 */
#include "binding/AVFormatHlpr.h"

#define QUORVANE_SLOT_OF_AVFormatApi(name) QUORVANE_ENTRY_SLOT(::binding::AVFormatApi, name)

namespace binding {

// The versioned file name carries the major version the build compiled against.
QUORVANE_DEFINE_MODULE(AVFormatHlpr, AVFormatApi, QUORVANE_AVFORMAT_ENTRIES,
                       "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR), "libavformat.so")

}  // namespace binding
