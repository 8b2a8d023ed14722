// The per-frame hook steps of pre-processing: which frames the hook modules
// see (the before-hook handler or the time ranges), and the bitmap hook that
// hands each frame to the component's handler as a 24-bit BGR bitmap.
#include <cstring>

#include "binding/legacy/Picture.h"
#include "engine/FFmpeg.h"
#include "engine/Messages.h"

namespace engine {

namespace legacy = binding::legacy;

// The text for a handler's exception that carries no message.
constexpr const char* kUnknownError = "Unknown error";

void TCustomFFmpeg::UpdateHookAction(int64_t pts) {
  // With a bitmap hook in place, the hook modules do not decide; once hooks are switched off,
  // every later call returns here.
  if (CustomHookHandler || !Options.UsingVHook) return;
  if (BeforeHookHandler) {
    try {
      BeforeHookHandler(this, pts, Counters.CurrentHookAction);
    } catch (const std::exception& error) {
      if (LogHandler) Log(0, msg::kBeforeHookError + std::string(error.what()));
      // A handler that throws counts as a stop, so the hooks are switched off for the rest of the
      // run.
      Counters.CurrentHookAction = THookAction::haStop;
    } catch (...) {  // a handler may raise anything; none ends the run
      if (LogHandler) Log(0, msg::kBeforeHookError + std::string(kUnknownError));
      Counters.CurrentHookAction = THookAction::haStop;
    }
    if (Counters.CurrentHookAction == THookAction::haStop) Options.UsingVHook = 0;
  } else if (!Options.HookRanges.empty()) {
    // A pts that falls in no range skips the modules for this frame.
    Counters.CurrentHookAction = THookAction::haIgnore;
    const int last = static_cast<int>(Options.HookRanges.size()) - 1;
    // The search resumes at the last matched range, which assumes the ranges are in increasing
    // order and pts only grows. For example, with ranges 0–1 s and 5–6 s, a pts of 3 s matches
    // neither range and gives haIgnore. A pts of 7 s lies past the end of the last range and gives
    // haStop.
    for (int i = Counters.HookRangeIndex; i <= last; ++i) {
      if (Options.HookRanges[i].Start <= pts && pts <= Options.HookRanges[i].End) {
        Counters.HookRangeIndex = i;
        Counters.CurrentHookAction = THookAction::haContinue;
        break;
      }
      if (i == last && Options.HookRanges[i].End < pts) {
        Counters.CurrentHookAction = THookAction::haStop;
        Options.UsingVHook = 0;
      }
    }
  }
}

void TCustomFFmpeg::RunBitmapHook(binding::legacy::AVPicture& work, AVPixelFormat format, int width, int height,
                                  int64_t pts) {
  TTranscodeRun& run = *run_;
  // The bitmap is made once per run, at the size of the first frame; later frames are clipped to
  // it.
  if (!run.HookBitmap) run.HookBitmap = std::make_unique<platform::TBitmap>(width, height);
  bool failed = false;

  // The picture as packed BGR: the frame itself when it already is, else a copy.
  legacy::AVPicture rgb;
  const bool isBgr = format == AV_PIX_FMT_BGR24;
  // A BGR24 frame is shared rather than copied, so the handler's edits land directly in the frame
  // and no conversion back is needed.
  if (isBgr) {
    rgb = work;
  } else {
    const int size = legacy::avpicture_get_size(AV_PIX_FMT_BGR24, width, height);
    // The buffer only grows; if allocation fails, its size drops to 0 and the conversion below is
    // refused.
    if (size > 0 && (!run.HookRgbBuffer || run.HookRgbBufferSize < size)) {
      run.HookRgbBuffer.reset(static_cast<uint8_t*>(binding::AVUtilHlpr->av_malloc(static_cast<size_t>(size))));
      run.HookRgbBufferSize = run.HookRgbBuffer ? size : 0;
    }
    // The cached context is handed over and comes back either reused or replaced, which keeps one
    // conversion context per run.
    run.ToRgbContext.reset(binding::SwScaleHlpr->sws_getCachedContext(run.ToRgbContext.release(), width, height, format,
                                                                      width, height, AV_PIX_FMT_BGR24, SWS_BICUBIC,
                                                                      nullptr, nullptr, nullptr));
    if (!run.ToRgbContext || !run.HookRgbBuffer) {
      if (LogHandler) Log(0, msg::kToRgbContextError);
      failed = true;
    } else {
      legacy::avpicture_fill(&rgb, run.HookRgbBuffer.get(), AV_PIX_FMT_BGR24, width, height);
      binding::SwScaleHlpr->sws_scale(run.ToRgbContext.get(), work.data, work.linesize, 0, height, rgb.data,
                                      rgb.linesize);
    }
  }

  if (!failed) {
    platform::TBitmap& bitmap = *run.HookBitmap;
    const int rows = std::min(height, bitmap.Height());
    // Copies at most the smaller of the frame and the bitmap, at 3 bytes per pixel: a 640×480
    // frame into a 320×240 bitmap copies 240 rows of 960 bytes.
    const size_t rowBytes = static_cast<size_t>(std::min(width, bitmap.Width())) * 3;
    for (int r = 0; r < rows; ++r) std::memcpy(bitmap.ScanLine(r), rgb.data[0] + r * rgb.linesize[0], rowBytes);
    // The handler can clear update to keep the frame as it was, or set failed to switch the bitmap
    // hook off.
    bool update = true;
    bitmap.Lock();
    try {
      CustomHookHandler(this, bitmap, Counters.HookFrameNumber, pts, update, failed);
    } catch (const std::exception& error) {
      if (LogHandler) Log(0, msg::kCustomHookError + std::string(error.what()));
      // A throwing handler leaves the frame untouched, but the run goes on.
      update = false;
    } catch (...) {  // the canvas is unlocked and the frame goes on whatever was raised
      if (LogHandler) Log(0, msg::kCustomHookError + std::string(kUnknownError));
      update = false;
    }
    bitmap.Unlock();
    if (update) {
      // For a BGR24 frame, this copy writes straight into the frame's own planes.
      for (int r = 0; r < rows; ++r) std::memcpy(rgb.data[0] + r * rgb.linesize[0], bitmap.ScanLine(r), rowBytes);
      if (!isBgr) {
        // The way back needs its own cached context, because the source and target formats are
        // swapped.
        run.FromRgbContext.reset(binding::SwScaleHlpr->sws_getCachedContext(run.FromRgbContext.release(), width, height,
                                                                            AV_PIX_FMT_BGR24, width, height, format,
                                                                            SWS_BICUBIC, nullptr, nullptr, nullptr));
        if (!run.FromRgbContext) {
          if (LogHandler) Log(0, msg::kFromRgbContextError);
          failed = true;
        } else {
          binding::SwScaleHlpr->sws_scale(run.FromRgbContext.get(), rgb.data, rgb.linesize, 0, height, work.data,
                                          work.linesize);
        }
      }
    }
  }

  if (failed) {
    // Failures in conversion and failures the handler reports are handled alike: the bitmap hook
    // and the modules are off for the rest of the run.
    CustomHookHandler = nullptr;
    Counters.CurrentHookAction = THookAction::haStop;
    Options.UsingVHook = 0;
  }
}

}  // namespace engine
