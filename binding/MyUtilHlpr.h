// The C-runtime module: the C library's own formatted printing, file I/O and
// string-to-number functions, bound at run time like the media libraries.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "binding/Entries.h"
#include "binding/LibraryModule.h"

namespace binding {

struct MyUtilApi {
  QUORVANE_MYUTIL_ENTRIES(QUORVANE_DECLARE_ENTRY)
};

extern BoundLibrary<MyUtilApi> MyUtilHlpr;

}  // namespace binding
