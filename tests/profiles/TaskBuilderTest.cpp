// The task builder with the real component: what it hands over for one row,
// and each way a row can fail.
#include <unistd.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "BuilderSetup.h"
#include "Fixtures.h"
#include "profiles/OutputFormats.h"
#include "profiles/TaskBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace profiles;

// Opens the builder under the name "builder", then runs the output-format change once so the
// controls are filled before a test picks its own format.
class TaskBuilder : public ::testing::Test, public BuilderSetup {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenBuilder("builder"));
    ComboOutputFormatChange(controls);
  }
  void TearDown() override { CloseBuilder(); }
  // Selects the format by its caption; the change must succeed or the test stops.
  void Choose(const std::string& caption) {
    controls.OutputFormat.SetItemIndex(controls.OutputFormat.IndexOf(caption));
    ASSERT_TRUE(ComboOutputFormatChange(controls));
  }
};

// The row's path is padded with spaces: the task holds it trimmed, and the output goes to the
// builder's folder under the input's stem with the format's extension.
TEST_F(TaskBuilder, FillsBothRecordsAsTheWindowDoes) {
  Choose("iPod (*.mp4)");
  const fs::path input = fixtures::H264AacMp4();
  // A title left in the shared record must not reach the new task: the builder clears it.
  options.Title[0] = 'x';  // left over from an earlier row: reset
  const TBuiltTask built = BuildConversionTask(converter, controls, {"  " + input.string() + " ", "1280x720"},
                                               settings, options);
  ASSERT_EQ(built.Result, TBuildResult::Added) << built.Message;
  EXPECT_EQ(built.OutputFile, (dir / (input.stem().string() + ".mp4")).string());
  const auto& task = converter.Task(built.TaskIndex);
  EXPECT_EQ(task.InputOptions.FileName, input.string());
  EXPECT_EQ(task.InputOptions.StartTimeMs, 0);
  EXPECT_EQ(task.OutputOptions.VideoCodec, "mpeg4");
  // "Original" is the opened input's shape (4:3), not the row's cell; the
  // iPod takes it in square pixels.
  EXPECT_EQ(task.OutputOptions.FrameSize, "320x240");
  // 255 is the 100% volume level.
  EXPECT_EQ(task.OutputOptions.AudioVolume, 255);
  EXPECT_EQ(task.OutputOptions.AspectRatio, "320:240");
  EXPECT_EQ(task.OutputOptions.Title[0], '\0');
  EXPECT_EQ(options.AspectRatio, "320:240");  // the shared record holds the same
}

// A file that does not exist is refused when it is opened as input: no task is made and the index
// stays -1.
TEST_F(TaskBuilder, RefusedInputMakesNoTask) {
  Choose("MP3 - Mpeg Layer3 Audio (*.mp3)");
  const TBuiltTask built = BuildConversionTask(converter, controls, {(dir / "missing.avi").string(), ""},
                                               settings, options);
  EXPECT_EQ(built.Result, TBuildResult::InputRefused);
  EXPECT_EQ(built.TaskIndex, -1);
  EXPECT_FALSE(built.Message.empty());
  EXPECT_EQ(converter.TaskCount(), 0);
}

TEST_F(TaskBuilder, RefusedOutputDeletesTheTask) {
  Choose("iPod (*.mp4)");
  // An odd width such as 321 is refused by the engine, and the task the input had already added is
  // taken out again.
  controls.VideoSize.Refill({"321 x 240"}, 0);  // the engine takes even sizes only
  const TBuiltTask built =
      BuildConversionTask(converter, controls, {fixtures::H264AacMp4().string(), "320x240"}, settings, options);
  EXPECT_EQ(built.Result, TBuildResult::OutputRefused);
  EXPECT_NE(built.Message.find("multiple of 2"), std::string::npos) << built.Message;
  EXPECT_EQ(converter.TaskCount(), 0);
}

// With the sampling rate box cleared, its text cannot be read as an integer; the input was already
// added, so the task stays at index 0.
TEST_F(TaskBuilder, UnreadableComboTextIsABuildErrorWithTheTaskLeft) {
  Choose("MP3 - Mpeg Layer3 Audio (*.mp3)");
  controls.SamplingRate.Clear();
  const TBuiltTask built =
      BuildConversionTask(converter, controls, {fixtures::PcmWav().string(), " "}, settings, options);
  EXPECT_EQ(built.Result, TBuildResult::BuildError);
  EXPECT_EQ(built.TaskIndex, 0);
  EXPECT_EQ(converter.TaskCount(), 1);
  EXPECT_NE(built.Message.find("not a valid integer"), std::string::npos) << built.Message;
}

}  // namespace
