// The video output path: pre-processing of each decoded picture
// (deinterlacing, frame hooks), then per output stream frame-rate
// synchronisation by dropping or duplicating, crop, scale, pad and encoding.
#include <algorithm>
#include <cmath>

#include "binding/Messages.h"
#include "binding/MyUtilHlpr.h"
#include "binding/legacy/Picture.h"
#include "engine/FFmpeg.h"
#include "engine/Messages.h"
#include "engine/PicturePlacement.h"
#include "engine/Timestamps.h"

namespace engine {

using binding::FormatMessage;
namespace legacy = binding::legacy;

namespace {

// The time of a decoded picture, in microseconds: its own timestamp when the
// decoder passes one on. The packet that released it is later than the
// picture when the decoder holds pictures back.
int64_t PictureTime(const OutputStreamState& ost, const InputStreamState& ist, const AVFrame& picture) {
  if (ost.SyncInput != &ist || picture.best_effort_timestamp == AV_NOPTS_VALUE) return ost.SyncInput->Pts;
  return Rescale(picture.best_effort_timestamp, ist.Stream->time_base, kMicroseconds);
}

// Keeps a copy of the picture just encoded, to fill the slots before the next.
void KeepLastPicture(OutputStreamState& ost, const legacy::AVPicture& picture) {
  const AVCodecContext* enc = ost.Codec;
  if (!ost.LastPicture) {
    binding::FramePtr last(binding::AVUtilHlpr->av_frame_alloc());
    if (!last) return;
    last->format = enc->pix_fmt;
    last->width = enc->width;
    last->height = enc->height;
    if (binding::AVUtilHlpr->av_frame_get_buffer(last.get(), 0) < 0) return;  // gaps show the next picture
    ost.LastPicture = std::move(last);
  }
  legacy::AVPicture last = legacy::PictureOf(ost.LastPicture.get());
  legacy::av_picture_copy(&last, &picture, enc->pix_fmt, enc->width, enc->height);
}

}  // namespace

void TCustomFFmpeg::PreprocessVideoFrame(InputStreamState& ist, AVFrame* picture) {
  ++Counters.HookFrameNumber;
  const int64_t frameTime = ist.Pts;
  UpdateHookAction(frameTime);
  const AVPixelFormat format = static_cast<AVPixelFormat>(picture->format);
  const int width = picture->width, height = picture->height;
  const bool runModules = Options.UsingVHook && Counters.CurrentHookAction == THookAction::haContinue;
  // Interlaced: the decoder marks the picture, or the container records
  // the field order of a source whose decoder does not say.
  const AVFieldOrder fields = ist.Stream->codecpar->field_order;
  const bool interlaced = picture->interlaced_frame || (fields != AV_FIELD_UNKNOWN && fields != AV_FIELD_PROGRESSIVE);
  const bool deinterlace = Options.Deinterlace || (Options.DeinterlaceInterlaced && interlaced);
  if (!deinterlace && !CustomHookHandler && !runModules) return;

  // A work copy in the hook buffer: hooks and the deinterlacer never write
  // into the decoder's own picture, which later pictures may be decoded from.
  TTranscodeRun& run = *run_;
  const int size = legacy::avpicture_get_size(format, width, height);
  if (size > 0 && (!run.HookBuffer || run.HookBufferSize < size)) {
    run.HookBuffer.reset(static_cast<uint8_t*>(binding::AVUtilHlpr->av_malloc(static_cast<size_t>(size))));
    run.HookBufferSize = run.HookBuffer ? size : 0;
  }
  if (size <= 0 || !run.HookBuffer) {
    if (LogHandler) Log(0, msg::kHookBufferMallocError);
    return;
  }
  legacy::AVPicture work;
  legacy::avpicture_fill(&work, run.HookBuffer.get(), format, width, height);
  const legacy::AVPicture decoded = legacy::PictureOf(picture);
  bool copied = false;
  if (deinterlace) {
    if (legacy::avpicture_deinterlace(&work, &decoded, format, width, height) < 0)
      Log(0, msg::kDeinterlaceError);  // the frame goes on as decoded
    else
      copied = true;
  }
  if (!copied) {
    if (!CustomHookHandler && !runModules) return;
    legacy::av_picture_copy(&work, &decoded, format, width, height);
  }

  if (CustomHookHandler) {
    RunBitmapHook(work, format, width, height, frameTime);
  } else if (Options.UsingVHook && Counters.CurrentHookAction == THookAction::haContinue) {
    QuorvaneHookPicture hookPicture;
    for (int i = 0; i < 4; ++i) {
      hookPicture.data[i] = work.data[i];
      hookPicture.linesize[i] = work.linesize[i];
    }
    ProcessFrameHooks(Options.HookList, &hookPicture, format, width, height, frameTime);
  }
  legacy::SetPicture(picture, work);
  // A deinterlaced picture is a whole one: the encoder codes it so.
  if (copied && deinterlace) picture->interlaced_frame = 0;
}

void TCustomFFmpeg::OutputVideo(OutputStreamState& ost, InputStreamState& ist, AVFrame* picture, int& frameSize) {
  AVCodecContext* enc = ost.Codec;
  frameSize = 0;
  PicturePlacement placement;

  const double tb = av_q2d(enc->time_base);
  const bool sync = Options.VideoSyncMethod > 0 || (Options.VideoSyncMethod != 0 && tb > 0.001);
  const double ipts = static_cast<double>(PictureTime(ost, ist, *picture) - Options.StartTime) / 1000000.0;
  if (sync) {
    const double vdelta = ipts / tb - static_cast<double>(ost.SyncOpts);
    if (Options.VideoSyncMethod == 2) {
      if (vdelta < -1.1)
        placement.Copies = 0;
      else
        ost.SyncOpts = std::llrint(ipts / tb);
    } else {
      const bool sameRate = ist.FrameTimeBase.num > 0 && std::abs(av_q2d(ist.FrameTimeBase) / tb - 1.0) < 0.001;
      placement = PlacePicture(ipts / tb, ost.SyncOpts, ost.LastPicture != nullptr, sameRate);
    }
    if (placement.Copies == 0) {
      ++Counters.FramesDrop;
      if (Options.Verbose > 2 && LogHandler) Log(1, "*** drop!");
    } else if (placement.Fill + placement.Copies > 1) {
      Counters.FramesDup += placement.Fill + placement.Copies - 1;
      if (Options.Verbose > 2 && LogHandler)
        Log(1, FormatMessage("*** %d dup!", placement.Fill + placement.Copies - 1));
    }
  } else {
    ost.SyncOpts = std::llrint(ipts / tb);
  }
  if (placement.Copies == 0) return;

  // The slots before the picture come first, so limits cut at the end.
  int count = std::min(placement.Fill + placement.Copies, Options.MaxFrames[ckVideo] - ost.FrameNumber);
  // Pictures the decoder still held when the time limit was reached are not
  // shown: only those that start before the limit are encoded.
  if (Options.RecordingTime != INT64_MAX && tb > 0) {
    const auto limit =
        static_cast<int64_t>(std::ceil(static_cast<double>(Options.RecordingTime) / 1000000.0 / tb - 1e-6));
    count = static_cast<int>(std::clamp<int64_t>(limit - ost.SyncOpts, 0, count));
  }
  if (count <= 0) return;

  legacy::AVPicture input = legacy::PictureOf(picture);
  legacy::AVPicture formatted = input;
  const AVPixelFormat decFormat = static_cast<AVPixelFormat>(picture->format);
  if (ost.VideoCrop) {
    if (legacy::av_picture_crop(&formatted, &input, decFormat, ost.CropTop, ost.CropLeft) < 0) {
      Log(0, msg::kErrorCroppingPicture);
      return;
    }
  }

  legacy::AVPicture final = formatted;
  const legacy::AVPicture* padSource = &formatted;
  legacy::AVPicture temp;
  if (ost.TempPicture) temp = legacy::PictureOf(ost.TempPicture.get());
  legacy::AVPicture scaleTarget = temp;
  if (ost.VideoPad) {
    final = temp;
    if (ost.VideoResample &&
        legacy::av_picture_crop(&scaleTarget, &temp, enc->pix_fmt, ost.PadTop, ost.PadLeft) < 0) {
      Log(0, msg::kErrorPaddingPicture);
      return;
    }
  }
  if (ost.VideoResample) {
    padSource = nullptr;
    final = temp;
    binding::SwScaleHlpr->sws_scale(ost.ScaleContext.get(), formatted.data, formatted.linesize, 0,
                                    ost.ResampleHeight, scaleTarget.data, scaleTarget.linesize);
  }
  if (ost.VideoPad)
    legacy::av_picture_pad(&final, padSource, enc->height, enc->width, enc->pix_fmt, ost.PadTop, ost.PadBottom,
                           ost.PadLeft, ost.PadRight, Options.PadColor.data());

  binding::FramePtr& reused = run_->EncodeFrame;
  if (!reused) reused.reset(binding::AVUtilHlpr->av_frame_alloc());
  if (!reused) throw FFMpegException(msg::kAvMallocFail);
  AVFrame* frame = reused.get();
  const AVCodecContext* options = Options.CodecOptionSets[ckVideo].get();
  const bool interlacedCoding =
      options && (options->flags & (AV_CODEC_FLAG_INTERLACED_DCT | AV_CODEC_FLAG_INTERLACED_ME));

  for (int i = 0; i < count; ++i) {
    // After a stop, the pictures the decoder still held are written as the
    // end of the run flushes them, without the copies that would fill a gap
    // before them (their times are kept): the stop ends the file at once
    // however wide a gap, and loses no picture that was read.
    if (StopRequested && i < placement.Fill) {
      ++ost.SyncOpts;
      continue;
    }
    if (i > 0) platform::TThread::PauseGate();
    // The encoder copies a frame that owns no buffers, so the scratch
    // pictures can be reused for the next frame at once.
    binding::AVUtilHlpr->av_frame_unref(frame);
    legacy::SetPicture(frame, i < placement.Fill ? legacy::PictureOf(ost.LastPicture.get()) : final);
    frame->format = enc->pix_fmt;
    frame->width = enc->width;
    frame->height = enc->height;
    frame->sample_aspect_ratio = enc->sample_aspect_ratio;
    frame->interlaced_frame = picture->interlaced_frame;
    if (interlacedCoding)
      frame->top_field_first = Options.TopFieldFirst != -1 ? Options.TopFieldFirst : picture->top_field_first;
    // A decoder that reports no quality (0) leaves the output stream's own.
    frame->quality =
        static_cast<int>(std::nearbyint(Options.SameQuality && ist.Quality > 0 ? ist.Quality : ost.Quality));
    frame->pict_type = Options.MeThreshold == 0 ? AV_PICTURE_TYPE_NONE : picture->pict_type;
    frame->pts = ost.SyncOpts;
    AVPacket* packet = EncodedPacket(ost);
    const int result = legacy::avcodec_encode_video(*ost.Encoder, packet, frame);
    legacy::SetPicture(frame, legacy::AVPicture{});
    if (result < 0) throw FFMpegException(msg::kVideoEncodingFailed);
    WriteEncodedPacket(ost, packet);
    if (result > 0) frameSize = result;
    ++ost.SyncOpts;
    ++ost.FrameNumber;
  }
  if (sync && Options.VideoSyncMethod != 2) KeepLastPicture(ost, final);
}

}  // namespace engine
