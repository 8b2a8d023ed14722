/*
 * Defines the process-wide libavcodec module, binding its entries in the order of the libavcodec
 * entry list.
 */
#include "binding/AVCodecHlpr.h"

#define QUORVANE_SLOT_OF_AVCodecApi(name) QUORVANE_ENTRY_SLOT(::binding::AVCodecApi, name)

namespace binding {

// The versioned file name carries the major version the build compiled against.
QUORVANE_DEFINE_MODULE(AVCodecHlpr, AVCodecApi, QUORVANE_AVCODEC_ENTRIES,
                       "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR), "libavcodec.so")

}  // namespace binding
