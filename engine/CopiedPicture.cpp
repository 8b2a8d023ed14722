#include "engine/CopiedPicture.h"

#include <algorithm>

#include "binding/AVFormatHlpr.h"
#include "engine/VideoColour.h"

namespace engine {

namespace {

// A display matrix is nine 32-bit numbers; anything else is no matrix.
constexpr size_t kDisplayMatrixSize = 9 * sizeof(int32_t);

bool Usable(AVRational aspect) { return aspect.num > 0 && aspect.den > 0; }

}  // namespace

void CarryCopiedPictureShape(const AVStream& source, AVStream& output) {
  AVCodecParameters& parameters = *output.codecpar;
  size_t size = 0;
  const uint8_t* matrix =
      binding::AVFormatHlpr->av_stream_get_side_data(&source, AV_PKT_DATA_DISPLAYMATRIX, &size);
  if (matrix && size == kDisplayMatrixSize &&
      !binding::AVFormatHlpr->av_stream_get_side_data(&output, AV_PKT_DATA_DISPLAYMATRIX, nullptr))
    if (uint8_t* copy = binding::AVFormatHlpr->av_stream_new_side_data(&output, AV_PKT_DATA_DISPLAYMATRIX, size))
      std::copy(matrix, matrix + size, copy);

  // The container's pixel aspect where it records one (what players use),
  // else the stream's; the muxer refuses the two when they disagree.
  const AVRational aspect = Usable(source.sample_aspect_ratio)            ? source.sample_aspect_ratio
                            : Usable(source.codecpar->sample_aspect_ratio) ? source.codecpar->sample_aspect_ratio
                                                                            : AVRational{0, 1};
  output.sample_aspect_ratio = aspect;
  parameters.sample_aspect_ratio = aspect;

  // Colour values a header gave outside the library's list are not passed on.
  parameters.color_range = KnownColourValue(parameters.color_range, AVCOL_RANGE_NB, AVCOL_RANGE_UNSPECIFIED);
  parameters.color_primaries = KnownColourValue(parameters.color_primaries, AVCOL_PRI_NB, AVCOL_PRI_UNSPECIFIED);
  parameters.color_trc = KnownColourValue(parameters.color_trc, AVCOL_TRC_NB, AVCOL_TRC_UNSPECIFIED);
  parameters.color_space = KnownColourValue(parameters.color_space, AVCOL_SPC_NB, AVCOL_SPC_UNSPECIFIED);
  CarryHdrSideData(source, output);
}

}  // namespace engine
