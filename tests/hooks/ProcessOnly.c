/* A module with "Process" alone. It counts its calls and keeps the last
 * context and frame it was given; the tests read them through
 * ProcessOnlyCalls and ProcessOnlyLast. */
#include "quorvane/FrameHook.h"

static int calls;
static void *last_context = (void *)1;
static int last_format = -1, last_width, last_height;

void Process(void *context, QuorvaneHookPicture *picture, int pixel_format, int width, int height, int64_t pts) {
  (void)picture; (void)pts;
  ++calls;
  last_context = context;
  last_format = pixel_format;
  last_width = width;
  last_height = height;
}

int ProcessOnlyCalls(void) { return calls; }

void ProcessOnlyLast(void **context, int *pixel_format, int *width, int *height) {
  *context = last_context;
  *pixel_format = last_format;
  *width = last_width;
  *height = last_height;
}
