// The option dispatcher: every option name the engine knows, with the parsing
// of its value, the walk over a text of name=value lines, and its check on a
// scratch options record without an engine.
#include <memory>
#include <string_view>

#include "binding/AVUtilHlpr.h"
#include "binding/Libraries.h"
#include "engine/FFmpeg.h"
#include "engine/Messages.h"
#include "engine/NumberText.h"
#include "engine/OptionHandlers.h"

namespace engine {

namespace {

using Handler = void (*)(TOptionHandlers& engine, const std::string& name, const std::string& value);

// One entry of the option table, a name and the function that reads its value onto the handlers.
// ApplyOption scans the table in order and matches names exactly and case-sensitively, so "F" does
// not reach the "f" entry.
struct OptionEntry {
  std::string_view name;
  Handler apply;
};

// Shorthands for the common kinds of value.
#define INT_FIELD(field) [](TOptionHandlers& e, const std::string&, const std::string& v) { e.field = StrToInt(v); }
// StrToFloat's double result is narrowed to the field's float.
#define FLOAT_FIELD(field) \
  [](TOptionHandlers& e, const std::string&, const std::string& v) { e.field = static_cast<float>(StrToFloat(v)); }
// The value is never read, so "re", "re=0" and "re=5" all set the field to 1. No entry can clear
// the field again.
#define FLAG_FIELD(field) [](TOptionHandlers& e, const std::string&, const std::string&) { e.field = 1; }
#define TEXT_FIELD(field) [](TOptionHandlers& e, const std::string&, const std::string& v) { e.field = v; }
// The field is handed a fresh av_strdup copy in place of whatever it held before, so a repeated
// option keeps only the last value.
#define LIB_TEXT_FIELD(field) \
  [](TOptionHandlers& e, const std::string&, const std::string& v) { e.field.reset(binding::AVUtilHlpr->av_strdup(v.c_str())); }
// A malformed number makes StrToInt throw before the setter runs. The exception leaves ApplyOption
// and stops an option text at that line.
#define INT_SETTER(setter) [](TOptionHandlers& e, const std::string&, const std::string& v) { e.setter(StrToInt(v)); }
#define TEXT_SETTER(setter) [](TOptionHandlers& e, const std::string&, const std::string& v) { e.setter(v); }

// These two functions are shared by several option names, so unlike the macros they pass the name
// on. SetMetadata picks its field by name, and SetBitrate picks audio or video by the name's first
// letter.
void Metadata(TOptionHandlers& e, const std::string& name, const std::string& value) { e.SetMetadata(name, value); }
void Bitrate(TOptionHandlers& e, const std::string& name, const std::string& value) { e.SetBitrate(name, value); }

// ApplyOption looks here first, so any name listed here never falls through to the libraries'
// generic option sets. "b", "vb" and "ab" reach SetGenericOption only through SetBitrate, which
// adds the low-rate warning.
constexpr OptionEntry kOptions[] = {
    // Files, formats and timing
    {"f", TEXT_SETTER(SetFormat)},
    {"map", TEXT_SETTER(AddStreamMap)},
    {"map_meta_data", TEXT_SETTER(AddMetaDataMap)},
    {"t", TEXT_SETTER(SetRecordingTime)},
    {"fs", [](TOptionHandlers& e, const std::string&, const std::string& v) {
       // The size is read as a 64-bit number, so limits above what an int holds are kept whole.
       e.Options.LimitFileSize = static_cast<uint64_t>(StrToInt64(v));
     }},
    {"ss", TEXT_SETTER(SetStartTime)},
    {"itsoffset", TEXT_SETTER(SetInputTsOffset)},
    {"itsscale", TEXT_SETTER(SetInputTsScale)},
    {"timestamp", TEXT_SETTER(SetRecTimestamp)},
    {"title", Metadata},
    {"author", Metadata},
    {"copyright", Metadata},
    {"comment", Metadata},
    {"genre", Metadata},
    {"album", Metadata},
    {"dframes", INT_FIELD(Options.MaxFrames[ckData])},
    {"re", FLAG_FIELD(Options.RateEmu)},
    {"loop_input", FLAG_FIELD(Options.LoopInput)},
    {"loop_output", INT_FIELD(Options.LoopOutput)},
    {"copyts", FLAG_FIELD(Options.CopyTs)},
    {"shortest", FLAG_FIELD(Options.Shortest)},
    {"dts_delta_threshold", FLOAT_FIELD(Options.DtsDeltaThreshold)},
    {"programid", INT_FIELD(Options.ProgramId)},
    {"isync", FLAG_FIELD(Options.InputSync)},
    {"muxdelay", FLOAT_FIELD(Options.MuxMaxDelay)},
    {"muxpreload", FLOAT_FIELD(Options.MuxPreload)},
    {"target", TEXT_SETTER(SetTarget)},
    {"pass", INT_SETTER(SetPass)},
    {"passlogfile", TEXT_FIELD(Options.PassLogFileName)},
    {"vstats", [](TOptionHandlers& e, const std::string&, const std::string&) { e.SetVStats(); }},
    {"vstats_file", TEXT_SETTER(SetVStatsFile)},
    {"hex", FLAG_FIELD(Options.DoHexDump)},
    {"dump", FLAG_FIELD(Options.DoPktDump)},
    {"psnr", FLAG_FIELD(Options.DoPsnr)},
    {"v", INT_SETTER(SetVerbose)},
    // Video
    {"b", Bitrate},
    {"vb", Bitrate},
    {"vframes", INT_FIELD(Options.MaxFrames[ckVideo])},
    {"r", TEXT_SETTER(SetFrameRate)},
    {"s", TEXT_SETTER(SetFrameSize)},
    {"aspect", TEXT_SETTER(SetAspectRatio)},
    {"pix_fmt", TEXT_SETTER(SetPixelFormat)},
    {"croptop", INT_SETTER(SetCropTop)},
    {"cropbottom", INT_SETTER(SetCropBottom)},
    {"cropleft", INT_SETTER(SetCropLeft)},
    {"cropright", INT_SETTER(SetCropRight)},
    {"padtop", INT_SETTER(SetPadTop)},
    {"padbottom", INT_SETTER(SetPadBottom)},
    {"padleft", INT_SETTER(SetPadLeft)},
    {"padright", INT_SETTER(SetPadRight)},
    {"padcolor", INT_SETTER(SetPadColor)},
    {"intra", FLAG_FIELD(Options.IntraOnly)},
    {"vn", FLAG_FIELD(Options.VideoDisable)},
    {"vdt", INT_FIELD(Options.VideoDiscard)},
    {"qscale", [](TOptionHandlers& e, const std::string&, const std::string& v) { e.SetQScale(StrToFloat(v)); }},
    {"rc_override", LIB_TEXT_FIELD(Options.VideoRcOverride)},
    {"vcodec", TEXT_SETTER(SetVideoCodecName)},
    {"me_threshold", INT_FIELD(Options.MeThreshold)},
    {"sameq", FLAG_FIELD(Options.SameQuality)},
    {"deinterlace", FLAG_FIELD(Options.Deinterlace)},
    {"vhook", TEXT_SETTER(AddVideoHook)},
    {"intra_matrix", TEXT_SETTER(SetIntraMatrix)},
    {"inter_matrix", TEXT_SETTER(SetInterMatrix)},
    {"top", INT_FIELD(Options.TopFieldFirst)},
    {"dc", INT_FIELD(Options.IntraDcPrecision)},
    {"vtag", TEXT_SETTER(SetVideoTag)},
    {"qphist", FLAG_FIELD(Options.QpHist)},
    {"vglobal", INT_FIELD(Options.VideoGlobalHeader)},
    {"vsync", INT_FIELD(Options.VideoSyncMethod)},
    {"vc", INT_FIELD(Options.VideoChannel)},
    {"tvstd", LIB_TEXT_FIELD(Options.VideoStandard)},
    // Audio
    {"ab", Bitrate},
    {"aframes", INT_FIELD(Options.MaxFrames[ckAudio])},
    {"aq", FLOAT_FIELD(Options.AudioQScale)},
    {"ar", [](TOptionHandlers& e, const std::string&, const std::string& v) {
       // A rate of zero or below leaves the earlier rate unchanged. Text that is not a number
       // still throws from StrToInt.
       if (const int rate = StrToInt(v); rate > 0) e.Options.AudioSampleRate = rate;
     }},
    {"ac", [](TOptionHandlers& e, const std::string&, const std::string& v) {
       // Zero or negative channel counts are skipped in the same way as "ar".
       if (const int channels = StrToInt(v); channels > 0) e.Options.AudioChannels = channels;
     }},
    {"an", FLAG_FIELD(Options.AudioDisable)},
    {"acodec", TEXT_SETTER(SetAudioCodecName)},
    {"atag", TEXT_SETTER(SetAudioTag)},
    {"vol", INT_FIELD(Options.AudioVolume)},
    {"alang", TEXT_FIELD(Options.AudioLanguage)},
    {"async", INT_FIELD(Options.AudioSyncMethod)},
    {"adrift_threshold", FLOAT_FIELD(Options.AudioDriftThreshold)},
    // Subtitles
    {"sn", FLAG_FIELD(Options.SubtitleDisable)},
    {"scodec", TEXT_SETTER(SetSubtitleCodecName)},
    {"slang", TEXT_FIELD(Options.SubtitleLanguage)},
};

#undef INT_FIELD
#undef FLOAT_FIELD
#undef FLAG_FIELD
#undef TEXT_FIELD
#undef LIB_TEXT_FIELD
#undef INT_SETTER
#undef TEXT_SETTER

// Options that add a stream to the engine's last output file.
struct StreamOption {
  std::string_view name;
  AVMediaType kind;
};
// The media kind is passed to TCustomFFmpeg::NewStreamOption, which adds a stream of that kind to
// the last output file.
constexpr StreamOption kStreamOptions[] = {
    {"newvideo", AVMEDIA_TYPE_VIDEO}, {"newaudio", AVMEDIA_TYPE_AUDIO}, {"newsubtitle", AVMEDIA_TYPE_SUBTITLE}};

// Accepted and ignored: only a log line says so.
constexpr std::string_view kIgnoredOptions[] = {"L",         "h",    "version", "formats", "i",
                                                "y",         "benchmark", "apre", "vpre", "spre"};
// Refused: the 2008 transcoder did not implement them either.
constexpr std::string_view kRefusedOptions[] = {"threads", "absf", "vbsf", "sbsf"};

// Options whose value is ignored: on a command line they stand alone.
constexpr std::string_view kFlagOptions[] = {
    "re",     "loop_input", "copyts",   "shortest",  "isync", "vstats", "hex",      "dump",   "psnr",
    "intra",  "vn",         "sameq",    "deinterlace", "newvideo", "qphist", "an",   "newaudio", "sn",
    "newsubtitle", "L",     "h",        "version",   "formats", "y",      "benchmark"};

// Bytes up to and including space count as blank, which covers tab, CR and LF. The unsigned cast
// keeps bytes above 127 from comparing as negative, which would trim them as well.
bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= ' '; }

}  // namespace

