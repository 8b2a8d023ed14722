/*
 * Defines the process-wide libavutil module, binding its entries in the order of the libavutil
 * entry list.
 */
#include "binding/AVUtilHlpr.h"

#define QUORVANE_SLOT_OF_AVUtilApi(name) QUORVANE_ENTRY_SLOT(::binding::AVUtilApi, name)

namespace binding {

// The versioned name carries the compiled-against major version.
QUORVANE_DEFINE_MODULE(AVUtilHlpr, AVUtilApi, QUORVANE_AVUTIL_ENTRIES,
                       "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR), "libavutil.so")

}  // namespace binding
