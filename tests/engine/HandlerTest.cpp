// The handlers' edge cases: what they store, what they leave alone, and the
// tables that must never be written past.
#include <filesystem>
#include <regex>
#include <string>

#include "binding/AVUtilHlpr.h"
#include "binding/legacy/Log.h"
#include "tests/engine/EngineTest.h"

namespace enginetest {
namespace {

using engine::MaxFiles;

// Adds nothing to the shared fixture, so each test here starts from a Reset engine and an empty
// log.
class HandlerTest : public EngineTest {};

// Both the top and the bottom crop checks raise this text, and the tests compare it whole, so any
// change to the engine's wording must be made here too.
const std::string kVerticalRange =
    "Vertical crop dimensions are outside the range of the original image.\nRemember to crop first and scale second.";

// Crops subtract from the stored size: 240 - 10 leaves 230, so a bottom crop of 230 is refused and
// 228 leaves 2.
TEST_F(HandlerTest, CropsShrinkTheFrameAndCheckTheRemainingSize) {
  engine.ParseOption("s", "320x240");
  engine.ParseOption("croptop", "10");
  EXPECT_EQ(engine.Options.FrameHeight, 230);
  EXPECT_EQ(engine.Options.CropTop, 10);
  // The range check uses the height left by the earlier crop.
  EXPECT_EQ(ErrorOf("cropbottom", "230"), kVerticalRange);
  engine.ParseOption("cropbottom", "228");
  EXPECT_EQ(engine.Options.FrameHeight, 2);
  EXPECT_EQ(engine.Options.CropBottom, 228);

  // A new size restores the height to 240 but keeps the earlier CropTop of 10. A top crop equal to
  // the whole height is refused, and a negative one raises nothing and changes nothing.
  engine.ParseOption("s", "320x240");
  EXPECT_EQ(ErrorOf("croptop", "240"), kVerticalRange);
  EXPECT_EQ(ErrorOf("croptop", "-2"), "(none)");  // negative values are ignored
  EXPECT_EQ(engine.Options.FrameHeight, 240);
  EXPECT_EQ(engine.Options.CropTop, 10);
  engine.ParseOption("cropleft", "318");
  EXPECT_EQ(engine.Options.FrameWidth, 2);
}

// An odd left pad raises and keeps the previous 4, a negative right pad is dropped silently, and
// neither one changes FrameWidth.
TEST_F(HandlerTest, PadsKeepTheFrameSizeAndIgnoreNegatives) {
  engine.ParseOption("s", "320x240");
  engine.ParseOption("padleft", "4");
  EXPECT_EQ(ErrorOf("padleft", "3"), "Left pad size must be a multiple of 2");
  EXPECT_EQ(engine.Options.PadLeft, 4);
  engine.ParseOption("padright", "-3");
  EXPECT_EQ(engine.Options.PadRight, 0);
  EXPECT_EQ(engine.Options.FrameWidth, 320);
}

// A decimal value puts red in its lowest byte ("255" is red), and a '$' value is hexadecimal. Each
// is compared with the whole Y, U, V triple.
TEST_F(HandlerTest, PadColorIsConvertedToYuv) {
  struct Row {
    const char* value;
    std::array<int, 3> yuv;
  };
  for (const Row& row : {Row{"255", {76, 85, 255}},        // red
                         Row{"0", {0, 128, 128}},          // black
                         Row{"$FFFFFF", {255, 128, 128}},  // white
                         Row{"$FF0000", {29, 255, 107}},   // blue: V needs the arithmetic shift
                         Row{"$00FF00", {150, 43, 21}}}) { // green
    SCOPED_TRACE(row.value);
    engine.ParseOption("padcolor", row.value);
    EXPECT_EQ(engine.Options.PadColor, row.yuv);
  }
}

// The odd size is stored before the check raises, so it stays. A size name goes through the
// library, and an empty value is ignored.
TEST_F(HandlerTest, OddFrameSizeStaysStored) {
  EXPECT_EQ(ErrorOf("s", "321x241"), "Frame size must be a multiple of 2");
  EXPECT_EQ(engine.Options.FrameWidth, 321);
  EXPECT_EQ(engine.Options.FrameHeight, 241);
  engine.ParseOption("s", "vga");  // a size name the library knows
  EXPECT_EQ(engine.Options.FrameWidth, 640);
  engine.ParseOption("s", "");  // empty: nothing happens
  EXPECT_EQ(engine.Options.FrameWidth, 640);
}

// 255 itself is accepted and 255.5 is not. The refused value leaves the last accepted one, 0.01,
// in place.
TEST_F(HandlerTest, QScaleBounds) {
  EXPECT_EQ(ErrorOf("qscale", "255"), "(none)");
  EXPECT_EQ(engine.Options.VideoQScale, 255.0f);
  EXPECT_EQ(ErrorOf("qscale", "0.01"), "(none)");
  EXPECT_EQ(ErrorOf("qscale", "255.5"), "qscale must be > 0.0 and <= 255");
  EXPECT_EQ(engine.Options.VideoQScale, 0.01f);
}

// "4:3" is divided into a float (1.3333334f), and "1.85" is read directly. A negative part is
// refused, and both the refused and the empty value keep 1.85.
TEST_F(HandlerTest, AspectRatioForms) {
  engine.ParseOption("aspect", "4:3");
  EXPECT_EQ(engine.Options.FrameAspectRatio, 1.3333334f);
  engine.ParseOption("aspect", "1.85");
  EXPECT_EQ(engine.Options.FrameAspectRatio, 1.85f);
  EXPECT_EQ(ErrorOf("aspect", "4:-3"), "Incorrect aspect ratio specification.");
  engine.ParseOption("aspect", "");
  EXPECT_EQ(engine.Options.FrameAspectRatio, 1.85f);
}

// The first character goes in the lowest byte: 'x' (0x78) sits lowest and 'd' (0x64) highest. A
// three-character tag throws EAssertionFailed, not FFMpegException, and leaves the tag as it was.
TEST_F(HandlerTest, TagIsLittleEndianAndUnchangedOnError) {
  engine.ParseOption("vtag", "xvid");
  EXPECT_EQ(engine.Options.VideoCodecTag, 0x64697678);
  EXPECT_THROW(engine.ParseOption("vtag", "xvi"), engine::EAssertionFailed);
  EXPECT_EQ(engine.Options.VideoCodecTag, 0x64697678);
  engine.ParseOption("vtag", "");
  EXPECT_EQ(engine.Options.VideoCodecTag, 0x64697678);
  // Bytes above 127 are not sign-extended into the other bytes.
  engine.ParseOption("atag", "\xff\x01\x02\x03");
  EXPECT_EQ(engine.Options.AudioCodecTag, 0x030201ff);
}

// "copy" sets the kind's copy flag and clears its codec name. A later named codec sets the name
// but leaves the flag set. Each kind has its own flag, hence the sum of 3.
TEST_F(HandlerTest, CodecNamesAndStreamCopy) {
  engine.ParseOption("vcodec", "copy");
  EXPECT_EQ(engine.Options.VideoStreamCopy, 1);
  EXPECT_EQ(engine.Options.VideoCodecName, nullptr);
  engine.ParseOption("vcodec", "mpeg4");
  EXPECT_EQ(engine.Options.VideoStreamCopy, 1);  // not cleared by a named codec
  EXPECT_STREQ(engine.Options.VideoCodecName.get(), "mpeg4");
  engine.ParseOption("vcodec", "");
  EXPECT_STREQ(engine.Options.VideoCodecName.get(), "mpeg4");

  engine.ParseOption("acodec", "aac");
  engine.ParseOption("acodec", "copy");
  EXPECT_EQ(engine.Options.AudioStreamCopy, 1);
  EXPECT_EQ(engine.Options.AudioCodecName, nullptr);
  engine.ParseOption("scodec", "copy");
  EXPECT_EQ(engine.Options.SubtitleStreamCopy, 1);
  EXPECT_EQ(engine.Options.VideoStreamCopy + engine.Options.AudioStreamCopy + engine.Options.SubtitleStreamCopy, 3);
}

// RecordingTime is in microseconds: one hour is 3,600,000,000, above the 32-bit int limit of about
// 2.1e9. Zero, negative and sub-millisecond values leave both fields unchanged.
TEST_F(HandlerTest, RecordingTimeIn64Bits) {
  engine.ParseOption("t", "01:00:00");
  EXPECT_EQ(engine.Options.RecordingTime, INT64_C(3600000000));
  EXPECT_EQ(engine.Options.TotalDurationMs, 3600000);
  engine.ParseOption("t", "0");
  engine.ParseOption("t", "-5");
  engine.ParseOption("t", "0.0005");  // below a millisecond
  EXPECT_EQ(engine.Options.RecordingTime, INT64_C(3600000000));
  EXPECT_EQ(engine.Options.TotalDurationMs, 3600000);
  engine.SetRecordingTimeMs(1500);
  EXPECT_EQ(engine.Options.RecordingTime, 1500000);
  EXPECT_EQ(engine.Options.TotalDurationMs, 1500);
  // The value is cut to whole milliseconds, 1001, and then scaled to 1,001,000 microseconds.
  engine.ParseOption("t", "1.0019");  // whole milliseconds only
  EXPECT_EQ(engine.Options.RecordingTime, 1001000);
}

// Ties go to the even second: 2.5 gives 2 and 3.5 gives 4. The last case checks whole seconds
// since 1970.
TEST_F(HandlerTest, TimestampRoundsToTheNearestSecondTiesToEven) {
  engine.ParseOption("timestamp", "1970-01-01 00:00:02.5Z");
  EXPECT_EQ(engine.Options.RecTimestamp, 2);
  engine.ParseOption("timestamp", "1970-01-01 00:00:03.5Z");
  EXPECT_EQ(engine.Options.RecTimestamp, 4);
  engine.ParseOption("timestamp", "2008-01-01 00:00:00Z");
  EXPECT_EQ(engine.Options.RecTimestamp, 1199145600);
}

// Without a sync part, the sync fields repeat the mapped stream. Numbers are parsed with base 0,
// so "0x1" is 1 and "010" is octal 8.
TEST_F(HandlerTest, StreamMaps) {
  engine.ParseOption("map", "0.1");
  engine.ParseOption("map", "0:1:1:0");
  engine.ParseOption("map", "0x1.010");  // base 0: hexadecimal and octal
  ASSERT_EQ(engine.Options.StreamMapCount, 3);
  auto tuple = [](const engine::TStreamMap& m) {
    return std::array<int, 4>{m.FileIndex, m.StreamIndex, m.SyncFileIndex, m.SyncStreamIndex};
  };
  EXPECT_EQ(tuple(engine.Options.StreamMaps[0]), (std::array<int, 4>{0, 1, 0, 1}));
  EXPECT_EQ(tuple(engine.Options.StreamMaps[1]), (std::array<int, 4>{0, 1, 1, 0}));
  EXPECT_EQ(tuple(engine.Options.StreamMaps[2]), (std::array<int, 4>{1, 8, 1, 8}));

  // The first number of map_meta_data is the output file, the second the input.
  engine.ParseOption("map_meta_data", "1:0");
  ASSERT_EQ(engine.Options.MetaDataMapCount, 1);
  EXPECT_EQ(engine.Options.MetaDataMaps[0].OutFile, 1);
  EXPECT_EQ(engine.Options.MetaDataMaps[0].InFile, 0);
}

// Fills both tables to MaxFiles. One more entry of either kind must raise without changing the
// count or overwriting any stored entry.
TEST_F(HandlerTest, TwentyFirstMapIsRefusedWithoutWritingPastTheTable) {
  for (int i = 0; i < MaxFiles; ++i) {
    engine.ParseOption("map", "0." + std::to_string(i));
    engine.ParseOption("map_meta_data", std::to_string(i) + ":0");
  }
  const auto mapsBefore = engine.Options.StreamMaps;
  EXPECT_EQ(ErrorOf("map", "7.7"), "Too many stream maps (at most 20)");
  EXPECT_EQ(ErrorOf("map_meta_data", "7:7"), "Too many metadata maps (at most 20)");
  EXPECT_EQ(engine.Options.StreamMapCount, MaxFiles);
  EXPECT_EQ(engine.Options.MetaDataMapCount, MaxFiles);
  EXPECT_EQ(engine.Options.StreamMaps[19].StreamIndex, 19);
  EXPECT_EQ(engine.Options.MetaDataMaps[19].OutFile, 19);
  for (int i = 0; i < MaxFiles; ++i) EXPECT_EQ(engine.Options.StreamMaps[i].StreamIndex, mapsBefore[i].StreamIndex);
  // Reset empties the tables again.
  engine.Reset();
  EXPECT_EQ(engine.Options.StreamMapCount, 0);
  EXPECT_NO_THROW(engine.ParseOption("map", "0.0"));
}

// The row is the current InputFileCount, and stream 19 is the last index accepted. The test fakes
// one opened input and then restores the count so later code sees no input.
TEST_F(HandlerTest, InputTsScaleAppliesToTheNextInput) {
  engine.ParseOption("itsscale", "19:2.5");
  EXPECT_EQ(engine.Options.InputTsScale[0][19], 2.5);
  EXPECT_EQ(ErrorOf("itsscale", "-1:2"), "stream index over MAX_STREAMS(20)");
  engine.Options.InputFileCount = 1;  // as after one opened input
  engine.ParseOption("itsscale", "0x2:0.5");
  EXPECT_EQ(engine.Options.InputTsScale[1][2], 0.5);
  engine.Options.InputFileCount = 0;
}

// Writes 64 coefficients, 100 through 163, and ignores whatever follows the 64th.
TEST_F(HandlerTest, MatrixBlockStaysAfterASyntaxError) {
  std::string text;
  for (int i = 0; i < 64; ++i) text += (i ? "," : "") + std::to_string(100 + i);
  engine.ParseOption("intra_matrix", text + ",999");  // text after coefficient 63 is ignored
  ASSERT_NE(engine.Options.IntraMatrix, nullptr);
  EXPECT_EQ(engine.Options.IntraMatrix.get()[0], 100);
  EXPECT_EQ(engine.Options.IntraMatrix.get()[63], 163);

  // A short list throws, but the block stays allocated: the parsed values are kept and the rest of
  // the block is zero.
  EXPECT_THROW(engine.ParseOption("inter_matrix", "1,2,3"), engine::FFMpegException);
  ASSERT_NE(engine.Options.InterMatrix, nullptr);
  EXPECT_EQ(engine.Options.InterMatrix.get()[2], 3);
  EXPECT_EQ(engine.Options.InterMatrix.get()[3], 0);  // zeroed block
}

// An empty metadata value keeps the earlier value rather than clearing it.
TEST_F(HandlerTest, MetadataEmptyValueLeavesItUnchanged) {
  engine.ParseOption("title", "First");
  engine.ParseOption("title", "");
  EXPECT_EQ(engine.Options.Title, "First");
}

// The defaults 44100 and 2 survive both a zero and a negative value.
TEST_F(HandlerTest, SampleRateAndChannelsIgnoreNonPositiveValues) {
  engine.ParseOption("ar", "0");
  engine.ParseOption("ac", "-1");
  EXPECT_EQ(engine.Options.AudioSampleRate, 44100);
  EXPECT_EQ(engine.Options.AudioChannels, 2);
}

// "ntsc" is a rate name that resolves to 30000/1001, and an empty value leaves the rate unchanged.
TEST_F(HandlerTest, FrameRateNamesAndEmptyValue) {
  engine.ParseOption("r", "ntsc");
  EXPECT_EQ(engine.Options.FrameRate.num, 30000);
  EXPECT_EQ(engine.Options.FrameRate.den, 1001);
  engine.ParseOption("r", "");
  EXPECT_EQ(engine.Options.FrameRate.num, 30000);
}

// "list" only logs, 41 lines at level 1 with no leading or trailing spaces, and the second line
// starts with "yuv420p". The stored format stays at -1, and an unknown name stores
// AV_PIX_FMT_NONE.
TEST_F(HandlerTest, PixelFormatListLogsFortyOneTrimmedLines) {
  engine.ParseOption("pix_fmt", "list");
  ASSERT_EQ(log.size(), 41u);
  for (const LogLine& line : log) {
    EXPECT_EQ(line.level, 1);
    ASSERT_FALSE(line.text.empty());
    EXPECT_NE(line.text.front(), ' ');
    EXPECT_NE(line.text.back(), ' ');
  }
  EXPECT_EQ(log[1].text.rfind("yuv420p", 0), 0u) << log[1].text;
  EXPECT_EQ(engine.Options.FramePixFmt, -1);
  engine.ParseOption("pix_fmt", "nosuchformat");
  EXPECT_EQ(engine.Options.FramePixFmt, AV_PIX_FMT_NONE);
}

// An empty value still produces a name: a vstats_HHMMSS.log file in the folder of the running
// executable, found through /proc/self/exe.
TEST_F(HandlerTest, VStatsNamesAFileInTheProgramFolder) {
  engine.ParseOption("vstats", "");
  ASSERT_NE(engine.Options.VStatsFileName, nullptr);
  const std::string name = engine.Options.VStatsFileName.get();
  const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
  EXPECT_EQ(name.rfind(folder, 0), 0u) << name;
  EXPECT_TRUE(std::regex_match(name.substr(folder.size()), std::regex("vstats_[0-2][0-9][0-5][0-9][0-5][0-9]\\.log")))
      << name;
}

// Level 2 maps to AV_LOG_DEBUG and -1 to AV_LOG_QUIET, while the engine's own threshold follows
// the option's value.
TEST_F(HandlerTest, VerboseSetsTheLibraryLevelAndTheThreshold) {
  engine.ParseOption("v", "2");
  EXPECT_EQ(engine.Options.Verbose, 2);
  EXPECT_EQ(binding::LogThreshold, 2);
  EXPECT_EQ(binding::AVUtilHlpr->av_log_get_level(), AV_LOG_DEBUG);
  engine.ParseOption("v", "-1");
  EXPECT_EQ(binding::AVUtilHlpr->av_log_get_level(), AV_LOG_QUIET);
}

// With bars present, only bars split, so "a b.ttf" stays whole. Otherwise runs of spaces split, a
// blank string gives no arguments, and the list stops at 64 entries.
TEST(VideoHookArguments, SplitAtBarsOrSpacesUpTo64) {
  EXPECT_EQ(engine::SplitHookArguments("/opt/hooks/drawtext.so|-f|a b.ttf"),
            (std::vector<std::string>{"/opt/hooks/drawtext.so", "-f", "a b.ttf"}));
  EXPECT_EQ(engine::SplitHookArguments("watermark.so  -m 1"), (std::vector<std::string>{"watermark.so", "-m", "1"}));
  EXPECT_TRUE(engine::SplitHookArguments("  ").empty());
  std::string many = "m.so";
  for (int i = 0; i < 100; ++i) many += " x";
  EXPECT_EQ(engine::SplitHookArguments(many).size(), 64u);
}

// The message repeats the whole argument text, and UsingVHook stays 0 after the failure.
TEST_F(HandlerTest, VideoHookThatCannotBeLoadedIsRefused) {
  try {
    engine.ParseOption("vhook", "/nonexistent/module.so 1 2");
    FAIL() << "no exception";
  } catch (const engine::FFMpegException& error) {
    EXPECT_STREQ(error.what(), "Failed to add video hook function: /nonexistent/module.so 1 2");
  }
  EXPECT_EQ(engine.Options.UsingVHook, 0);
}

}  // namespace
}  // namespace enginetest
