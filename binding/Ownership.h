// RAII owners for objects and memory of the bound media libraries: each frees
// through the library's own entry point.
#pragma once

#include <cstdio>
#include <memory>

#include "binding/AVCodecHlpr.h"
#include "binding/AVFormatHlpr.h"
#include "binding/AVUtilHlpr.h"
#include "binding/MyUtilHlpr.h"
#include "binding/SwResampleHlpr.h"
#include "binding/SwScaleHlpr.h"

namespace binding {

// Each deleter checks its entry: after UnloadLibraries the library and what
// it allocated are gone, and nothing may call into it.
struct LibFree {
  void operator()(void* block) const {
    if (AVUtilHlpr->av_free) AVUtilHlpr->av_free(block);
  }
};
struct CodecContextFree {
  void operator()(AVCodecContext* context) const {
    if (AVCodecHlpr->avcodec_free_context) AVCodecHlpr->avcodec_free_context(&context);
  }
};
struct FormatContextFree {
  void operator()(AVFormatContext* context) const {
    if (AVFormatHlpr->avformat_free_context) AVFormatHlpr->avformat_free_context(context);
  }
};
// An opened input: closed (and its I/O with it) rather than merely freed.
struct InputContextClose {
  void operator()(AVFormatContext* context) const {
    if (AVFormatHlpr->avformat_close_input) AVFormatHlpr->avformat_close_input(&context);
  }
};
struct SwsContextFree {
  void operator()(SwsContext* context) const {
    if (SwScaleHlpr->sws_freeContext) SwScaleHlpr->sws_freeContext(context);
  }
};

struct FrameFree {
  void operator()(AVFrame* frame) const {
    if (AVUtilHlpr->av_frame_free) AVUtilHlpr->av_frame_free(&frame);
  }
};
struct PacketFree {
  void operator()(AVPacket* packet) const {
    if (AVCodecHlpr->av_packet_free) AVCodecHlpr->av_packet_free(&packet);
  }
};
struct SwrContextFree {
  void operator()(SwrContext* context) const {
    if (SwResampleHlpr->swr_free) SwResampleHlpr->swr_free(&context);
  }
};

// A file opened with the C-runtime module's fopen.
struct CFileClose {
  void operator()(FILE* file) const {
    if (MyUtilHlpr->fclose) MyUtilHlpr->fclose(file);
  }
};

// A string or block allocated with the library's allocator.
using LibString = std::unique_ptr<char, LibFree>;
template <class T>
using LibBlock = std::unique_ptr<T, LibFree>;

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextFree>;
using FormatContextPtr = std::unique_ptr<AVFormatContext, FormatContextFree>;
using InputContextPtr = std::unique_ptr<AVFormatContext, InputContextClose>;
using SwsContextPtr = std::unique_ptr<SwsContext, SwsContextFree>;
using FramePtr = std::unique_ptr<AVFrame, FrameFree>;
using PacketPtr = std::unique_ptr<AVPacket, PacketFree>;
using SwrContextPtr = std::unique_ptr<SwrContext, SwrContextFree>;
using CFilePtr = std::unique_ptr<FILE, CFileClose>;

}  // namespace binding
