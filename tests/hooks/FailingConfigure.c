/* A module whose Configure refuses every set of arguments. */
#include "quorvane/FrameHook.h"

int Configure(void **context, int argc, char *argv[], int max_index) {
  (void)context; (void)argc; (void)argv; (void)max_index;
  return -1;
}

void Process(void *context, QuorvaneHookPicture *picture, int pixel_format, int width, int height, int64_t pts) {
  (void)context; (void)picture; (void)pixel_format; (void)width; (void)height; (void)pts;
}
