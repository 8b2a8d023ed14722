/*
 * Wraps the library's picture scaler around pictures whose planes belong to the engine. Create
 * allocates a scaling context, a one-byte anchor buffer and two reusable frames, then sets the
 * source and target size and format, the flags and the thread count as options and initialises the
 * context. Scale points the two frames at the caller's planes for a single call and lets go of
 * them again before returning. Any failure in Create gives null, so a PictureScaler that exists is
 * always initialised.
 */
#include "engine/PictureScaler.h"

#include "binding/AVUtilHlpr.h"
#include "binding/SwScaleHlpr.h"
#include "engine/FFMpegException.h"
#include "engine/Messages.h"

namespace engine {

std::unique_ptr<PictureScaler> PictureScaler::Create(const PictureGeometry& from, const PictureGeometry& to,
                                                     int flags, int threads) {
  auto scaler = std::make_unique<PictureScaler>(from, to);
  scaler->context_.reset(binding::SwScaleHlpr->sws_alloc_context());
  scaler->anchor_.reset(binding::AVUtilHlpr->av_buffer_alloc(1));
  scaler->source_.reset(binding::AVUtilHlpr->av_frame_alloc());
  scaler->target_.reset(binding::AVUtilHlpr->av_frame_alloc());
  SwsContext* context = scaler->context_.get();
  // A failed allocation gives null, the same answer as a refusal: the unique_ptr frees whatever
  // parts were made.
  if (!context || !scaler->anchor_ || !scaler->source_ || !scaler->target_) return nullptr;
  const auto set = [context](const char* name, int64_t value) {
    return binding::AVUtilHlpr->av_opt_set_int(context, name, value, 0) >= 0;
  };
  const bool set_all = set("srcw", from.Width) && set("srch", from.Height) && set("src_format", from.Format) &&
                       set("dstw", to.Width) && set("dsth", to.Height) && set("dst_format", to.Format) &&
                       set("sws_flags", flags) && set("threads", threads < 1 ? 1 : threads);
  // Each setter stops the && chain at its first failure; a thread count below 1, e.g. 0, is sent
  // as 1.
  if (!set_all || binding::SwScaleHlpr->sws_init_context(context, nullptr, nullptr) < 0) return nullptr;
  return scaler;
}

void PictureScaler::Wrap(AVFrame* frame, const binding::legacy::AVPicture& picture,
                         const PictureGeometry& geometry) const {
  binding::AVUtilHlpr->av_frame_unref(frame);
  for (int plane = 0; plane < 4; ++plane) {
    frame->data[plane] = picture.data[plane];
    frame->linesize[plane] = picture.linesize[plane];
  }
  frame->width = geometry.Width;
  frame->height = geometry.Height;
  frame->format = geometry.Format;
  // The frame references the one-byte anchor, not the planes, so the scaler treats it as
  // reference-counted. Unref then drops only that reference and leaves the engine's planes alone.
  frame->buf[0] = binding::AVUtilHlpr->av_buffer_ref(anchor_.get());
  if (!frame->buf[0]) throw FFMpegException(msg::kAvMallocFail);
}

void PictureScaler::Scale(const binding::legacy::AVPicture& from, const binding::legacy::AVPicture& to) {
  Wrap(source_.get(), from, from_);
  Wrap(target_.get(), to, to_);
  const int result = binding::SwScaleHlpr->sws_scale_frame(context_.get(), target_.get(), source_.get());
  // Both frames are released before the result is checked, so even after a failed scale they no
  // longer point at the caller's planes.
  binding::AVUtilHlpr->av_frame_unref(source_.get());
  binding::AVUtilHlpr->av_frame_unref(target_.get());
  if (result < 0) throw FFMpegException(msg::kAvMallocFail);
}

}  // namespace engine
