// Running the queue: the order of termination notices with one, two and no
// worker threads, the final notice, an empty queue, a failing task, stop
// before start, and destruction while the queue runs.
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "ComponentTest.h"
#include "Fixtures.h"
#include "platform/Cores.h"

namespace componenttest {
namespace {

class QueueTest : public ComponentTest {
 protected:
  void AddThreeTasks() {
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) AddTask(fixtures::VideoOnlyMp4(), name);
    ASSERT_EQ(converter->TaskCount(), 3);
  }
};

TEST_F(QueueTest, OneThreadRunsTasksOneAfterAnotherThenTheFinalNotice) {
  AddThreeTasks();
  // Inside each task's notice the next task has not started yet: it starts
  // only once the handler has returned.
  std::vector<std::string> problems;
  events.onTerminate = [&](int index) {
    if (index < 0) return;
    for (int later = index + 1; later < 3; ++later)
      if (Started(later)) problems.push_back("task " + std::to_string(later) + " ran during notice " + std::to_string(index));
    for (int earlier = 0; earlier < index; ++earlier)
      if (!converter->Task(earlier).Terminated) problems.push_back("task " + std::to_string(earlier) + " still runs");
  };
  converter->RunTasks(1);
  ASSERT_TRUE(events.WaitForFinalNotice());
  EXPECT_EQ(events.TerminateOrder(), (std::vector<int>{0, 1, 2, -1}));
  EXPECT_TRUE(problems.empty()) << problems.front();
  const auto notices = events.Terminates();
  EXPECT_TRUE(notices.back().finished);
  EXPECT_FALSE(notices.back().exception);
  EXPECT_EQ(notices.back().message, "");
}

TEST_F(QueueTest, TwoThreadsStartTwoTasksAndTheThirdWhenOneEnds) {
  AddThreeTasks();
  std::atomic<int> noticesSeen{0};
  std::atomic<bool> thirdStartedEarly{false}, secondNotStarted{false};
  events.onTerminate = [&](int index) {
    if (index < 0 || noticesSeen++ != 0) return;
    // First notice: both tasks of the first round were started, the third waits.
    if (!Started(0) || !Started(1)) secondNotStarted = true;
    if (Started(2)) thirdStartedEarly = true;
  };
  converter->RunTasks(2);
  ASSERT_TRUE(events.WaitForFinalNotice());
  auto order = events.TerminateOrder();
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order.back(), -1);
  order.pop_back();
  std::sort(order.begin(), order.end());
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
  EXPECT_FALSE(secondNotStarted);
  EXPECT_FALSE(thirdStartedEarly);
}

// Tasks at once share the machine's cores between their codecs: one task
// alone gets them all; two at once (two workers, or two converters side by
// side) never more than their half, and at least one each.
TEST_F(QueueTest, TasksAtOnceShareTheCoresBetweenThem) {
  const int machine = platform::UsableCores();
  struct Case {
    int workers, convertersAtOnce, tasksAtOnce;
  };
  size_t round = 0;
  for (const Case& c : {Case{1, 1, 1}, Case{2, 1, 2}, Case{1, 2, 2}}) {
    SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.convertersAtOnce << " converters");
    converter->ClearTaskList();
    AddThreeTasks();
    converter->ConvertersAtOnce = c.convertersAtOnce;
    converter->RunTasks(c.workers);
    ++round;
    ASSERT_TRUE(events.WaitUntil([&] { return events.FinalNoticesLocked() >= round; }));
    for (int i = 0; i < 3; ++i) {
      const int share = converter->Task(i).CoreShare;
      EXPECT_GE(share, 1);
      if (c.tasksAtOnce == 1) EXPECT_EQ(share, machine);
      else EXPECT_LE(share * c.tasksAtOnce, std::max(machine, c.tasksAtOnce));
    }
  }
}

TEST_F(QueueTest, AProcessLeftOneCoreGivesItsTaskOneCore) {
  // As `taskset -c N` or a container's cpuset would: the workers started from
  // here inherit this thread's affinity.
  cpu_set_t all;
  ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
  int first = 0;
  while (!CPU_ISSET(first, &all)) ++first;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  EXPECT_EQ(platform::UsableCores(), 1);
  AddThreeTasks();
  converter->RunTasks(1);
  const bool ended = events.WaitUntil([&] { return events.FinalNoticesLocked() >= 1; });
  ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
  ASSERT_TRUE(ended);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(converter->Task(i).CoreShare, 1);
  EXPECT_EQ(platform::UsableCores(), CPU_COUNT(&all));
}

