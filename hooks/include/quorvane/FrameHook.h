/* Quorvane frame-hook modules.
 *
 * A frame-hook module is a shared object that Quorvane loads when a
 * conversion is given the option "vhook" ("-vhook /path/to/module.so arg ...",
 * arguments separated by spaces, or by "|" when the value contains one). The
 * module sees every decoded video frame of the run, before it is scaled and
 * encoded, and may change it in place.
 *
 * It exports these C functions (Process is required, the other two optional;
 * Configure is required when arguments are given):
 *
 *   int Configure(void **context, int argc, char *argv[], int max_index);
 *       Called once when the module is added. argv[0] is the module's file
 *       name, argv[1..argc-1] its arguments; max_index (63) is the highest
 *       index the array can hold. Store your state in *context. The array is
 *       valid only during the call; the strings stay valid for the life of
 *       the process. Return 0 on success; anything else refuses the option.
 *
 *   void Process(void *context, QuorvaneHookPicture *picture, int pixel_format,
 *                int width, int height, int64_t pts);
 *       Called for each frame chosen for hooking. The picture is in the
 *       decoder's pixel format (an FFmpeg 5.1 AVPixelFormat number, e.g. 0 for
 *       planar YUV 4:2:0, 3 for packed BGR 24-bit); pts is the frame time in
 *       microseconds. Change the planes in place.
 *
 *   void Release(void *context);
 *       Called when the conversion's resources are freed.
 *
 * A module is loaded once per process and never unloaded; adding it twice
 * gives two independent contexts.
 */
#ifndef QUORVANE_FRAME_HOOK_H
#define QUORVANE_FRAME_HOOK_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Four plane pointers and four line sizes (bytes per row of each plane). */
typedef struct QuorvaneHookPicture {
  uint8_t *data[4];
  int linesize[4];
} QuorvaneHookPicture;

typedef int (*QuorvaneHookConfigure)(void **context, int argc, char *argv[], int max_index);
typedef void (*QuorvaneHookProcess)(void *context, QuorvaneHookPicture *picture, int pixel_format, int width,
                                    int height, int64_t pts);
typedef void (*QuorvaneHookRelease)(void *context);

#ifdef __cplusplus
}
#endif

#endif
