#include "engine/StreamLimits.h"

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
