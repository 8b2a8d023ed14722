// Whole conversions through the queue: several at once, pause and resume,
// stop with one task running, and destruction while a task runs.
#include <thread>

#include "ComponentTest.h"
#include "Fixtures.h"
#include "Playback.h"

namespace componenttest {
namespace {

class ConversionTest : public ComponentTest {
 protected:
  static std::filesystem::path LongClip() {
    fixtures::ClipSpec spec = fixtures::VideoOnlyMp4Spec();
    spec.name = "long";
    spec.seconds = 20.0;
    return fixtures::MakeClip(spec);
  }

  // Waits for the first progress notice; the handler pauses every task from
  // inside it, so the task is paused before it reports again.
  void PauseAtFirstProgress() {
    events.onProgress = [this](int, int) {
      if (!pausedOnce.exchange(true)) converter->PauseAllTasks();
    };
  }

  size_t ProgressCount() {
    std::lock_guard lock(events.mutex);
    return events.progress.size();
  }

  std::atomic<bool> pausedOnce{false};
};

TEST_F(ConversionTest, FourConversionsOnTwoThreadsAllComeOutWhole) {
  const std::vector<std::filesystem::path> inputs = {fixtures::VideoOnlyMp4(), fixtures::Mpeg4Mp3Avi(),
                                                     fixtures::VideoOnlyMp4(), fixtures::Mpeg4Mp3Avi()};
  component::TOutputOptions options;
  options.VideoCodec = "mpeg4";
  options.AudioCodec = "aac";
  options.FrameSize = "160x120";
  for (size_t i = 0; i < inputs.size(); ++i) AddTask(inputs[i], "out" + std::to_string(i) + ".mp4", &options);
  converter->RunTasks(2);
  ASSERT_TRUE(events.WaitForFinalNotice(120s));
  for (const auto& notice : events.Terminates()) {
    EXPECT_TRUE(notice.finished) << notice.index;
    EXPECT_FALSE(notice.exception) << notice.index << ": " << notice.message;
  }
  // Each plays to its end: 2 s of pictures (the AVI's first picture stands
  // for two frame times), and of sound where the input has some.
  for (size_t i = 0; i < inputs.size(); ++i) {
    const fixtures::Playback play = fixtures::Play(outputDir / ("out" + std::to_string(i) + ".mp4"));
    EXPECT_TRUE(play.Clean()) << i << ": " << play.Describe();
    EXPECT_EQ(play.width, 160) << i;
    EXPECT_EQ(play.height, 120) << i;
    EXPECT_EQ(play.pictures, i % 2 ? 51 : 50) << i << ": " << play.Describe();
    EXPECT_NEAR(play.videoSeconds, 2.0, 0.05) << i << ": " << play.Describe();
    EXPECT_EQ(play.audioStreams, i % 2 ? 1 : 0) << i;
    if (i % 2) {
      EXPECT_NEAR(play.audioSeconds, 2.0, 0.06) << i << ": " << play.Describe();
    }
  }
}

TEST_F(ConversionTest, APausedTaskMakesNoProgressUntilResumed) {
  AddTask(LongClip(), "long.mp4");
  converter->ProgressInterval(100);
  PauseAtFirstProgress();
  converter->RunTasks(1);
  ASSERT_TRUE(events.WaitUntil([this] { return pausedOnce.load(); }));
  // While paused, a window many report intervals long passes without a
  // report (the first window lets a report already under way arrive).
  std::this_thread::sleep_for(500ms);
  const size_t before = ProgressCount();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(ProgressCount(), before);
  EXPECT_TRUE(converter->Task(0).Running);
  converter->ResumeAllTasks();
  ASSERT_TRUE(events.WaitForFinalNotice(120s));
  EXPECT_GT(ProgressCount(), before);
  EXPECT_TRUE(events.Terminates().front().finished);
}

TEST_F(ConversionTest, StopWithOneTaskRunningAndTwoWaiting) {
  AddTask(LongClip(), "a.mp4");
  AddTask(LongClip(), "b.mp4");
  AddTask(LongClip(), "c.mp4");
  PauseAtFirstProgress();
  converter->RunTasks(1);
  ASSERT_TRUE(events.WaitUntil([this] { return pausedOnce.load(); }));
  converter->StopAllTasks();
  ASSERT_TRUE(events.WaitForFinalNotice(120s));
  const auto notices = events.Terminates();
  ASSERT_EQ(notices.size(), 4u);
  EXPECT_EQ(notices.back().index, -1);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(notices[i].finished);
    EXPECT_FALSE(notices[i].exception) << notices[i].message;
  }
  // The stopped task ended through the normal end path: its file plays to
  // its end, which is the stop, well before the clip's 20 s.
  const fixtures::Playback play = fixtures::Play(outputDir / "a.mp4");
  EXPECT_TRUE(play.Clean()) << play.Describe();
  EXPECT_GT(play.pictures, 0) << play.Describe();
  EXPECT_LT(play.videoSeconds, 20.0) << play.Describe();
  // The waiting tasks never wrote: their empty files go with the tasks.
  converter->ClearTaskList();
  EXPECT_FALSE(std::filesystem::exists(outputDir / "b.mp4"));
}

TEST_F(ConversionTest, DestroyingTheComponentStopsARunningTask) {
  AddTask(LongClip(), "a.mp4");
  AddTask(LongClip(), "b.mp4");
  std::atomic<bool> reported{false};
  events.onProgress = [&](int, int) { reported = true; };
  converter->RunTasks(2);
  ASSERT_TRUE(events.WaitUntil([&] { return reported.load(); }));
  converter.reset();
  const fixtures::Playback play = fixtures::Play(outputDir / "a.mp4");
  EXPECT_TRUE(play.Clean()) << play.Describe();
  EXPECT_GT(play.pictures, 0) << play.Describe();
  EXPECT_LT(play.videoSeconds, 20.0) << play.Describe();
}

}  // namespace
}  // namespace componenttest
