// Handlers of the option vocabulary that parse or validate their value, on an
// options record (TOptionHandlers); the engine's own: adding a stream.
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>

#include <unistd.h>

#include "binding/AVFormatHlpr.h"
#include "binding/AVUtilHlpr.h"
#include "binding/Libraries.h"
#include "binding/Messages.h"
#include "binding/MyUtilHlpr.h"
#include "binding/Ownership.h"
#include "binding/legacy/Log.h"
#include "binding/legacy/Options.h"
#include "engine/FFmpeg.h"
#include "engine/Messages.h"
#include "engine/NumberText.h"
#include "engine/OptionHandlers.h"

namespace engine {

using binding::FormatMessage;

namespace {

// An assertion failure: the message with the source position appended, as the
// platform's assertion handler reports it. (A macro, not std::source_location,
// which clang 14 with libstdc++ 12 lacks.)
[[noreturn]] void RaiseAssertionFailed(const char* message, const char* file, int line) {
  throw EAssertionFailed(FormatMessage("%s (%s, line %d)", message, file, line));
}
// Expands at each call site, so __FILE__ and __LINE__ give the position of the failed check, for
// example the tag length test in SetVideoTag.
#define AssertionFailed(message) RaiseAssertionFailed(message, __FILE__, __LINE__)

// Reads a number as C's strtol does in base 0 and advances Text past it.
long ReadNumber(const char*& text) {
  char* end = nullptr;
  // Base 0 reads "010" as 8 and "0x10" as 16. When no digits are found, end equals text, so the
  // caller's pointer stays put and the value is 0.
  const long value = binding::MyUtilHlpr->strtol(text, &end, 0);
  text = end;
  return value;
}

void SkipOne(const char*& text) {
  // Skips one separator of any kind, but never moves past the terminating zero.
  if (*text) ++text;
}

// The integer of a decimal text; 0 when it is malformed.
int IntOrZero(const std::string& text) {
  // Used for the parts of "w:h" aspect ratios, where a bad part should turn into 0 and so into the
  // aspect ratio error, not a conversion error.
  try {
    return StrToInt(text);
  } catch (const EConvertError&) {
    return 0;
  }
}

std::string ProgramFolder() {
  std::error_code error;
  // The link to the running executable, on Linux. If it cannot be read, the current folder is
  // used.
  const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "./";
  // The trailing slash lets callers append a file name directly.
  return exe.parent_path().string() + "/";
}

}  // namespace

void TOptionHandlers::SetFormat(const std::string& value) {
  std::string name = value;
  // "pgmyuv" is rewritten to "image2" with the PgmyuvHack flag set, and a deprecation line is
  // logged.
  if (name == "pgmyuv") {
    name = "image2";
    Options.PgmyuvHack = 1;
    Log(1, msg::kPgmyuvDeprecated);
  }
  Options.ForcedInputFormat = binding::AVFormatHlpr->av_find_input_format(name.c_str());
  Options.ForcedOutputFormat = binding::AVFormatHlpr->av_guess_format(name.c_str(), nullptr, nullptr);
  // Either lookup may fail alone; a name that is only an input or only an output format is
  // accepted. Only when both lookups fail does it throw.
  if (!Options.ForcedInputFormat && !Options.ForcedOutputFormat)
    throw FFMpegException(FormatMessage(msg::kUnknownFormat, name.c_str()));
}

void TOptionHandlers::SetBitrate(const std::string& name, const std::string& value) {
  if (name.empty() || value.empty()) return;
  // The warning is checked only when the generic option system took the value and a log function
  // exists. The rate read is the one SetGenericOption just stored: audio for names starting with
  // 'a' ("ab"), video for "b" and "vb".
  if (!SetGenericOption(name, value) || !log_) return;
  const int64_t rate = name[0] == 'a' ? Options.Encoder.AudioBitRate : Options.Encoder.VideoBitRate;
  if (rate < 1000) Log(1, msg::kLowBitrate);
}

void TOptionHandlers::SetFrameRate(const std::string& value) {
  if (value.empty()) return;
  // Accepts a number, a fraction such as "30000/1001", or a library abbreviation, and stores it as
  // a rational in FrameRate.
  if (binding::AVUtilHlpr->av_parse_video_rate(&Options.FrameRate, value.c_str()) < 0)
    throw FFMpegException(msg::kIncorrectFrameRate);
}

void TOptionHandlers::SetFrameSize(const std::string& value) {
  if (value.empty()) return;
  if (binding::AVUtilHlpr->av_parse_video_size(&Options.FrameWidth, &Options.FrameHeight, value.c_str()) < 0)
    throw FFMpegException(msg::kIncorrectFrameSize);
  // The parsed size is stored before this test, so "641x480" throws but leaves FrameWidth at 641.
  if (Options.FrameWidth % 2 != 0 || Options.FrameHeight % 2 != 0) throw FFMpegException(msg::kFrameSizeMultiple);
}

void TOptionHandlers::SetAspectRatio(const std::string& value) {
  if (value.empty()) return;
  double ratio = 0;
  // "16:9" gives 1.777...; "4:0" or "a:3" gives 0, which throws below. A value without a colon is
  // read as a plain number, such as "1.3333".
  if (const size_t colon = value.find(':'); colon != std::string::npos) {
    const int width = IntOrZero(value.substr(0, colon));
    const int height = IntOrZero(value.substr(colon + 1));
    ratio = height <= 0 ? 0 : static_cast<double>(width) / height;
  } else {
    try {
      ratio = StrToFloat(value);
    } catch (const EConvertError&) {
      ratio = 0;
    }
  }
  if (ratio == 0) throw FFMpegException(msg::kIncorrectAspect);
  Options.FrameAspectRatio = static_cast<float>(ratio);
}

void TOptionHandlers::SetPixelFormat(const std::string& value) {
  // Any value other than "list" is looked up by name; the lookup's result is stored whatever it
  // is, with no error thrown here.
  if (value != "list") {
    Options.FramePixFmt = binding::AVUtilHlpr->av_get_pix_fmt(value.c_str());
    return;
  }
  // For "list", one trimmed line is logged for each format number from -1 to 39.
  for (int format = -1; format <= 39; ++format) {
    char line[256];
    binding::AVUtilHlpr->av_get_pix_fmt_string(line, sizeof line, static_cast<AVPixelFormat>(format));
    std::string text = line;
    const size_t first = text.find_first_not_of(" \t\r\n");
    const size_t last = text.find_last_not_of(" \t\r\n");
    Log(1, first == std::string::npos ? std::string() : text.substr(first, last - first + 1));
  }
}

// Cropping takes the value off the frame dimension, so the crops add up. With a height of 480,
// croptop 20 leaves 460, and a following cropbottom 460 then throws because 460 >= 460. A negative
// value is ignored, and an odd one throws.
void TOptionHandlers::SetCrop(int& field, int value, int& dimension, const char* oddMessage,
                            const char* rangeMessage) {
  if (value < 0) return;
  if (value % 2 != 0) throw FFMpegException(oddMessage);
  // Checked before the input is open, a picture of no size yet is the
  // input's, which the task's own check compares the crop with.
  if (mode_ == TMode::Check && dimension == 0) {
    field = value;
    return;
  }
  // Reached in Apply mode, and in Check mode once a size is known. The crop must leave at least
  // one row or column.
  if (value >= dimension) throw FFMpegException(rangeMessage);
  field = value;
  dimension -= value;
}

void TOptionHandlers::SetCropTop(int value) {
  SetCrop(Options.CropTop, value, Options.FrameHeight, msg::kTopCropMultiple, msg::kVerticalCropRange);
}
void TOptionHandlers::SetCropBottom(int value) {
  SetCrop(Options.CropBottom, value, Options.FrameHeight, msg::kBottomCropMultiple, msg::kVerticalCropRange);
}
void TOptionHandlers::SetCropLeft(int value) {
  SetCrop(Options.CropLeft, value, Options.FrameWidth, msg::kLeftCropMultiple, msg::kHorizontalCropRange);
}
void TOptionHandlers::SetCropRight(int value) {
  SetCrop(Options.CropRight, value, Options.FrameWidth, msg::kRightCropMultiple, msg::kHorizontalCropRange);
}

// Unlike cropping, padding is not checked against the frame size. A negative value is ignored, and
// an odd one throws.
void TOptionHandlers::SetPad(int& field, int value, const char* oddMessage) {
  if (value < 0) return;
  if (value % 2 != 0) throw FFMpegException(oddMessage);
  field = value;
}

void TOptionHandlers::SetPadTop(int value) { SetPad(Options.PadTop, value, msg::kTopPadMultiple); }
void TOptionHandlers::SetPadBottom(int value) { SetPad(Options.PadBottom, value, msg::kBottomPadMultiple); }
void TOptionHandlers::SetPadLeft(int value) { SetPad(Options.PadLeft, value, msg::kLeftPadMultiple); }
void TOptionHandlers::SetPadRight(int value) { SetPad(Options.PadRight, value, msg::kRightPadMultiple); }

// Worked example: pure red, 0x0000FF, gives r=255, g=b=0. Y is (78285+512)>>10 = 76, U is
// ((-44115+511)>>10)+128 = -43+128 = 85, and V is ((130560+511)>>10)+128 = 127+128 = 255.
void TOptionHandlers::SetPadColor(int color) {
  // RGB (0x00BBGGRR) to YUV with 10-bit fixed-point coefficients; >> on a
  // negative int is an arithmetic shift in C++20.
  const int r = color & 255;
  const int g = (color >> 8) & 255;
  const int b = (color >> 16) & 255;
  Options.PadColor[0] = (307 * r + 602 * g + 117 * b + 512) >> 10;
  Options.PadColor[1] = ((-173 * r - 340 * g + 512 * b + 511) >> 10) + 128;
  Options.PadColor[2] = ((512 * r - 429 * g - 84 * b + 511) >> 10) + 128;
}

void TOptionHandlers::SetQScale(double value) {
  // Written as a negated range test, so NaN fails it as well. Accepted values lie in (0, 255].
  if (!(value > 0 && value <= 255)) throw FFMpegException(msg::kQScaleRange);
  Options.VideoQScale = static_cast<float>(value);
}

// Any kind other than video or audio selects the subtitle fields. The stored name is always
// cleared first, so "copy" leaves no codec name. Only "copy" touches the copy flag.
void TOptionHandlers::SetCodecName(AVMediaType kind, const std::string& value) {
  if (value.empty()) return;
  binding::LibString& name = kind == AVMEDIA_TYPE_VIDEO   ? Options.VideoCodecName
                             : kind == AVMEDIA_TYPE_AUDIO ? Options.AudioCodecName
                                                          : Options.SubtitleCodecName;
  int& copy = kind == AVMEDIA_TYPE_VIDEO   ? Options.VideoStreamCopy
              : kind == AVMEDIA_TYPE_AUDIO ? Options.AudioStreamCopy
                                           : Options.SubtitleStreamCopy;
  name.reset();
  if (value == "copy")
    copy = 1;
  else
    name.reset(binding::AVUtilHlpr->av_strdup(value.c_str()));
}

namespace {

// The first character lands in the lowest byte: "abcd" gives 0x64636261. The callers check
// beforehand that there are exactly four characters.
int FourCC(const std::string& value) {
  return static_cast<int>(static_cast<uint32_t>(static_cast<uint8_t>(value[0])) |
                          static_cast<uint32_t>(static_cast<uint8_t>(value[1])) << 8 |
                          static_cast<uint32_t>(static_cast<uint8_t>(value[2])) << 16 |
                          static_cast<uint32_t>(static_cast<uint8_t>(value[3])) << 24);
}

}  // namespace

void TOptionHandlers::SetVideoTag(const std::string& value) {
  if (value.empty()) return;
  // A tag that is not four characters long raises EAssertionFailed instead of an FFMpegException.
  if (value.size() != 4) AssertionFailed(msg::kVideoTagLength);
  Options.VideoCodecTag = FourCC(value);
}

void TOptionHandlers::SetAudioTag(const std::string& value) {
  if (value.empty()) return;
  if (value.size() != 4) AssertionFailed(msg::kAudioTagLength);
  Options.AudioCodecTag = FourCC(value);
}

// Expects 64 comma-separated decimal coefficients. Each value is clamped to 0xFFFF. Only digits at
// the current position are read, so an entry that starts with anything else reads as 0. With
// "8,16", no comma follows the second entry, so it throws with index 1. Text after the 64th value
// is ignored.
void TOptionHandlers::SetMatrix(binding::LibBlock<uint16_t>& matrix, const std::string& value) {
  // A zero-filled block of 64 entries replaces any earlier matrix before parsing begins.
  matrix.reset(static_cast<uint16_t*>(binding::AVUtilHlpr->av_mallocz(64 * sizeof(uint16_t))));
  if (!matrix) throw FFMpegException("Out of memory");
  const char* text = value.c_str();
  for (int i = 0; i < 64; ++i) {
    uint32_t coefficient = 0;
    while (*text >= '0' && *text <= '9') {
      coefficient = std::min<uint32_t>(coefficient * 10 + static_cast<uint32_t>(*text - '0'), 0xFFFF);
      ++text;
    }
    matrix.get()[i] = static_cast<uint16_t>(coefficient);
    if (i == 63) break;
    text = std::strchr(text, ',');
    if (!text) throw FFMpegException(FormatMessage(msg::kMatrixSyntax, value.c_str(), i));
    ++text;
  }
}

void TOptionHandlers::AddStreamMap(const std::string& value) {
  // The map count is bounded by MaxFiles, not by a stream count.
  if (Options.StreamMapCount >= MaxFiles) throw FFMpegException(FormatMessage(msg::kTooManyStreamMaps, MaxFiles));
  TStreamMap map;
  // "0:1" gives file 0, stream 1, and the same file and stream for sync. "0:1,2:3" syncs to file
  // 2, stream 3. Each separator may be any one character.
  const char* text = value.c_str();
  map.FileIndex = static_cast<int>(ReadNumber(text));
  SkipOne(text);
  map.StreamIndex = static_cast<int>(ReadNumber(text));
  if (*text) {
    SkipOne(text);
    map.SyncFileIndex = static_cast<int>(ReadNumber(text));
    SkipOne(text);
    map.SyncStreamIndex = static_cast<int>(ReadNumber(text));
  } else {
    map.SyncFileIndex = map.FileIndex;
    map.SyncStreamIndex = map.StreamIndex;
  }
  Options.StreamMaps[Options.StreamMapCount++] = map;
}

void TOptionHandlers::AddMetaDataMap(const std::string& value) {
  if (Options.MetaDataMapCount >= MaxFiles) throw FFMpegException(FormatMessage(msg::kTooManyMetaDataMaps, MaxFiles));
  TMetaDataMap map;
  const char* text = value.c_str();
  // "1:0" copies the metadata of input 1 to output 0; the output file comes first.
  map.OutFile = static_cast<int>(ReadNumber(text));
  SkipOne(text);
  map.InFile = static_cast<int>(ReadNumber(text));
  Options.MetaDataMaps[Options.MetaDataMapCount++] = map;
}

// "1:0.5" sets stream 1's timestamp scale to 0.5. Text after the separator that is not a number
// gives a scale of 0.
void TOptionHandlers::SetInputTsScale(const std::string& value) {
  const char* text = value.c_str();
  const long stream = ReadNumber(text);
  SkipOne(text);
  const double scale = binding::MyUtilHlpr->strtod(text, nullptr);
  // A negative index would write before the table just as a large one past it.
  if (stream < 0 || stream >= MaxStreams)
    throw FFMpegException(FormatMessage(msg::kStreamIndexOverMax, MaxStreams));
  // All inputs are open already: there is no next input for the scale to apply to.
  if (Options.InputFileCount >= MaxFiles) throw FFMpegException(FormatMessage(msg::kTooManyInputFiles, MaxFiles));
  // The row is InputFileCount, meaning the input that will be opened next, so this option must
  // come before that input's file.
  Options.InputTsScale[Options.InputFileCount][stream] = scale;
}

// With isDuration the text is a span such as "90" or "00:01:30"; otherwise it is a date. Either
// way the result is in microseconds, and text that cannot be parsed throws, naming the option.
int64_t TOptionHandlers::ParseTime(const std::string& option, const std::string& value, bool isDuration) const {
  int64_t us = 0;
  if (binding::AVUtilHlpr->av_parse_time(&us, value.c_str(), isDuration ? 1 : 0) < 0)
    throw FFMpegException(
        FormatMessage(msg::kInvalidTimeSpec, isDuration ? "duration" : "date", option.c_str(), value.c_str()));
  return us;
}

// Microseconds to whole milliseconds: "1.5005" becomes 1500500 µs and then 1500 ms.
void TOptionHandlers::SetRecordingTime(const std::string& value) { SetRecordingTimeMs(ParseTime("t", value, true) / 1000); }

void TOptionHandlers::SetRecordingTimeMs(int64_t ms) {
  // Zero or negative durations leave the previous limit unchanged. RecordingTime goes back to
  // microseconds, losing the sub-millisecond part. The millisecond total is clamped to the int
  // range.
  if (ms <= 0) return;
  Options.RecordingTime = ms * 1000;
  Options.TotalDurationMs = static_cast<int>(std::min<int64_t>(ms, INT32_MAX));
}

void TOptionHandlers::SetStartTime(const std::string& value) { Options.StartTime = ParseTime("ss", value, true); }

void TOptionHandlers::SetInputTsOffset(const std::string& value) {
  Options.InputTsOffset = ParseTime("itsoffset", value, true);
}

// The parsed date, in microseconds, is divided down to seconds.
void TOptionHandlers::SetRecTimestamp(const std::string& value) {
  // Microseconds to the nearest second, ties to even (the current rounding mode).
  Options.RecTimestamp =
      static_cast<int64_t>(std::nearbyint(static_cast<double>(ParseTime("timestamp", value, false)) / 1e6));
}

void TOptionHandlers::SetPass(int pass) {
  if (pass != 1 && pass != 2) throw FFMpegException(msg::kPassNumber);
  Options.DoPass = pass;
}

void TOptionHandlers::SetVStats() {
  // The file name combines the program's folder with the local time as HHMMSS, so two runs in the
  // same second share one name.
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char clock[16];
  std::strftime(clock, sizeof clock, "%H%M%S", &local);
  SetVStatsFile(FormatMessage(msg::kVStatsFileName, ProgramFolder().c_str(), clock));
}

void TOptionHandlers::SetVStatsFile(const std::string& value) {
  Options.VStatsFileName.reset(binding::AVUtilHlpr->av_strdup(value.c_str()));
}

void TOptionHandlers::SetVerbose(int level) {
  // Verbose is stored in both modes, so a checked text still records the level it asked for.
  Options.Verbose = level;
  if (mode_ == TMode::Check) return;  // a check leaves the process's log level alone
  binding::legacy::av_log_set_level(level);
  binding::LogThreshold = level;
}

// "hook.so|a b" gives "hook.so" and "a b". "hook.so  -x" gives "hook.so" and "-x". strtok_r writes
// into its input, hence the writable, zero-terminated copy.
std::vector<std::string> SplitHookArguments(const std::string& value) {
  // Split at "|" when there is one, else at spaces, as strtok does: empty
  // fields vanish. At most 64 arguments, the module's file name first.
  const char* delimiters = value.find('|') != std::string::npos ? "|" : " ";
  std::vector<char> copy(value.begin(), value.end());
  copy.push_back('\0');
  std::vector<std::string> arguments;
  char* state = nullptr;
  for (char* token = strtok_r(copy.data(), delimiters, &state); token && arguments.size() < 64;
       token = strtok_r(nullptr, delimiters, &state))
    arguments.emplace_back(token);
  return arguments;
}

// UsingVHook is set only when AddFrameHook returns 0. A failure throws with the full argument text
// appended.
void TOptionHandlers::AddVideoHook(const std::string& value) {
  // A module named with its folder is loaded from there directly; the
  // current folder and the search path stay as they are.
  if (AddFrameHook(Options.HookList, SplitHookArguments(value)) != 0)
    throw FFMpegException(msg::kAddVideoHookFailed + value);
  Options.UsingVHook = 1;
}

// The six table names choose the field. Empty values keep the earlier value, and any other name is
// ignored.
void TOptionHandlers::SetMetadata(const std::string& name, const std::string& value) {
  if (value.empty()) return;
  if (name == "title")
    Options.Title = value;
  else if (name == "author")
    Options.Author = value;
  else if (name == "copyright")
    Options.Copyright = value;
  else if (name == "comment")
    Options.Comment = value;
  else if (name == "genre")
    Options.Genre = value;
  else if (name == "album")
    Options.Album = value;
}

// The new stream always goes to the most recently added output file, so a "newaudio" line must
// follow the output it belongs to.
void TCustomFFmpeg::NewStreamOption(AVMediaType kind) {
  if (Options.OutputFileCount == 0) throw FFMpegException(msg::kNoOutputForNewStream);
  NewStream(kind, Options.OutputFiles[Options.OutputFileCount - 1]);
}

}  // namespace engine