TEST_F(QueueTest, ZeroThreadsRunsEachTaskFromTheTimerOnTheSchedulingThread) {
  AddThreeTasks();
  auto& scheduler = converter->DefaultScheduler();
  converter->RunTasks(0);
  // Nothing runs inside RunTasks: the first task waits for its timer.
  EXPECT_FALSE(Started(0));
  EXPECT_EQ(scheduler.Pending(), 1u);
  EXPECT_TRUE(events.Terminates().empty());

  ASSERT_TRUE(scheduler.RunUntil([&] { return events.Terminates().size() == 4; }, 60s));
  EXPECT_EQ(events.TerminateOrder(), (std::vector<int>{0, 1, 2, -1}));
  for (const auto& notice : events.Terminates()) EXPECT_EQ(notice.threadId, platform::CurrentThreadId());
  // One timer of 100 ms per task, each set when the previous task ended.
  EXPECT_EQ(scheduler.RequestedDelays(), (std::vector<int>{100, 100, 100}));
  EXPECT_EQ(scheduler.Pending(), 0u);
}

TEST_F(QueueTest, AnEmptyQueueRaisesNothing) {
  converter->RunTasks(1);
  converter->RunTasks(0);
  EXPECT_EQ(converter->DefaultScheduler().Pending(), 0u);
  EXPECT_TRUE(events.Terminates().empty());
}

TEST_F(QueueTest, AFailingTaskReportsItsMessageAndTheQueueGoesOn) {
  // The first task has no output: its start fails.
  AddTask(fixtures::VideoOnlyMp4(), "");
  AddTask(fixtures::VideoOnlyMp4(), "b.mp4");
  AddTask(fixtures::VideoOnlyMp4(), "c.mp4");
  converter->RunTasks(1);
  ASSERT_TRUE(events.WaitForFinalNotice());
  EXPECT_EQ(events.TerminateOrder(), (std::vector<int>{0, 1, 2, -1}));
  const auto first = events.Terminates().front();
  EXPECT_FALSE(first.finished);
  EXPECT_TRUE(first.exception);
  EXPECT_EQ(first.message, "Must supply at least one output file");
  // The engine's error line arrives at the lowest level, with the task's index.
  const auto lines = events.LogsWithText("Must supply at least one output file");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].index, 0);
  EXPECT_EQ(lines[0].level, component::llQuiet);
}

TEST_F(QueueTest, StopBeforeTheTimerFiresEndsEveryTaskOnceAndStartsNone) {
  AddThreeTasks();
  auto& scheduler = converter->DefaultScheduler();
  converter->RunTasks(0);
  converter->StopAllTasks();
  ASSERT_TRUE(events.WaitForFinalNotice());
  // The timer of the first task fires after the stop and starts nothing.
  while (scheduler.Pending() > 0) scheduler.RunNext(10s);
  const auto notices = events.Terminates();
  ASSERT_EQ(notices.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(notices[i].finished);
    EXPECT_FALSE(notices[i].exception);
  }
  EXPECT_EQ(notices.back().index, -1);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(converter->Task(i).Running);
}

TEST_F(QueueTest, ATimerOfAClearedQueueStartsNothing) {
  AddThreeTasks();
  auto& scheduler = converter->DefaultScheduler();
  converter->RunTasks(0);
  converter->ClearTaskList();
  AddTask(fixtures::VideoOnlyMp4(), "d.mp4");
  while (scheduler.Pending() > 0) scheduler.RunNext(10s);
  EXPECT_FALSE(Started(0));
  EXPECT_TRUE(events.Terminates().empty());
}

