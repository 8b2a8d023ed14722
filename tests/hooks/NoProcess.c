/* A module that lacks "Process": adding it is refused. */
#include "quorvane/FrameHook.h"

int Configure(void **context, int argc, char *argv[], int max_index) {
  (void)context; (void)argc; (void)argv; (void)max_index;
  return 0;
}

void Release(void *context) { (void)context; }
