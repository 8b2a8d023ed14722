// Every option name the dispatcher knows reaches its handler or field; the
// messages of the vocabulary come from the inputs that should produce them.
#include <cstring>
#include <functional>
#include <sstream>
#include <string_view>
#include <type_traits>
#include <string>
#include <vector>

#include "binding/legacy/Log.h"
#include "engine/Messages.h"
#include "tests/engine/EngineTest.h"

namespace enginetest {
namespace {

using engine::TCustomFFmpeg;

// Joins count consecutive integers from first with commas. For example, Matrix(3, 2) gives
// "2,3,4". The table uses 64 values for a full matrix, and the refusals use 63 to fall one short.
std::string Matrix(int count, int first = 1) {
  std::string text;
  for (int i = 0; i < count; ++i) text += (i ? "," : "") + std::to_string(first + i);
  return text;
}

// Writes "(null)" for a LibString that holds nothing, so it can be compared with a plain string.
std::string Text(const binding::LibString& text) { return text ? text.get() : "(null)"; }

// One row of the dispatcher table: the option name, the value passed with it, and a check on the
// options that the handler stored that value.
struct Reach {
  const char* name;
  std::string value;
  std::function<bool(const engine::TEngineOptions&)> applied;
};

class OptionTableTest : public EngineTest {};

// Every option name the dispatcher knows, with a value and the field it sets
// (on an engine whose frame size is 640x480).
const std::vector<Reach>& OptionTable() {
  // Built once and shared by two tests. Rows whose expected numbers are derived depend on the
  // 640x480 frame the callers set: croptop 10 leaves 480 - 10 = 470 and cropleft 14 leaves 640 -
  // 14 = 626. "t" 00:01:00 is 60000000 in RecordingTime and 60000 ms in TotalDurationMs, and "ss"
  // 1.5 is 1500000. "vtag" DIVX packs its four characters with the first in the lowest byte,
  // giving 0x58564944.
  static const std::vector<Reach> table = {
      // Files, formats and timing
      {"f", "mp4", [](auto& e) { return e.ForcedOutputFormat && std::strcmp(e.ForcedOutputFormat->name, "mp4") == 0; }},
      {"map", "0.1", [](auto& e) { return e.StreamMapCount == 1 && e.StreamMaps[0].StreamIndex == 1; }},
      {"map_meta_data", "1:0", [](auto& e) { return e.MetaDataMapCount == 1 && e.MetaDataMaps[0].OutFile == 1; }},
      {"t", "00:01:00", [](auto& e) { return e.RecordingTime == 60000000 && e.TotalDurationMs == 60000; }},
      {"fs", "5000000000", [](auto& e) { return e.LimitFileSize == 5000000000u; }},
      {"ss", "1.5", [](auto& e) { return e.StartTime == 1500000; }},
      {"itsoffset", "-2", [](auto& e) { return e.InputTsOffset == -2000000; }},
      {"itsscale", "1:0.5", [](auto& e) { return e.InputTsScale[0][1] == 0.5; }},
      {"timestamp", "1970-01-01 00:00:10Z", [](auto& e) { return e.RecTimestamp == 10; }},
      {"title", "T", [](auto& e) { return e.Title == "T"; }},
      {"author", "A", [](auto& e) { return e.Author == "A"; }},
      {"copyright", "C", [](auto& e) { return e.Copyright == "C"; }},
      {"comment", "M", [](auto& e) { return e.Comment == "M"; }},
      {"genre", "G", [](auto& e) { return e.Genre == "G"; }},
      {"album", "L", [](auto& e) { return e.Album == "L"; }},
      {"dframes", "5", [](auto& e) { return e.MaxFrames[engine::ckData] == 5; }},
      {"re", "", [](auto& e) { return e.RateEmu == 1; }},
      {"loop_input", "", [](auto& e) { return e.LoopInput == 1; }},
      {"loop_output", "3", [](auto& e) { return e.LoopOutput == 3; }},
      {"copyts", "", [](auto& e) { return e.CopyTs == 1; }},
      {"shortest", "", [](auto& e) { return e.Shortest == 1; }},
      {"dts_delta_threshold", "2.5", [](auto& e) { return e.DtsDeltaThreshold == 2.5f; }},
      {"programid", "7", [](auto& e) { return e.ProgramId == 7; }},
      {"isync", "", [](auto& e) { return e.InputSync == 1; }},
      {"muxdelay", "0.25", [](auto& e) { return e.MuxMaxDelay == 0.25f; }},
      {"muxpreload", "0.125", [](auto& e) { return e.MuxPreload == 0.125f; }},
      {"pass", "2", [](auto& e) { return e.DoPass == 2; }},
      {"passlogfile", "stats", [](auto& e) { return e.PassLogFileName == "stats"; }},
      {"vstats", "", [](auto& e) { return e.VStatsFileName != nullptr; }},
      {"vstats_file", "v.log", [](auto& e) { return Text(e.VStatsFileName) == "v.log"; }},
      {"hex", "", [](auto& e) { return e.DoHexDump == 1; }},
      {"dump", "", [](auto& e) { return e.DoPktDump == 1; }},
      {"psnr", "", [](auto& e) { return e.DoPsnr == 1; }},
      {"v", "0", [](auto& e) { return e.Verbose == 0 && binding::LogThreshold == 0; }},
      // Video
      {"b", "800000", [](auto& e) { return e.Encoder.VideoBitRate == 800000; }},
      {"vb", "700000", [](auto& e) { return e.Encoder.VideoBitRate == 700000; }},
      {"vframes", "10", [](auto& e) { return e.MaxFrames[engine::ckVideo] == 10; }},
      {"r", "30000/1001", [](auto& e) { return e.FrameRate.num == 30000 && e.FrameRate.den == 1001; }},
      {"s", "352x288", [](auto& e) { return e.FrameWidth == 352 && e.FrameHeight == 288; }},
      {"aspect", "16:9", [](auto& e) { return e.FrameAspectRatio == 16.0f / 9.0f; }},
      {"pix_fmt", "yuv422p", [](auto& e) { return e.FramePixFmt == AV_PIX_FMT_YUV422P; }},
      {"croptop", "10", [](auto& e) { return e.CropTop == 10 && e.FrameHeight == 470; }},
      {"cropbottom", "12", [](auto& e) { return e.CropBottom == 12 && e.FrameHeight == 468; }},
      {"cropleft", "14", [](auto& e) { return e.CropLeft == 14 && e.FrameWidth == 626; }},
      {"cropright", "16", [](auto& e) { return e.CropRight == 16 && e.FrameWidth == 624; }},
      {"padtop", "2", [](auto& e) { return e.PadTop == 2; }},
      {"padbottom", "4", [](auto& e) { return e.PadBottom == 4; }},
      {"padleft", "6", [](auto& e) { return e.PadLeft == 6; }},
      {"padright", "8", [](auto& e) { return e.PadRight == 8; }},
      {"padcolor", "0", [](auto& e) { return e.PadColor == std::array<int, 3>{0, 128, 128}; }},
      {"intra", "", [](auto& e) { return e.IntraOnly == 1; }},
      {"vn", "", [](auto& e) { return e.VideoDisable == 1; }},
      {"vdt", "1", [](auto& e) { return e.VideoDiscard == 1; }},
      {"qscale", "3.5", [](auto& e) { return e.VideoQScale == 3.5f; }},
      {"rc_override", "0,100,2", [](auto& e) { return Text(e.VideoRcOverride) == "0,100,2"; }},
      {"vcodec", "mpeg4", [](auto& e) { return Text(e.VideoCodecName) == "mpeg4"; }},
      {"me_threshold", "4", [](auto& e) { return e.MeThreshold == 4; }},
      {"sameq", "", [](auto& e) { return e.SameQuality == 1; }},
      {"deinterlace", "", [](auto& e) { return e.Deinterlace == 1; }},
      {"vhook", QUORVANE_WATERMARK_HOOK " 1 2 8 8", [](auto& e) { return e.UsingVHook == 1 && e.HookList.size() == 1; }},
      {"intra_matrix", Matrix(64), [](auto& e) { return e.IntraMatrix && e.IntraMatrix.get()[63] == 64; }},
      {"inter_matrix", Matrix(64, 2), [](auto& e) { return e.InterMatrix && e.InterMatrix.get()[0] == 2; }},
      {"top", "1", [](auto& e) { return e.TopFieldFirst == 1; }},
      {"dc", "9", [](auto& e) { return e.IntraDcPrecision == 9; }},
      {"vtag", "DIVX", [](auto& e) { return e.VideoCodecTag == 0x58564944; }},
      {"qphist", "", [](auto& e) { return e.QpHist == 1; }},
      {"vglobal", "1", [](auto& e) { return e.VideoGlobalHeader == 1; }},
      {"vsync", "0", [](auto& e) { return e.VideoSyncMethod == 0; }},
      {"vc", "2", [](auto& e) { return e.VideoChannel == 2; }},
      {"tvstd", "pal", [](auto& e) { return Text(e.VideoStandard) == "pal"; }},
      // Audio
      {"ab", "128000", [](auto& e) { return e.Encoder.AudioBitRate == 128000; }},
      {"aframes", "7", [](auto& e) { return e.MaxFrames[engine::ckAudio] == 7; }},
      {"aq", "4.5", [](auto& e) { return e.AudioQScale == 4.5f; }},
      {"ar", "22050", [](auto& e) { return e.AudioSampleRate == 22050; }},
      {"ac", "1", [](auto& e) { return e.AudioChannels == 1; }},
      {"an", "", [](auto& e) { return e.AudioDisable == 1; }},
      {"acodec", "aac", [](auto& e) { return Text(e.AudioCodecName) == "aac"; }},
      {"atag", "mp4a", [](auto& e) { return e.AudioCodecTag == 0x6134706D; }},
      {"vol", "512", [](auto& e) { return e.AudioVolume == 512; }},
      {"alang", "eng", [](auto& e) { return e.AudioLanguage == "eng"; }},
      {"async", "1", [](auto& e) { return e.AudioSyncMethod == 1; }},
      {"adrift_threshold", "0.3", [](auto& e) { return e.AudioDriftThreshold == 0.3f; }},
      // Subtitles
      {"sn", "", [](auto& e) { return e.SubtitleDisable == 1; }},
      {"scodec", "mov_text", [](auto& e) { return Text(e.SubtitleCodecName) == "mov_text"; }},
      {"slang", "fre", [](auto& e) { return e.SubtitleLanguage == "fre"; }},
      // The generic path
      {"g", "30", [](auto& e) { return e.Encoder.GopSize == 30; }},
  };
  // A reference to the static is returned, so every caller walks the same rows in the same order.
  return table;
}

// Each row runs on its own reset engine: parsing must not throw, the row's check must hold, and no
// name may be left over in OptionNames.
TEST_F(OptionTableTest, EveryNamedOptionReachesItsField) {
  for (const Reach& row : OptionTable()) {
    SCOPED_TRACE(std::string(row.name) + "=" + row.value);
    // Reset comes first so no earlier row's value can satisfy this row's check. The 640x480 frame
    // is set after it, because Reset would otherwise clear it and the crop rows subtract from it.
    engine.Reset();
    engine.Options.FrameWidth = 640;
    engine.Options.FrameHeight = 480;
    // ASSERT stops the whole test at the first row that throws, since its check would then read
    // unset fields.
    ASSERT_NO_THROW(engine.ParseOption(row.name, row.value));
    EXPECT_TRUE(row.applied(engine.Options));
    // The bitrates and GOP are parsed by the library into the encoder
    // settings: no name is left for the generic path.
    EXPECT_TRUE(engine.Options.OptionNames.empty());
  }
}

// Each ignored name must log exactly one level-1 line naming it, raise nothing and leave
// OptionNames empty.
TEST_F(OptionTableTest, IgnoredOptionsOnlyLog) {
  for (const char* name : {"L", "h", "version", "formats", "i", "y", "benchmark", "apre", "vpre", "spre"}) {
    SCOPED_TRACE(name);
    // Cleared for each name, so the size check counts only this name's line.
    log.clear();
    ASSERT_NO_THROW(engine.ParseOption(name, "x"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].level, 1);
    EXPECT_EQ(log[0].text, std::string("Do nothing: option - ") + name);
    EXPECT_TRUE(engine.Options.OptionNames.empty());
  }
  // Without a log handler nothing is reported and nothing fails.
  engine.LogHandler = nullptr;
  EXPECT_NO_THROW(engine.ParseOption("benchmark", ""));
}

// An unknown name, or a known one spelled with a different case, raises nothing, stores nothing
// and logs nothing.
TEST_F(OptionTableTest, UnknownNamesChangeNothing) {
  EXPECT_EQ(ErrorOf("foo", "1"), "(none)");
  EXPECT_EQ(ErrorOf("Title", "x"), "(none)");  // names are case-sensitive
  EXPECT_EQ(engine.Options.Title, "");
  EXPECT_TRUE(engine.Options.OptionNames.empty());
  EXPECT_TRUE(log.empty());
}

// A field's value as text, for comparing two engines field by field; an owned
// library object or block shows whether it is there.
template <class T>
std::string Show(const T& value) {
  // Arithmetic values and enums print as numbers. Enums are first cast to int, and the unary plus
  // promotes char-sized types so they print as digits rather than characters.
  if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>) {
    std::ostringstream text;
    text << +static_cast<std::conditional_t<std::is_enum_v<T>, int, T>>(value);
    return text.str();
  } else if constexpr (requires { value.load(); }) {
    return Show(value.load());
  } else if constexpr (std::is_same_v<T, std::string>) {
    return '"' + value + '"';
  } else if constexpr (std::is_same_v<T, binding::LibString>) {
    return Text(value);
  } else if constexpr (std::is_same_v<T, AVRational>) {
    return Show(value.num) + "/" + Show(value.den);
  } else if constexpr (std::is_pointer_v<T> || requires { value.get(); }) {
    return value ? "set" : "none";
  } else if constexpr (requires { value.FileIndex; }) {
    return Show(value.FileIndex) + "." + Show(value.StreamIndex) + ":" + Show(value.SyncFileIndex) + "." +
           Show(value.SyncStreamIndex);
  } else if constexpr (requires { value.OutFile; }) {
    return Show(value.OutFile) + ":" + Show(value.InFile);
  } else if constexpr (requires { value.Start; }) {
    // A range shows as Start-End, which covers the HookRanges entries.
    return Show(value.Start) + "-" + Show(value.End);
  } else if constexpr (requires { value.Streams; }) {  // an output file
    return Show(value.Context) + " " + value.FileName + (value.Created ? " created" : "");
  } else if constexpr (requires { value.StreamCodecs; }) {  // an input file
    return Show(value.Context) + (value.RateEmu ? " rate-emulated" : "");
  } else if constexpr (requires { value.first; }) {
    return value.first + "=" + value.second;
  } else if constexpr (requires { value.Process; }) {  // a hook entry
    return value.Context ? "configured" : "bare";
  } else {  // arrays and lists
    std::string text = "[";
    for (const auto& item : value) text += Show(item) + ",";
    return text + "]";
  }
}

// A field's name, used in the failure trace, and a function that shows that field of a given
// engine.
struct Field {
  const char* name;
  std::function<std::string(const TCustomFFmpeg&)> show;
};

// Each macro stringizes the member so the trace names it. FIELD reads the engine itself, OPTION
// its Options and COUNTER its Counters.
#define FIELD(name) \
  Field { #name, [](const TCustomFFmpeg& e) { return Show(e.name); } }
#define OPTION(name) \
  Field { #name, [](const TCustomFFmpeg& e) { return Show(e.Options.name); } }
#define COUNTER(name) \
  Field { #name, [](const TCustomFFmpeg& e) { return Show(e.Counters.name); } }

// Every field of the options and the run counters, the run flags, and what the
// option sets hold.
const std::vector<Field> kResetFields = {
    OPTION(InputFiles), OPTION(InputFileCount), OPTION(InputFileTsOffset), OPTION(InputTsScale), OPTION(OutputFiles),
    OPTION(OutputFileCount), OPTION(StreamMaps), OPTION(StreamMapCount), OPTION(MetaDataMaps), OPTION(MetaDataMapCount),
    OPTION(ForcedInputFormat), OPTION(ForcedOutputFormat), OPTION(FrameWidth), OPTION(FrameHeight),
    OPTION(FrameAspectRatio), OPTION(FramePixFmt), OPTION(PadTop), OPTION(PadBottom), OPTION(PadLeft), OPTION(PadRight),
    OPTION(PadColor), OPTION(CropTop), OPTION(CropBottom), OPTION(CropLeft), OPTION(CropRight), OPTION(MaxFrames),
    OPTION(FrameRate), OPTION(VideoQScale), OPTION(IntraMatrix), OPTION(InterMatrix), OPTION(VideoRcOverride),
    OPTION(VideoDisable), OPTION(VideoDiscard), OPTION(VideoCodecName), OPTION(VideoCodecTag), OPTION(SameQuality),
    OPTION(Deinterlace), OPTION(TopFieldFirst), OPTION(MeThreshold), OPTION(IntraDcPrecision), OPTION(IntraOnly),
    OPTION(QpHist), OPTION(VideoSyncMethod), OPTION(VideoGlobalHeader), OPTION(VideoChannel), OPTION(VideoStandard),
    OPTION(SwsFlags), OPTION(AudioSampleFmt), OPTION(AudioSampleRate), OPTION(AudioQScale), OPTION(AudioDisable),
    OPTION(AudioChannels), OPTION(AudioCodecName), OPTION(AudioCodecTag), OPTION(AudioLanguage),
    OPTION(AudioSyncMethod), OPTION(AudioDriftThreshold), OPTION(AudioVolume), OPTION(SubtitleDisable),
    OPTION(SubtitleCodecName), OPTION(SubtitleLanguage), OPTION(AudioStreamCopy), OPTION(VideoStreamCopy),
    OPTION(SubtitleStreamCopy), OPTION(LoopInput), OPTION(LoopOutput), OPTION(MuxPreload), OPTION(MuxMaxDelay),
    OPTION(RecordingTime), OPTION(StartTime), OPTION(RecTimestamp), OPTION(InputTsOffset), OPTION(CopyTs),
    OPTION(Shortest), OPTION(InputSync), OPTION(LimitFileSize), OPTION(DtsDeltaThreshold), OPTION(ProgramId),
    OPTION(RateEmu), OPTION(PgmyuvHack), OPTION(ThreadCount), OPTION(TotalDurationMs), OPTION(Title), OPTION(Author),
    OPTION(Copyright), OPTION(Comment), OPTION(Genre), OPTION(Album), OPTION(Year), OPTION(Track), OPTION(DoHexDump),
    OPTION(DoPktDump), OPTION(DoPsnr), OPTION(DoPass), OPTION(PassLogFileName), OPTION(VStatsFileName),
    OPTION(VStatsFile), OPTION(Verbose), OPTION(OptionNames), OPTION(UnclaimedOptions), OPTION(CodecOptionSets),
    OPTION(FormatOptionSet), OPTION(ScaleOptionSet), OPTION(UsingVHook), OPTION(HookList), OPTION(HookRanges),
    COUNTER(VideoSize), COUNTER(AudioSize), COUNTER(ExtraSize), COUNTER(FramesDup), COUNTER(FramesDrop),
    COUNTER(CurrentHookAction), COUNTER(HookRangeIndex), COUNTER(HookFrameNumber),
    Field{"run", [](const TCustomFFmpeg& e) { return Show(e.CurrentRun()); }},
    FIELD(Running), FIELD(StopRequested), FIELD(Finished),
    FIELD(Terminated), FIELD(Failed), FIELD(FailMessage), FIELD(InputReadError), FIELD(Warnings),
    Field{"video OptionSet values", [](const TCustomFFmpeg& e) {
            // Shows the video option set's bit rate and GOP size, or "none" when no set is there.
            const AVCodecContext* video = e.Options.CodecOptionSets[engine::ckVideo].get();
            return video ? Show(video->bit_rate) + " " + Show(video->gop_size) : "none";
          }},
    Field{"encoder settings", [](const TCustomFFmpeg& e) {
            // The typed encoder settings, reduced to a few numbers and the count of extra encoder
            // options.
            const engine::TEncoderSettings& s = e.Options.Encoder;
            return Show(s.VideoBitRate) + " " + Show(s.AudioBitRate) + " " + Show(s.GopSize) + " " + Show(s.Level) +
                   " " + Show(s.VideoEncoderOptions.size());
          }},
};

// Fills almost every field of one engine, resets it, and requires each field to match a fresh
// engine.
TEST_F(OptionTableTest, AResetEngineEqualsANewOne) {
  TCustomFFmpeg fresh;
  std::vector<std::string> before;
  // Captured before fresh is reset, so "before" holds the state straight after construction.
  for (const Field& field : kResetFields) before.push_back(field.show(fresh));
  // The fresh engine is reset too, so it holds the option sets Reset makes, and every field can be
  // compared against it.
  fresh.Reset();

  // Every option of the table, as far as they go together, and what a run counts.
  engine.Options.FrameWidth = 640;
  engine.Options.FrameHeight = 480;
  // Each row is tried in turn, and conflicting rows that throw are skipped; the rows that succeed
  // still leave their fields set.
  for (const Reach& row : OptionTable()) {
    try {
      engine.ParseOption(row.name, row.value);
    } catch (const engine::FFMpegException&) {
    }
  }
  engine.ParseOption("nosuchoption", "1");
  // Fields that no option reaches are assigned directly, so they also differ from their defaults
  // before the reset.
  engine.Options.Year = 2008;
  engine.Options.Track = 3;
  engine.Options.AudioSampleFmt = AV_SAMPLE_FMT_FLT;
  engine.Options.HookRanges = {{0, 1000}};
  engine.Counters.VideoSize = engine.Counters.AudioSize = engine.Counters.ExtraSize = 100;
  engine.Counters.FramesDup = engine.Counters.FramesDrop = 2;
  engine.Counters.CurrentHookAction = engine::THookAction::haStop;
  engine.Counters.HookRangeIndex = engine.Counters.HookFrameNumber = 5;
  engine.Failed = true;
  engine.FailMessage = "failed";
  engine.Warnings = {"the input ended at 00:01.0 of 00:02.0"};

  std::vector<std::string> set;
  for (const Field& field : kResetFields) set.push_back(field.show(engine));
  engine.Reset();
  // Counts the fields Reset actually changed. A field that already equalled its default would make
  // the equality check prove nothing.
  int changed = 0;
  for (size_t i = 0; i < kResetFields.size(); ++i) {
    SCOPED_TRACE(kResetFields[i].name);
    const std::string value = kResetFields[i].show(engine);
    // Compared with the reset fresh engine, so the option sets must match as well.
    EXPECT_EQ(value, kResetFields[i].show(fresh));
    if (value != set[i]) ++changed;
    // Reset differs from creation only in the option sets it makes.
    if (std::string_view(kResetFields[i].name).find("OptionSet") == std::string_view::npos) {
      EXPECT_EQ(value, before[i]);
    }
  }
  // The options above really set most fields, so the comparison can tell.
  EXPECT_GT(changed, 100);
}

// A name, a value, and the exact message its handler must raise.
struct Refusal {
  const char* name;
  std::string value;
  std::string message;
};

// Each row runs on a reset 640x480 engine. Parity is checked first: croptop 3 is refused as odd.
// Even values are refused by range: croptop 480 leaves 480 - 480 = 0 rows, and cropleft 640 leaves
// no columns. qscale is refused at 0 and -1 and above 255. Matrix(63) has 63 of the 64
// coefficients. itsscale stream 20 reaches the limit of 20 named in the message.
TEST_F(OptionTableTest, HandlersRaiseTheirMessages) {
  const std::vector<Refusal> table = {
      {"f", "nosuchformat", "Unknown input or output format: nosuchformat"},
      {"pass", "3", "pass number can be only 1 or 2"},
      {"pass", "0", "pass number can be only 1 or 2"},
      {"r", "fast", "Incorrect frame rate"},
      {"s", "big", "Incorrect frame size"},
      {"s", "321x240", "Frame size must be a multiple of 2"},
      {"s", "320x241", "Frame size must be a multiple of 2"},
      {"qscale", "0", "qscale must be > 0.0 and <= 255"},
      {"qscale", "256", "qscale must be > 0.0 and <= 255"},
      {"qscale", "-1", "qscale must be > 0.0 and <= 255"},
      {"croptop", "3", "Top crop size must be a multiple of 2"},
      {"cropbottom", "5", "Bottom crop size must be a multiple of 2"},
      {"cropleft", "7", "Left crop size must be a multiple of 2"},
      {"cropright", "9", "Right crop size must be a multiple of 2"},
      {"croptop", "480",
       "Vertical crop dimensions are outside the range of the original image.\nRemember to crop first and scale second."},
      {"cropbottom", "482",
       "Vertical crop dimensions are outside the range of the original image.\nRemember to crop first and scale second."},
      {"cropleft", "640",
       "Horizontal crop dimensions are outside the range of the original image.\nRemember to crop first and scale "
       "second."},
      {"cropright", "1000",
       "Horizontal crop dimensions are outside the range of the original image.\nRemember to crop first and scale "
       "second."},
      {"padtop", "1", "Top pad size must be a multiple of 2"},
      {"padbottom", "3", "Bottom pad size must be a multiple of 2"},
      {"padleft", "3", "Left pad size must be a multiple of 2"},
      {"padright", "5", "Right pad size must be a multiple of 2"},
      {"aspect", "16:0", "Incorrect aspect ratio specification."},
      {"aspect", "wide", "Incorrect aspect ratio specification."},
      {"aspect", "0", "Incorrect aspect ratio specification."},
      {"aspect", "x:3", "Incorrect aspect ratio specification."},
      {"intra_matrix", Matrix(63), "Syntax error in matrix \"" + Matrix(63) + "\" at coeff 62"},
      {"inter_matrix", "8", "Syntax error in matrix \"8\" at coeff 0"},
      {"itsscale", "20:2", "stream index over MAX_STREAMS(20)"},
      {"t", "soon", "Invalid duration specification for t: soon"},
      {"ss", "1:x", "Invalid duration specification for ss: 1:x"},
      {"itsoffset", "later", "Invalid duration specification for itsoffset: later"},
      {"timestamp", "someday", "Invalid date specification for timestamp: someday"},
      {"newvideo", "", "At least one output file must be specified"},
      {"newaudio", "", "At least one output file must be specified"},
      {"newsubtitle", "", "At least one output file must be specified"},
      {"threads", "2", "TODO: option - threads"},
      {"absf", "aac_adtstoasc", "TODO: option - absf"},
      {"vbsf", "h264_mp4toannexb", "TODO: option - vbsf"},
      {"sbsf", "x", "TODO: option - sbsf"},
  };
  for (const Refusal& row : table) {
    SCOPED_TRACE(std::string(row.name) + "=" + row.value);
    // The reset keeps an earlier row's crop or size from changing what this row is checked
    // against.
    engine.Reset();
    engine.Options.FrameWidth = 640;
    engine.Options.FrameHeight = 480;
    EXPECT_EQ(ErrorOf(row.name, row.value), row.message);
  }
}

// An option text is checked as a task applies it, on a scratch record and
// without an engine: the same refusals, line by line; the names no general
// option set takes are listed; what only the task's input decides (the
// picture a crop cuts from, the frame rate a target's norm follows) and the
// process's log level are left alone.
TEST_F(OptionTableTest, TextCheckedWithoutAnEngine) {
  // The message shared by both vertical crop refusals, including its embedded line break.
  const std::string kVertical =
      "Vertical crop dimensions are outside the range of the original image.\nRemember to crop first and scale second.";
  // Messages are matched as a prefix, so Error may carry more text after them. "t=1\r\nf=..."
  // shows that a valid first line is walked past and the CR LF break is honoured.
  // "s=320x240\ncroptop=240" shows that a size given earlier in the text is what the crop is
  // measured against: 240 of 240 rows leaves none.
  const std::pair<const char*, std::string> refused[] = {
      {"s=321x240", "Frame size must be a multiple of 2"},
      {"qscale=0", "qscale must be > 0.0 and <= 255"},
      {"threads=2", "TODO: option - threads"},
      {"newaudio", "At least one output file must be specified"},
      {"croptop=3", "Top crop size must be a multiple of 2"},
      {"t=1\r\nf=nosuchformat", "Unknown input or output format: nosuchformat"},
      {"s=320x240\ncroptop=240", kVertical},
      {"vtag=abc", "video tag parameter must be 4 chars"},
  };
  for (const auto& [text, message] : refused) {
    SCOPED_TRACE(text);
    // CheckOptionText is called a second time only to print the whole error when the prefix does
    // not match.
    EXPECT_EQ(engine::CheckOptionText(text).Error.rfind(message, 0), 0u) << engine::CheckOptionText(text).Error;
  }

  // Saved so the check can show that "v=48" in the text leaves the process's log level unchanged.
  const int threshold = binding::LogThreshold;
  const engine::TOptionCheck check =
      engine::CheckOptionText("croptop=16\ncropleft=8\nv=48\ng=30\npreset=fast\nmovflags=+faststart\n");
  EXPECT_EQ(check.Error, "");
  EXPECT_EQ(check.Unclaimed, (std::vector<std::string>{"preset", "movflags"}));
  EXPECT_EQ(binding::LogThreshold, threshold);
  EXPECT_EQ(engine::CheckOptionText("target=vcd").Error, "");
  EXPECT_TRUE(engine::CheckOptionText("").Error.empty());
}

// A 3- or 5-character tag raises EAssertionFailed, not a conversion error. Its text starts with
// the message and carries a source position containing "line ".
TEST_F(OptionTableTest, TagsRaiseAnAssertionWithTheSourcePosition) {
  for (const auto& [name, message] : {std::pair{"vtag", "video tag parameter must be 4 chars"},
                                      std::pair{"atag", "audio tag parameter must be 4 chars"}}) {
    for (const char* value : {"xvi", "xvid1"}) {
      SCOPED_TRACE(std::string(name) + "=" + value);
      try {
        engine.ParseOption(name, value);
        ADD_FAILURE() << "no exception";
      } catch (const engine::EAssertionFailed& error) {
        const std::string text = error.what();
        EXPECT_EQ(text.rfind(message, 0), 0u) << text;
        EXPECT_NE(text.find("line "), std::string::npos) << text;
      }
    }
  }
}

// Every integer option refuses these values with the same message StrToInt raises, and every float
// option with the message StrToFloat raises.
TEST_F(OptionTableTest, MalformedNumbersRaiseConversionErrors) {
  const char* integerOptions[] = {"fs",       "dframes",   "loop_output", "programid", "pass",     "v",
                                  "vframes",  "croptop",   "cropbottom",  "cropleft",  "cropright", "padtop",
                                  "padbottom", "padleft",  "padright",    "padcolor",  "vdt",      "me_threshold",
                                  "top",      "dc",        "vglobal",     "vsync",     "vc",       "aframes",
                                  "ar",       "ac",        "vol",         "async"};
  for (const char* name : integerOptions) {
    for (const char* value : {"12x", "", "1.5", "0x"}) {
      SCOPED_TRACE(std::string(name) + "=" + value);
      EXPECT_EQ(ErrorOf(name, value), std::string("'") + value + "' is not a valid integer value");
    }
  }
  const char* floatOptions[] = {"dts_delta_threshold", "muxdelay", "muxpreload", "qscale", "aq", "adrift_threshold"};
  for (const char* name : floatOptions) {
    for (const char* value : {"1.5x", "", "1,5", "."}) {
      SCOPED_TRACE(std::string(name) + "=" + value);
      EXPECT_EQ(ErrorOf(name, value), std::string("'") + value + "' is not a valid floating point value");
    }
  }
  // A value beyond 32 bits is malformed for an int but not for the file size.
  EXPECT_EQ(ErrorOf("vframes", "4294967296"), "'4294967296' is not a valid integer value");
  // 4294967296 is 2^32. The file size limit takes it, just as the table's fs row stores
  // 5000000000.
  EXPECT_EQ(ErrorOf("fs", "4294967296"), "(none)");
}

// The deprecated pgmyuv format logs a level-1 notice, sets PgmyuvHack and forces image2 in its
// place.
TEST_F(OptionTableTest, WarningsAndNoticesAreLoggedAtLevelOne) {
  engine.ParseOption("f", "pgmyuv");
  EXPECT_TRUE(Logged(1, "pgmyuv format is deprecated, use image2"));
  EXPECT_EQ(engine.Options.PgmyuvHack, 1);
  ASSERT_NE(engine.Options.ForcedOutputFormat, nullptr);
  EXPECT_STREQ(engine.Options.ForcedOutputFormat->name, "image2");

  // A bitrate of 64 logs the warning and 64000 does not. The final parse for each name is 64000,
  // so both encoder bitrates end at 64000; "b" and "vb" both set the video one.
  const std::string low = "WARNING: The bitrate parameter is set too low. It takes bits/s as argument, not kbits/s";
  for (const char* name : {"b", "vb", "ab"}) {
    SCOPED_TRACE(name);
    log.clear();
    engine.ParseOption(name, "64");
    EXPECT_TRUE(Logged(1, low));
    log.clear();
    engine.ParseOption(name, "64000");
    EXPECT_FALSE(Logged(1, low));
  }
  EXPECT_EQ(engine.Options.Encoder.VideoBitRate, 64000);
  EXPECT_EQ(engine.Options.Encoder.AudioBitRate, 64000);
}

}  // namespace
}  // namespace enginetest
