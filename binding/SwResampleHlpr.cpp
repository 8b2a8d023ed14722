/*
 * Defines the process-wide libswresample module from the libswresample entry list, in its order.
 */
#include "binding/SwResampleHlpr.h"

#define QUORVANE_SLOT_OF_SwResampleApi(name) QUORVANE_ENTRY_SLOT(::binding::SwResampleApi, name)

namespace binding {

// The versioned file name carries the major version the build compiled against.
QUORVANE_DEFINE_MODULE(SwResampleHlpr, SwResampleApi, QUORVANE_SWRESAMPLE_ENTRIES,
                       "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR), "libswresample.so")

}  // namespace binding
