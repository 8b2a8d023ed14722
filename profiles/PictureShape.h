// The picture's shape in the output: the frame size, pixel aspect and black
// bands that keep a picture's displayed shape within an output entry's
// frame size.
#pragma once

#include <string>

#include "component/OptionRecords.h"

namespace profiles {

// What the task builder knows of the source picture, turned upright.
struct TSourcePicture {
  int Width = 0;              // 0: no video, or a size not known
  int Height = 0;
  double DisplayAspect = 0;   // width over height as shown; 0: not known
};

enum class TShapeMode {
  PixelAspect,   // the frame size stays; the output's pixel aspect carries the shape
  SquarePixels,  // square pixels: the side that would be too long is reduced
  LetterBox,     // square pixels in the whole frame size, black bands around the picture
};

// The largest even size of Aspect (width over height) inside Width x Height.
void FitInside(double aspect, int width, int height, int& fitWidth, int& fitHeight);

// Completes Options (read from the window, its frame size and aspect text
// already set) so the picture shows at Aspect (width over height, 0: leave
// the options as they are). The entry's frame size is Options.FrameSize when
// it is "WxH", else the source's. Sets FrameSize, AspectRatio and, for
// LetterBox, the four pads.
void ShapePicture(TShapeMode mode, double aspect, const TSourcePicture& source, component::TOutputOptions& options);

// The aspect an aspect-list index asks for: 0 ("Original") the source's own,
// 1 4:3, 2 16:9; 0 (none) for any other index or an unknown source.
double ChosenAspect(int aspectIndex, const TSourcePicture& source);

}  // namespace profiles