// Linear search of kFlagOptions by exact name. "newvideo" is a flag here even though ApplyOption
// routes it to the engine and not through the table.
bool IsFlagOption(const std::string& name) {
  for (std::string_view flag : kFlagOptions)
    if (flag == name) return true;
  return false;
}

// The handlers work on the engine's own Options in Apply mode, so verbosity changes reach the
// process-wide log level. When no LogHandler is set, the log function stays empty, and handlers
// that test it, such as SetBitrate's low-rate warning, stay silent.
TOptionHandlers TCustomFFmpeg::Handlers() {
  TOptionHandlers::TLog log;
  if (LogHandler) log = [this](int level, const std::string& message) { Log(level, message); };
  return TOptionHandlers(Options, TOptionHandlers::TMode::Apply, std::move(log));
}

// The engine is passed as itself, so "newvideo", "newaudio" and "newsubtitle" can add streams.
// CheckOptionText passes null instead.
void TCustomFFmpeg::ParseOption(const std::string& name, const std::string& value) {
  TOptionHandlers handlers = Handlers();
  ApplyOption(handlers, this, name, value);
}

// A new handlers object is made for each call. Only state in Options carries over from one option
// text to the next.
void TCustomFFmpeg::ParseOptionText(const std::string& text) {
  TOptionHandlers handlers = Handlers();
  ApplyOptionText(handlers, this, text);
}

