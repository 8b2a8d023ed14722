// Scales pictures of one size and pixel format to another. With more than one
// thread the library's scaler works on bands of output rows at once; every
// band is scaled from the whole source, so the picture is the same as with one.
#pragma once

#include <memory>

#include "binding/Ownership.h"
#include "binding/legacy/Picture.h"

namespace engine {

struct PictureGeometry {
  int Width = 0;
  int Height = 0;
  AVPixelFormat Format = AV_PIX_FMT_NONE;
};

class PictureScaler {
 public:
  // Null when the scaler refuses the sizes, formats or flags.
  static std::unique_ptr<PictureScaler> Create(const PictureGeometry& from, const PictureGeometry& to, int flags,
                                               int threads);
  // Scales From, a picture of the source geometry, into To, one of the
  // target's. Throws when the scaler cannot allocate what it needs.
  void Scale(const binding::legacy::AVPicture& from, const binding::legacy::AVPicture& to);

  PictureScaler(const PictureGeometry& from, const PictureGeometry& to) : from_(from), to_(to) {}

 private:
  // Points Frame at Picture without copying it: the scaler takes frames that
  // reference a buffer, and the planes belong to the engine.
  void Wrap(AVFrame* frame, const binding::legacy::AVPicture& picture, const PictureGeometry& geometry) const;

  PictureGeometry from_, to_;
  binding::SwsContextPtr context_;
  binding::BufferPtr anchor_;  // the buffer the wrapping frames reference
  binding::FramePtr source_, target_;
};

}  // namespace engine
