// A copied video stream keeps how its source's track shows the pictures:
// the display matrix (a phone's portrait clip stays upright), the pixel
// aspect (an anamorphic picture keeps its shown width), the colour
// description and HDR10's mastering display and light levels. The packets
// alone carry none of these into a new container.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
}

namespace engine {

// Sets on Output, whose parameters were copied from Source's, what Source's
// track says of its pictures. Call before the output's header is written.
void CarryCopiedPictureShape(const AVStream& source, AVStream& output);

}  // namespace engine
