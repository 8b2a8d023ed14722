#include "engine/StreamLimits.h"

#include <algorithm>

#include "binding/AVUtilHlpr.h"
#include "binding/Messages.h"

namespace engine {

using binding::FormatMessage;

namespace {

bool Known(AVRational rate) { return rate.num > 0 && rate.den > 0; }

// At most 1000 frames per second and at least one per 1000 seconds.
bool Plausible(AVRational rate) {
  return Known(rate) && rate.num <= int64_t{1000} * rate.den && rate.den <= int64_t{1000} * rate.num;
}

bool Absurd(AVRational rate) {
  return Known(rate) && (rate.num > int64_t{kAbsurdFrameRate} * rate.den ||
                         rate.den > int64_t{kAbsurdFrameRate} * rate.num);
}

// Bytes of the largest plane of a Width x Height picture of Desc: each
// component's step (bytes per pixel in its plane) over its plane's size,
// chroma planes subsampled (rounded up) as the format says.
int64_t LargestPlaneBytes(const AVPixFmtDescriptor& desc, int width, int height) {
  int64_t largest = 0;
  for (int c = 0; c < desc.nb_components; ++c) {
    const bool chroma = (c == 1 || c == 2) && !(desc.flags & AV_PIX_FMT_FLAG_RGB);
    const int64_t w = chroma ? -((-int64_t{width}) >> desc.log2_chroma_w) : width;
    const int64_t h = chroma ? -((-int64_t{height}) >> desc.log2_chroma_h) : height;
    largest = std::max(largest, w * desc.comp[c].step * h);
  }
  return largest;
}

}  // namespace

std::string ImplausibleStreamReason(const AVStream& stream) {
  const AVCodecParameters& p = *stream.codecpar;
  switch (p.codec_type) {
    case AVMEDIA_TYPE_AUDIO:
      if (p.sample_rate < 0 || p.sample_rate > kMaxSampleRate)
        return FormatMessage("sample rate %d Hz is out of range (at most %d)", p.sample_rate, kMaxSampleRate);
      if (p.ch_layout.nb_channels < 0 || p.ch_layout.nb_channels > kMaxChannels)
        return FormatMessage("%d channels are out of range (at most %d)", p.ch_layout.nb_channels, kMaxChannels);
      return {};
    case AVMEDIA_TYPE_VIDEO:
      if (p.width < 0 || p.height < 0 || p.width > kMaxPictureSide || p.height > kMaxPictureSide ||
          int64_t{p.width} * p.height > kMaxPicturePixels)
        return FormatMessage("picture size %dx%d is out of range (at most %dx%d)", p.width, p.height,
                             kMaxPictureSide, static_cast<int>(kMaxPicturePixels / kMaxPictureSide));
      if (p.format >= 0) {
        const auto format = static_cast<AVPixelFormat>(p.format);
        if (const AVPixFmtDescriptor* desc = binding::AVUtilHlpr->av_pix_fmt_desc_get(format)) {
          const int64_t plane = LargestPlaneBytes(*desc, p.width, p.height);
          if (plane > kMaxPlaneBytes)
            return FormatMessage("picture %dx%d in %s needs %d MiB in one plane (at most %d MiB)", p.width, p.height,
                                 desc->name, static_cast<int>(plane >> 20), static_cast<int>(kMaxPlaneBytes >> 20));
        }
      }
      // The average rate is the file's own statement (the real rate may be
      // the inverse of a fine time base); a cover picture has no rate.
      if (!(stream.disposition & AV_DISPOSITION_ATTACHED_PIC) && Absurd(stream.avg_frame_rate) &&
          !Plausible(stream.r_frame_rate))
        return FormatMessage("frame rate %d/%d is out of range", stream.avg_frame_rate.num, stream.avg_frame_rate.den);
      return {};
    default:
      return {};
  }
}

AVRational PlausibleFrameRate(const AVStream& stream) {
  if (Plausible(stream.r_frame_rate)) return stream.r_frame_rate;
  if (Plausible(stream.avg_frame_rate)) return stream.avg_frame_rate;
  return AVRational{0, 0};
}

}  // namespace engine
