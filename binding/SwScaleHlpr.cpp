/*
 * Defines the process-wide libswscale module from the libswscale entry list, in its order.
 */
#include "binding/SwScaleHlpr.h"

#define QUORVANE_SLOT_OF_SwScaleApi(name) QUORVANE_ENTRY_SLOT(::binding::SwScaleApi, name)

namespace binding {

// The versioned file name carries the major version the build compiled against.
QUORVANE_DEFINE_MODULE(SwScaleHlpr, SwScaleApi, QUORVANE_SWSCALE_ENTRIES,
                       "libswscale.so." + std::to_string(LIBSWSCALE_VERSION_MAJOR), "libswscale.so")

}  // namespace binding
