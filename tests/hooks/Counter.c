/* A module that records what it is given, one line per call, in the file
 * its first argument names:
 *
 *   -vhook "libhook_counter.so RECORD-FILE [TAG]"
 *
 *   configure TAG ARGC MAX-INDEX
 *   TAG PTS PIXEL-FORMAT WIDTH HEIGHT     (one per processed frame)
 *   release TAG FRAMES
 *
 * It keeps the argument strings themselves, not copies: they are promised
 * to live as long as the process. */
#include <stdio.h>
#include <stdlib.h>

#include "quorvane/FrameHook.h"

typedef struct Counter {
  const char *file;
  const char *tag;
  int frames;
} Counter;

static void Append(const char *file, const char *line) {
  FILE *out = fopen(file, "a");
  if (!out) return;
  fputs(line, out);
  fclose(out);
}

int Configure(void **context, int argc, char *argv[], int max_index) {
  if (argc < 2) return -1;
  Counter *counter = calloc(1, sizeof *counter);
  if (!counter) return -1;
  counter->file = argv[1];
  counter->tag = argc > 2 ? argv[2] : "-";
  char line[256];
  snprintf(line, sizeof line, "configure %s %d %d\n", counter->tag, argc, max_index);
  Append(counter->file, line);
  *context = counter;
  return 0;
}

void Process(void *context, QuorvaneHookPicture *picture, int pixel_format, int width, int height, int64_t pts) {
  (void)picture;
  Counter *counter = context;
  ++counter->frames;
  char line[256];
  snprintf(line, sizeof line, "%s %lld %d %d %d\n", counter->tag, (long long)pts, pixel_format, width, height);
  Append(counter->file, line);
}

void Release(void *context) {
  Counter *counter = context;
  char line[256];
  snprintf(line, sizeof line, "release %s %d\n", counter->tag, counter->frames);
  Append(counter->file, line);
  free(counter);
}
