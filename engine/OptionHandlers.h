// The handlers of the option vocabulary, on an options record: each parses
// its value, checks it and stores it in the record. They need no engine, so
// an option text can be checked before any file is opened (CheckOptionText).
// The engine's setters (engine.SetFrameSize, ...) are these on its Options.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/avutil.h>
}

#include "engine/EngineOptions.h"

namespace engine {

class TCustomFFmpeg;

class TOptionHandlers {
 public:
  using TLog = std::function<void(int level, const std::string& message)>;
  // Apply: the options of a task, with its input open ("v" sets the process's
  // log level too). Check: a scratch record, before any input is open; what
  // only the input decides (the picture a crop cuts from, the norm of a
  // target) is left to the task.
  enum class TMode { Apply, Check };

  TOptionHandlers(TEngineOptions& options, TMode mode, TLog log = {})
      : Options(options), mode_(mode), log_(std::move(log)) {}

  TEngineOptions& Options;

  void SetFormat(const std::string& name);
  void SetBitrate(const std::string& name, const std::string& value);
  void SetFrameRate(const std::string& value);
  void SetFrameSize(const std::string& value);
  void SetAspectRatio(const std::string& value);
  void SetPixelFormat(const std::string& value);
  void SetCropTop(int value);
  void SetCropBottom(int value);
  void SetCropLeft(int value);
  void SetCropRight(int value);
  void SetPadTop(int value);
  void SetPadBottom(int value);
  void SetPadLeft(int value);
  void SetPadRight(int value);
  void SetPadColor(int color);
  void SetQScale(double value);
  void SetVideoCodecName(const std::string& value) { SetCodecName(AVMEDIA_TYPE_VIDEO, value); }
  void SetAudioCodecName(const std::string& value) { SetCodecName(AVMEDIA_TYPE_AUDIO, value); }
  void SetSubtitleCodecName(const std::string& value) { SetCodecName(AVMEDIA_TYPE_SUBTITLE, value); }
  void SetCodecName(AVMediaType kind, const std::string& value);
  void SetVideoTag(const std::string& value);
  void SetAudioTag(const std::string& value);
  void SetIntraMatrix(const std::string& value) { SetMatrix(Options.IntraMatrix, value); }
  void SetInterMatrix(const std::string& value) { SetMatrix(Options.InterMatrix, value); }
  void AddStreamMap(const std::string& value);
  void AddMetaDataMap(const std::string& value);
  void SetInputTsScale(const std::string& value);
  void SetRecordingTime(const std::string& value);
  void SetRecordingTimeMs(int64_t ms);
  void SetStartTime(const std::string& value);
  void SetInputTsOffset(const std::string& value);
  void SetRecTimestamp(const std::string& value);
  void SetPass(int pass);
  void SetVStats();
  void SetVStatsFile(const std::string& value);
  void SetVerbose(int level);
  void AddVideoHook(const std::string& value);
  void SetMetadata(const std::string& name, const std::string& value);
  bool SetGenericOption(const std::string& name, const std::string& value);
  void SetTarget(const std::string& target);
  void SetTarget(const std::string& type, const std::string& norm, const std::string& fallbackNorm);

  void Log(int level, const std::string& message) const {
    if (log_) log_(level, message);
  }

 private:
  void SetCrop(int& field, int value, int& dimension, const char* oddMessage, const char* rangeMessage);
  void SetPad(int& field, int value, const char* oddMessage);
  void SetMatrix(binding::LibBlock<uint16_t>& matrix, const std::string& value);
  int64_t ParseTime(const std::string& option, const std::string& value, bool isDuration) const;

  TMode mode_;
  TLog log_;
};

// Applies one option (name without "-") to the record of Handlers; raises
// FFMpegException on an invalid value. Engine is the engine whose options
// they are ("newvideo" adds a stream to its last output file); null when the
// option is only checked.
void ApplyOption(TOptionHandlers& handlers, TCustomFFmpeg* engine, const std::string& name, const std::string& value);
// The same for each line of a text of name=value lines.
void ApplyOptionText(TOptionHandlers& handlers, TCustomFFmpeg* engine, const std::string& text);

// Makes the record's codec, format and scaler option sets, which hold the
// values of the generic options (the media libraries must be loaded).
void AllocateOptionSets(TEngineOptions& options);

struct TOptionCheck {
  std::string Error;  // the message of the first value refused; empty when none is
  // The names no general option set knows: only an encoder or a muxer of the
  // task's format can take them.
  std::vector<std::string> Unclaimed;
};

// Checks an option text as a task would apply it, on a scratch record,
// without an engine and before any file is opened.
TOptionCheck CheckOptionText(const std::string& text);

}  // namespace engine
