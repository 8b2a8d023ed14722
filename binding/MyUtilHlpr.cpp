/*
 * Defines the C-runtime module; both names are "libc.so.6", so the versioned flag changes nothing.
 */
#include "binding/MyUtilHlpr.h"

#define QUORVANE_SLOT_OF_MyUtilApi(name) QUORVANE_ENTRY_SLOT(::binding::MyUtilApi, name)

namespace binding {

QUORVANE_DEFINE_MODULE(MyUtilHlpr, MyUtilApi, QUORVANE_MYUTIL_ENTRIES, "libc.so.6", "libc.so.6")

}  // namespace binding