// Resolution order: the table, then the stream options, then the ignored names, then the refused
// names, and last the libraries' generic options. The first match wins. SetGenericOption's result
// is ignored here. A blank name or value is dropped there without a record, and any other unknown
// name is kept in UnclaimedOptions.
void ApplyOption(TOptionHandlers& handlers, TCustomFFmpeg* engine, const std::string& name, const std::string& value) {
  for (const OptionEntry& entry : kOptions) {
    if (entry.name == name) {
      entry.apply(handlers, name, value);
      return;
    }
  }
  for (const StreamOption& option : kStreamOptions) {
    if (option.name == name) {
      // A checked text has no output file yet, as a task has none when it
      // applies its option texts.
      if (!engine) throw FFMpegException(msg::kNoOutputForNewStream);
      // NewStreamOption throws on its own when the engine has no output file yet.
      engine->NewStreamOption(option.kind);
      return;
    }
  }
  for (std::string_view ignored : kIgnoredOptions) {
    if (ignored == name) {
      // Logged at level 1 with the name appended. Because "i" is in this list, an input file named
      // in an option text has no effect.
      handlers.Log(1, msg::kDoNothing + name);
      return;
    }
  }
  for (std::string_view refused : kRefusedOptions)
    if (refused == name) throw FFMpegException(msg::kTodoOption + name);
  handlers.SetGenericOption(name, value);
}

