/*
 * Fills an encoder's colour description from a source's codec parameters, reads HDR transfers and
 * bit depths, copies HDR side data between streams and builds the flat-colours warning. Each
 * colour field is copied only where no option has set it, and any source value outside the
 * library's list becomes unspecified. The range depends on whether the source and encoder layouts
 * are full-range JPEG ones. Side data is copied only where the output stream lacks that type.
 */
#include "engine/VideoColour.h"

#include <algorithm>

extern "C" {
#include <libavutil/mastering_display_metadata.h>
#include <libavutil/pixdesc.h>
}

#include "binding/AVFormatHlpr.h"
#include "binding/AVUtilHlpr.h"

namespace engine {

namespace {

// These layouts carry full range in the format itself, whatever color_range says.
bool FullRangeLayout(AVPixelFormat format) {
  return format == AV_PIX_FMT_YUVJ420P || format == AV_PIX_FMT_YUVJ422P || format == AV_PIX_FMT_YUVJ444P ||
         format == AV_PIX_FMT_YUVJ440P || format == AV_PIX_FMT_YUVJ411P;
}

}  // namespace

void CarryColourDescription(const AVCodecParameters& source, AVPixelFormat sourceFormat, AVCodecContext& encoder) {
  if (encoder.color_primaries == AVCOL_PRI_UNSPECIFIED)
    encoder.color_primaries = KnownColourValue(source.color_primaries, AVCOL_PRI_NB, AVCOL_PRI_UNSPECIFIED);
  if (encoder.color_trc == AVCOL_TRC_UNSPECIFIED)
    encoder.color_trc = KnownColourValue(source.color_trc, AVCOL_TRC_NB, AVCOL_TRC_UNSPECIFIED);
  if (encoder.colorspace == AVCOL_SPC_UNSPECIFIED)
    encoder.colorspace = KnownColourValue(source.color_space, AVCOL_SPC_NB, AVCOL_SPC_UNSPECIFIED);
  // A range set by an option is kept.
  if (encoder.color_range != AVCOL_RANGE_UNSPECIFIED) return;
  // A JPEG source into a plain layout gets video range. A JPEG source into a JPEG layout stays
  // unspecified, since the layout implies full range. Any other source copies its own range.
  if (FullRangeLayout(sourceFormat) && !FullRangeLayout(encoder.pix_fmt))
    encoder.color_range = AVCOL_RANGE_MPEG;  // the scaler narrows it
  else if (!FullRangeLayout(sourceFormat))
    encoder.color_range = KnownColourValue(source.color_range, AVCOL_RANGE_NB, AVCOL_RANGE_UNSPECIFIED);
}

bool IsHdrTransfer(AVColorTransferCharacteristic transfer) {
  return transfer == AVCOL_TRC_SMPTE2084 || transfer == AVCOL_TRC_ARIB_STD_B67;
}

int BitDepthOf(AVPixelFormat format) {
  const AVPixFmtDescriptor* descriptor = binding::AVUtilHlpr->av_pix_fmt_desc_get(format);
  // Takes the depth of the first component: yuv420p10 gives 10, yuv420p gives 8. With no
  // descriptor or no components it falls back to 8.
  return descriptor && descriptor->nb_components > 0 ? descriptor->comp[0].depth : 8;
}

void CarryHdrSideData(const AVStream& source, AVStream& output) {
  for (const AVPacketSideDataType type : {AV_PKT_DATA_MASTERING_DISPLAY_METADATA, AV_PKT_DATA_CONTENT_LIGHT_LEVEL}) {
    size_t size = 0;
    const uint8_t* data = binding::AVFormatHlpr->av_stream_get_side_data(&source, type, &size);
    // Missing or empty data and a type the output already holds are skipped, so earlier side data
    // is never replaced. A failed allocation simply drops that type.
    if (!data || size == 0 || binding::AVFormatHlpr->av_stream_get_side_data(&output, type, nullptr)) continue;
    if (uint8_t* copy = binding::AVFormatHlpr->av_stream_new_side_data(&output, type, size))
      std::copy(data, data + size, copy);
  }
}

std::string FlatColoursWarning(const AVCodecParameters& source, AVPixelFormat outputFormat) {
  const AVColorTransferCharacteristic transfer =
      KnownColourValue(source.color_trc, AVCOL_TRC_NB, AVCOL_TRC_UNSPECIFIED);
  // A PQ source into yuv420p gets the warning; into yuv420p10 the result is empty. A non-HDR or
  // unknown transfer never warns.
  if (!IsHdrTransfer(transfer) || BitDepthOf(outputFormat) >= 10) return {};
  return std::string("HDR pictures (") + (transfer == AVCOL_TRC_SMPTE2084 ? "PQ" : "HLG") +
         ") into 8-bit video: colours will look flat";
}

}  // namespace engine