TEST_F(QueueTest, DestroyingTheComponentWhileItsQueueRunsStopsEveryTask) {
  // Three long clips; every progress notice holds its worker a while, so the
  // first two tasks are still converting when the component goes.
  fixtures::ClipSpec spec = fixtures::VideoOnlyMp4Spec();
  spec.name = "queue-long";
  spec.width = 160;
  spec.height = 120;
  spec.seconds = 30.0;
  for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) AddTask(fixtures::MakeClip(spec), name);
  std::atomic<bool> destroyed{false}, raisedAfterDestruction{false};
  auto bothRunning = [&] {
    bool running[2] = {false, false};
    for (const auto& notice : events.progress)
      if (notice.index == 0 || notice.index == 1) running[notice.index] = true;
    return running[0] && running[1];
  };
  events.onProgress = [&](int, int) {
    if (destroyed) raisedAfterDestruction = true;
    std::this_thread::sleep_for(300ms);
  };
  converter->RunTasks(2);
  ASSERT_TRUE(events.WaitUntil(bothRunning));
  converter.reset();  // must neither hang nor touch freed tasks
  destroyed = true;
  const size_t noticesAtDestruction = events.Terminates().size();
  std::this_thread::sleep_for(500ms);
  // No task ran to its end, the third never started, and nothing was raised
  // once the component was gone.
  const auto notices = events.Terminates();
  EXPECT_EQ(notices.size(), noticesAtDestruction);
  for (const auto& notice : notices) EXPECT_FALSE(notice.finished) << notice.index;
  EXPECT_FALSE(raisedAfterDestruction);
  EXPECT_FALSE(std::filesystem::exists(outputDir / "c.mp4"));
}

TEST_F(QueueTest, DeletingATaskRenumbersTheLaterOnes) {
  AddTask(fixtures::VideoOnlyMp4(), "");
  AddTask(fixtures::VideoOnlyMp4(), "");
  AddTask(fixtures::VideoOnlyMp4(), "");
  converter->DeleteTask(0);
  ASSERT_EQ(converter->TaskCount(), 2);
  EXPECT_EQ(converter->Task(0).TaskIndex, 0);
  EXPECT_EQ(converter->Task(1).TaskIndex, 1);
  EXPECT_THROW(converter->DeleteTask(2), std::out_of_range);
}

// A batch that builds each task only when a slot frees: RunTasks(2) on an
// empty queue, then each task added and started on its own while the queue
// runs, the ended ones freed. Each task's codecs get the share of one of the
// two slots even while it runs alone; the queue running dry gives the final
// notice; a stopped queue, or the GUI-thread mode, starts no added task.
TEST_F(QueueTest, TasksAddedWhileTheQueueRunsStartAtOnceUntilItIsStopped) {
  const int machine = platform::UsableCores();
  converter->RunTasks(2);
  const int first = AddTask(fixtures::VideoOnlyMp4(), "a.mp4");
  ASSERT_TRUE(converter->RunAddedTask(first));
  ASSERT_TRUE(events.WaitForFinalNotice());
  EXPECT_EQ(events.TerminateOrder(), (std::vector<int>{first, -1}));
  EXPECT_TRUE(converter->Task(first).Finished);
  EXPECT_EQ(converter->Task(first).CoreShare, std::max(1, machine / 2));
  converter->DeleteTask(first);

  const int second = AddTask(fixtures::VideoOnlyMp4(), "b.mp4");
  const int third = AddTask(fixtures::VideoOnlyMp4(), "c.mp4");
  ASSERT_TRUE(converter->RunAddedTask(second));
  ASSERT_TRUE(converter->RunAddedTask(third));
  ASSERT_TRUE(events.WaitUntil([&] {
    size_t ended = 0;
    for (const auto& notice : events.terminates) ended += notice.index >= 0 && notice.finished;
    return ended == 3 && events.terminates.back().index == -1;
  }));
  for (const auto& name : {"a.mp4", "b.mp4", "c.mp4"}) {
    const fixtures::MediaReport report = fixtures::Inspect(outputDir / name);
    ASSERT_TRUE(report.opened) << name << ": " << report.error;
    const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr) << name;
    EXPECT_GT(video->frames, 0) << name;
    EXPECT_EQ(video->decodeErrors, 0) << name;
  }

  converter->StopAllTasks();
  const int late = AddTask(fixtures::VideoOnlyMp4(), "d.mp4");
  EXPECT_FALSE(converter->RunAddedTask(late));
  converter->ClearTaskList();
  converter->RunTasks(0);
  const int onTimer = AddTask(fixtures::VideoOnlyMp4(), "e.mp4");
  EXPECT_FALSE(converter->RunAddedTask(onTimer));
  EXPECT_FALSE(Started(onTimer));
}

}  // namespace
}  // namespace componenttest
