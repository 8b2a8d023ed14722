// A source's display rotation (and mirror), as its container records it, and
// the copy that turns a decoded picture upright before it is scaled: players
// that show the converted file must not have to know the rotation.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include "binding/Ownership.h"

namespace engine {

// Where each upright (display) pixel comes from: with Transposed the source
// column is taken from the display row and the source row from the display
// column; FlipX / FlipY count the source's columns / rows from the far end.
struct TDisplayOrientation {
  bool Transposed = false;
  bool FlipX = false;
  bool FlipY = false;
  bool Identity() const { return !Transposed && !FlipX && !FlipY; }
};

// From the stream's display matrix, else its "rotate" tag (degrees
// clockwise). A matrix that is no quarter turn (with or without a mirror)
// and a tag that is no multiple of 90 are taken as upright.
TDisplayOrientation DisplayOrientationOf(const AVStream& stream);
// From a display matrix alone (nine 16.16 values, as the container stores it).
TDisplayOrientation OrientationOfMatrix(const int32_t matrix[9]);

// A video stream's picture as it is shown: its size once upright and its
// display aspect (width over height as shown). The container's pixel aspect
// wins over the stream's own, as players take it; with neither, the upright
// size's own ratio; 0 when the size is not known. The engine works with
// these for its input, and the probe reports the same.
struct TShownPicture {
  int Width = 0;
  int Height = 0;
  float DisplayAspect = 0;
};
TShownPicture ShownPictureOf(const AVStream& stream);

// Width and height of the picture once upright.
inline void UprightSize(const TDisplayOrientation& turn, int& width, int& height) {
  if (turn.Transposed) {
    const int w = width;
    width = height;
    height = w;
  }
}

// Turns Picture upright into Upright, (re)allocated when its size or format
// differs; the picture's times and flags go with it. Pixel formats the copy
// cannot walk sample by sample are first converted to 4:4:4 YUV through
// Converter. Returns false when memory or the converter fails.
bool TurnUpright(const AVFrame& picture, const TDisplayOrientation& turn, binding::FramePtr& upright,
                 binding::SwsContextPtr& converter, binding::FramePtr& converted);

}  // namespace engine
