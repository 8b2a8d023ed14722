/* A stand-in libavutil for the binding tests: one empty function per entry
 * the binding looks up. The build hides one of them with a version script,
 * so the binding must fail on exactly that entry. */
#include "binding/Entries.h"

#define QUORVANE_STUB_ENTRY(name) void name(void) {}
QUORVANE_AVUTIL_ENTRIES(QUORVANE_STUB_ENTRY)
