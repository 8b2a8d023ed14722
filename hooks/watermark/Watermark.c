/* A frame-hook module that draws a filled box into every frame it is given:
 * a visible watermark, and a simple way to see that hooks reach the output.
 *
 *   -vhook "/path/to/libquorvane_watermark.so X Y WIDTH HEIGHT [LEVEL]"
 *
 * (a name without a folder is looked up by the system's dynamic loader, which
 * does not search the current folder).
 *
 * The box's top-left corner is at X, Y (pixels); LEVEL (0-255, default 235)
 * is its brightness. Planar YUV and grey pictures get the level in their luma
 * plane (chroma set to neutral grey); packed 24-bit RGB or BGR pictures get
 * it in all three components. Other pixel formats are left alone. */
#include <stdlib.h>
#include <string.h>

#include "quorvane/FrameHook.h"

enum { kYuv420p = 0, kRgb24 = 2, kBgr24 = 3, kYuv422p = 4, kYuv444p = 5, kGray8 = 8, kYuvj420p = 12,
       kYuvj422p = 13, kYuvj444p = 14 };

typedef struct Box {
  int x, y, width, height, level;
} Box;

int Configure(void **context, int argc, char *argv[], int max_index) {
  (void)max_index;
  Box *box = calloc(1, sizeof *box);
  if (!box) return -1;
  box->x = argc > 1 ? atoi(argv[1]) : 0;
  box->y = argc > 2 ? atoi(argv[2]) : 0;
  box->width = argc > 3 ? atoi(argv[3]) : 32;
  box->height = argc > 4 ? atoi(argv[4]) : 32;
  box->level = argc > 5 ? atoi(argv[5]) : 235;
  if (box->x < 0 || box->y < 0 || box->width <= 0 || box->height <= 0 || box->level < 0 || box->level > 255) {
    free(box);
    return -1;
  }
  *context = box;
  return 0;
}

static void Fill(uint8_t *plane, int linesize, int x0, int y0, int x1, int y1, int bytes, uint8_t value) {
  for (int y = y0; y < y1; ++y) memset(plane + (size_t)y * linesize + (size_t)x0 * bytes, value, (size_t)(x1 - x0) * bytes);
}

void Process(void *context, QuorvaneHookPicture *picture, int pixel_format, int width, int height, int64_t pts) {
  (void)pts;
  static const Box kDefault = {0, 0, 32, 32, 235};
  const Box *box = context ? (const Box *)context : &kDefault;
  const int x0 = box->x < width ? box->x : width, y0 = box->y < height ? box->y : height;
  const int x1 = box->x + box->width < width ? box->x + box->width : width;
  const int y1 = box->y + box->height < height ? box->y + box->height : height;
  if (x1 <= x0 || y1 <= y0) return;
  int shift_x = 0, shift_y = 0, chroma = 1;
  switch (pixel_format) {
    case kRgb24:
    case kBgr24:
      Fill(picture->data[0], picture->linesize[0], x0, y0, x1, y1, 3, (uint8_t)box->level);
      return;
    case kGray8: chroma = 0; break;
    case kYuv420p: case kYuvj420p: shift_x = 1; shift_y = 1; break;
    case kYuv422p: case kYuvj422p: shift_x = 1; break;
    case kYuv444p: case kYuvj444p: break;
    default: return;
  }
  Fill(picture->data[0], picture->linesize[0], x0, y0, x1, y1, 1, (uint8_t)box->level);
  if (!chroma) return;
  for (int plane = 1; plane <= 2; ++plane)
    Fill(picture->data[plane], picture->linesize[plane], x0 >> shift_x, y0 >> shift_y, (x1 + (1 << shift_x) - 1) >> shift_x,
         (y1 + (1 << shift_y) - 1) >> shift_y, 1, 128);
}

void Release(void *context) { free(context); }