// Example: "f=mp4\r\nb=1000k\r\n" is trimmed to "f=mp4\r\nb=1000k", becomes "f=mp4\nb=1000k", and
// yields the calls ("f","mp4") and ("b","1000k"). Lines are split at their first '=', so "x=a=b"
// gives the value "a=b". Lines inside the text are not trimmed, so spaces around a name stay part
// of it.
void ApplyOptionText(TOptionHandlers& handlers, TCustomFFmpeg* engine, const std::string& text) {
  // Trim, and turn CR LF and lone CR into LF.
  size_t begin = 0, end = text.size();
  while (begin < end && IsBlankOrControl(text[begin])) ++begin;
  while (end > begin && IsBlankOrControl(text[end - 1])) --end;
  std::string rest;
  rest.reserve(end - begin);
  for (size_t i = begin; i < end; ++i) {
    // A CR directly followed by LF yields a single LF, so CR LF does not produce an empty line. A
    // lone CR also ends a line.
    if (text[i] == '\r') {
      rest += '\n';
      if (i + 1 < end && text[i + 1] == '\n') ++i;
    } else {
      rest += text[i];
    }
  }

  size_t pos = 0;
  while (pos < rest.size()) {
    size_t lineEnd = rest.find('\n', pos);
    if (lineEnd == std::string::npos) lineEnd = rest.size();
    // An empty line between others reaches ApplyOption with an empty name. SetGenericOption then
    // drops it as blank.
    const std::string line = rest.substr(pos, lineEnd - pos);
    // After the last line, which has no LF after trimming, pos passes the end and the loop stops.
    pos = lineEnd + 1;
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
      ApplyOption(handlers, engine, line, std::string());
    else
      ApplyOption(handlers, engine, line.substr(0, equals), line.substr(equals + 1));
  }
}

// Empty text passes at once with no error. Otherwise the libraries must be loaded, because the
// handlers and the option sets call into them. The first exception stops the walk, and its message
// becomes Error. Options applied before that point touched only the scratch record.
TOptionCheck CheckOptionText(const std::string& text) {
  TOptionCheck check;
  if (text.empty()) return check;
  if (!binding::LibrariesLoaded()) {
    check.Error = "The media libraries are not loaded";
    return check;
  }
  // The record is large (the tables of every input and output file): not on the stack.
  auto scratch = std::make_unique<TEngineOptions>();
  // The scratch record needs its codec, format and scaler option sets before SetGenericOption can
  // look names up in them.
  AllocateOptionSets(*scratch);
  // Check mode lets a crop pass before any frame size is known, and it keeps the process log level
  // unchanged.
  TOptionHandlers handlers(*scratch, TOptionHandlers::TMode::Check);
  try {
    // With no engine, any "newvideo", "newaudio" or "newsubtitle" line throws
    // kNoOutputForNewStream and becomes the check's Error.
    ApplyOptionText(handlers, nullptr, text);
  } catch (const std::exception& error) {
    check.Error = error.what();
    return check;
  }
  // Only the names of options no library option set took are reported; their values are dropped.
  for (const auto& [name, value] : scratch->UnclaimedOptions) check.Unclaimed.push_back(name);
  return check;
}

}  // namespace engine
