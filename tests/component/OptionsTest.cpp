// Setting tasks up: the option records and how they reach the engine, the
// hook ranges, the properties, and setup failures kept as the last error.
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "ComponentTest.h"
#include "Fixtures.h"
#include "engine/FFmpeg.h"

namespace componenttest {
namespace {

using component::THookRange;
using component::TOutputOptions;

class OptionsTest : public ComponentTest {};

TEST_F(OptionsTest, AnInputThatCannotBeOpenedGivesMinusOneAndTheEngineText) {
  const std::string missing = (outputDir / "missing.mp4").string();
  // A file that cannot be opened adds no task: the call gives -1, the last error is the engine's
  // text after the path, and the task count stays 0.
  EXPECT_EQ(converter->AddInputTask(missing, nullptr), -1);
  EXPECT_EQ(converter->LastErrMsg(), missing + ": no such file or directory");
  EXPECT_EQ(converter->TaskCount(), 0);
}

TEST_F(OptionsTest, InputRecordErrorsAreKeptAsTheLastError) {
  component::TInputOptions options;
  options.FileFormat = "no-such-demuxer";
  EXPECT_EQ(converter->AddInputTask(fixtures::VideoOnlyMp4().string(), &options), -1);
  EXPECT_EQ(converter->LastErrMsg(), "Unknown input format: no-such-demuxer");

  // Resetting clears the unknown format, so the next failure comes from the odd width 321 in the
  // extra options.
  component::ResetInputOptions(options);
  options.ExtraOptions = "s=321x240";
  EXPECT_EQ(converter->AddInputTask(fixtures::VideoOnlyMp4().string(), &options), -1);
  EXPECT_EQ(converter->LastErrMsg(), "Frame size must be a multiple of 2");
}

TEST_F(OptionsTest, TheInputRecordIsCopiedAndApplied) {
  component::TInputOptions options;
  options.StartTimeMs = 1500;
  options.ProgramId = 3;
  const int index = converter->AddInputTask(fixtures::VideoOnlyMp4().string(), &options);
  ASSERT_EQ(index, 0) << converter->LastErrMsg();
  const auto& task = converter->Task(index);
  // The record's FileName is filled in from the file name argument.
  EXPECT_EQ(task.InputOptions.FileName, fixtures::VideoOnlyMp4().string());
  EXPECT_EQ(task.Options.ProgramId, 3);
  EXPECT_EQ(task.TaskIndex, 0);
}

TEST_F(OptionsTest, AnOddFrameSizeIsRefusedAndTheTaskStays) {
  const int index = AddTask(fixtures::VideoOnlyMp4(), "");
  TOutputOptions options;
  std::snprintf(options.Title, sizeof options.Title, "kept");
  options.FrameSize = "321x240";
  // The odd width fails the setup before any output file is made, and the task stays queued.
  EXPECT_FALSE(converter->SetTaskOutput(index, (outputDir / "out.mp4").string(), &options));
  EXPECT_EQ(converter->LastErrMsg(), "Frame size must be a multiple of 2");
  EXPECT_EQ(converter->TaskCount(), 1);
  EXPECT_FALSE(std::filesystem::exists(outputDir / "out.mp4"));
}

TEST_F(OptionsTest, OutputRecordFieldsBecomeEngineState) {
  const int index = AddTask(fixtures::VideoOnlyMp4(), "");
  TOutputOptions options;
  options.AudioBitrate = 128000;
  options.VideoBitrate = 600000;
  options.GopSize = 0;  // not above 0: not applied
  options.MuxDelay = 0.25f;
  options.AudioVolume = 0;
  options.RecordingTimeMs = 1500;
  options.Year = 2008;
  options.FrameSize = "160x120";
  options.PadTop = 8;
  options.CropTop = -1;
  options.PadColor = 0x0000FF;  // red
  std::snprintf(options.Title, sizeof options.Title, "A title");
  std::memset(options.Genre, 'g', sizeof options.Genre);  // fills the field, no terminator
  // Genre is filled to all of its 32 bytes with no terminator; the engine reads no further than
  // the field.
  ASSERT_TRUE(converter->SetTaskOutput(index, (outputDir / "out.mp4").string(), &options)) << converter->LastErrMsg();

  const auto& task = converter->Task(index);
  EXPECT_EQ(task.OutputOptions.FileName, (outputDir / "out.mp4").string());
  // The bitrates go through the generic option names "ab" and "vb".
  EXPECT_EQ(task.Options.CodecOptionSets[engine::ckAudio]->bit_rate, 128000);
  EXPECT_EQ(task.Options.CodecOptionSets[engine::ckVideo]->bit_rate, 600000);
  EXPECT_FLOAT_EQ(task.Options.MuxMaxDelay, 0.25f);
  EXPECT_EQ(task.Options.AudioVolume, 0);
  // RecordingTimeMs becomes microseconds, so 1500 ms is 1500000, while TotalDurationMs keeps 1500.
  EXPECT_EQ(task.Options.RecordingTime, 1500000);
  EXPECT_EQ(task.Options.TotalDurationMs, 1500);
  EXPECT_EQ(task.Options.Year, 2008);
  EXPECT_EQ(task.Options.FrameWidth, 160);
  EXPECT_EQ(task.Options.FrameHeight, 120);
  EXPECT_EQ(task.Options.PadTop, 8);
  // 76 is 0.299 * 255 rounded down, the full-range luma of pure red.
  EXPECT_EQ(task.Options.PadColor[0], 76);  // the luma of pure red
  EXPECT_EQ(task.Options.Title, "A title");
  EXPECT_EQ(task.Options.Genre, std::string(32, 'g'));
  EXPECT_EQ(task.Options.RecTimestamp, 0);  // Timestamp not set
}

TEST_F(OptionsTest, TimestampZeroIsNow) {
  const int index = AddTask(fixtures::VideoOnlyMp4(), "");
  TOutputOptions options;
  options.Timestamp = 0;
  // Times in whole seconds bracket the setup, so a Timestamp of 0 must fall between them.
  const int64_t before = std::time(nullptr);
  ASSERT_TRUE(converter->SetTaskOutput(index, (outputDir / "out.mp4").string(), &options)) << converter->LastErrMsg();
  const int64_t after = std::time(nullptr);
  EXPECT_GE(converter->Task(index).Options.RecTimestamp, before);
  EXPECT_LE(converter->Task(index).Options.RecTimestamp, after);
}

TEST(LocalDateTimeTest, ADateTimeIsLocalTimeWithItsDaylightSavingOffset) {
  const char* saved = std::getenv("TZ");
  // TZ is saved here and put back afterwards, or removed if it was unset.
  const std::string savedTz = saved ? saved : "";
  struct Case {
    const char* tz;
    double dateTime;
    int64_t unixTime;
  };
  // Day 25569 is the Unix epoch's day and .5 is noon. In a zone east of UTC, local noon comes
  // earlier in Unix time, so for XYZ-2 it is two hours before 43200.
  const Case cases[] = {
      {"UTC0", 25569.5, 43200},                                      // 1970-01-01 12:00
      {"XYZ-2", 25569.5, 43200 - 7200},                              // two hours east
      {"CET-1CEST,M3.5.0,M10.5.0/3", 44013.5, 1593604800 - 7200},    // 2020-07-01 12:00, summer time
      {"CET-1CEST,M3.5.0,M10.5.0/3", 43831.5, 1577880000 - 3600},    // 2020-01-01 12:00, winter time
  };
  for (const Case& c : cases) {
    setenv("TZ", c.tz, 1);
    // tzset makes the local time routines read the new TZ.
    tzset();
    EXPECT_EQ(component::UnixTimeOfLocalDateTime(c.dateTime), c.unixTime) << c.tz << " " << c.dateTime;
  }
  if (saved) setenv("TZ", savedTz.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST_F(OptionsTest, TargetSvcdWithPalNorm) {
  const int index = AddTask(fixtures::VideoOnlyMp4(), "");
  TOutputOptions options;
  // Target 2 with norm 1 gives the SVCD PAL settings: 480x576 at 25 fps.
  options.Target = 2;
  options.TargetNorm = 1;
  ASSERT_TRUE(converter->SetTaskOutput(index, (outputDir / "out.mpg").string(), &options)) << converter->LastErrMsg();
  const auto& task = converter->Task(index);
  EXPECT_EQ(task.Options.FrameWidth, 480);
  EXPECT_EQ(task.Options.FrameHeight, 576);
  EXPECT_EQ(task.Options.FrameRate.num * 1.0 / task.Options.FrameRate.den, 25.0);
}

TEST_F(OptionsTest, AnUnknownOutputFormatIsTheLastError) {
  const int index = AddTask(fixtures::VideoOnlyMp4(), "");
  TOutputOptions options;
  options.FileFormat = "no-such-muxer";
  EXPECT_FALSE(converter->SetTaskOutput(index, (outputDir / "out.mp4").string(), &options));
  EXPECT_EQ(converter->LastErrMsg(), "Unknown output format: no-such-muxer");
}

// The application's own event handlers may throw anything, not only standard
// exceptions: a log event that throws while the output is set up fails that
// setup with a message, and the task stays in the queue.
TEST_F(OptionsTest, AnythingAnEventThrowsDuringSetupFailsTheSetup) {
  const int index = AddTask(fixtures::VideoOnlyMp4(), "");
  converter->OnLog = [](int, component::TLogLevel, const std::string& text) {
    // The line about the ignored option is the one that throws, and it throws an int rather than a
    // standard exception.
    if (text.find("me_threshold") != std::string::npos) throw 42;
  };
  TOutputOptions options;
  options.ExtraOptions = "me_threshold=5";  // logged as ignored while the encoder is set up
  EXPECT_FALSE(converter->SetTaskOutput(index, (outputDir / "out.mp4").string(), &options));
  // An exception of no known type gives the text "Unknown error".
  EXPECT_EQ(converter->LastErrMsg(), "Unknown error");
  EXPECT_EQ(converter->TaskCount(), 1);
}

TEST_F(OptionsTest, HookRangesAreKeptOnlyWhenNoHookEventIsAsked) {
  const int index = AddTask(fixtures::VideoOnlyMp4(), "");
  TOutputOptions options;
  options.HookRangesText = "5000-8000, 1000-2000, 3000-2000";
  ASSERT_TRUE(converter->SetTaskOutput(index, (outputDir / "out.mp4").string(), &options)) << converter->LastErrMsg();
  // Milliseconds become microseconds, the reversed range 3000-2000 is dropped, and the rest are
  // sorted.
  EXPECT_EQ(converter->Task(index).Options.HookRanges,
            (std::vector<THookRange>{{1000000, 2000000}, {5000000, 8000000}}));

  const int second = AddTask(fixtures::VideoOnlyMp4(), "");
  // When a before-hook event is asked for, the ranges are cleared and the handler is set.
  options.BeforeHook = true;
  ASSERT_TRUE(converter->SetTaskOutput(second, (outputDir / "second.mp4").string(), &options));
  EXPECT_TRUE(converter->Task(second).Options.HookRanges.empty());
  EXPECT_TRUE(static_cast<bool>(converter->Task(second).BeforeHookHandler));
}

TEST(HookRangesTest, TextsAndTheRangesTheyKeep) {
  struct Case {
    const char* text;
    std::vector<THookRange> ranges;
  };
  const Case cases[] = {
      {"", {}},
      {"  ,  ", {}},
      {"7000", {}},                                        // no end
      {" 1000 - 2000 ,", {{1000000, 2000000}}},            // blanks and an empty item
      {"x-3000", {{-1000, 3000000}}},                      // an unreadable start counts as -1 ms
      {"3000-3000,0-0", {{0, 0}, {3000000, 3000000}}},     // empty ranges, sorted by end
      {"1-2-3", {}},                                       // "2-3" is no number: -1 ms < start
      {"99999999999999999999-1", {{-1000, 1000}}},         // out of range counts as -1 ms
  };
  // ParseHookRanges is checked on its own, without a converter.
  for (const Case& c : cases) EXPECT_EQ(component::ParseHookRanges(c.text), c.ranges) << '"' << c.text << '"';
}

TEST(PropertiesTest, DefaultsAndTheProgressIntervalFloor) {
  component::TMediaConverter converter;
  EXPECT_EQ(converter.LogLevel(), component::llInfo);
  // The defaults are info level, a progress interval of 500 and normal priority.
  EXPECT_EQ(converter.ProgressInterval(), 500);
  EXPECT_EQ(converter.ThreadPriority(), component::TConvertPriority::tpNormal);
  EXPECT_EQ(component::TMediaConverter::Version(), "2.0b");
  // Intervals below 100 are raised to 100, while 101 is kept as is.
  converter.ProgressInterval(50);
  EXPECT_EQ(converter.ProgressInterval(), 100);
  converter.ProgressInterval(101);
  EXPECT_EQ(converter.ProgressInterval(), 101);
}

}  // namespace
}  // namespace componenttest
