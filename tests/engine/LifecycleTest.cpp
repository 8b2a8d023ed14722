// The engine's life cycle: Start's checks, the run and its termination, Stop
// on a task that never ran, and destruction while a worker runs.
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Thread.h"
#include "tests/engine/EngineTest.h"

namespace enginetest {
namespace {

using engine::TCustomFFmpeg;

// Counts the terminations an engine delivers and the threads they came on.
struct Terminations {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
  std::thread::id lastThread;

  void Attach(TCustomFFmpeg& engine) {
    engine.TerminateHandler = [this](TCustomFFmpeg*) {
      std::lock_guard lock(mutex);
      ++count;
      lastThread = std::this_thread::get_id();
      changed.notify_all();
    };
  }
  void WaitForFirst() {
    std::unique_lock lock(mutex);
    changed.wait(lock, [this] { return count > 0; });
  }
  int Count() {
    std::lock_guard lock(mutex);
    return count;
  }
};

class LifecycleTest : public EngineTest {
 protected:
  Terminations terminations;
};

TEST_F(LifecycleTest, StartWithoutOutputFileFailsAtOnce) {
  terminations.Attach(engine);
  engine.ParseOption("g", "30");
  EXPECT_EQ(engine.Start(true), nullptr);
  EXPECT_EQ(terminations.Count(), 1);
  EXPECT_EQ(terminations.lastThread, std::this_thread::get_id());
  EXPECT_TRUE(engine.Failed);
  EXPECT_EQ(engine.FailMessage, "Must supply at least one output file");
  EXPECT_TRUE(Logged(-1, "Must supply at least one output file"));
  EXPECT_TRUE(engine.Terminated);
  EXPECT_FALSE(engine.Running);
  EXPECT_EQ(engine.WorkerThread, nullptr);
  EXPECT_EQ(engine.Options.CodecOptionSets[engine::ckVideo], nullptr);  // resources freed
  EXPECT_TRUE(engine.Options.OptionNames.empty());

  // A second Start after the termination does nothing.
  log.clear();
  EXPECT_EQ(engine.Start(false), nullptr);
  EXPECT_EQ(engine.Start(true), nullptr);
  EXPECT_EQ(terminations.Count(), 1);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(engine.FailMessage, "Must supply at least one output file");
}

TEST_F(LifecycleTest, StartWithoutInputFileFails) {
  terminations.Attach(engine);
  engine.Options.OutputFileCount = 1;  // as after an opened output
  EXPECT_EQ(engine.Start(false), nullptr);
  EXPECT_EQ(terminations.Count(), 1);
  EXPECT_EQ(engine.FailMessage, "Must supply at least one input file");
  EXPECT_TRUE(Logged(-1, "Must supply at least one input file"));
  EXPECT_EQ(engine.Options.OutputFileCount, 0);
}

TEST_F(LifecycleTest, ResetClearsTheRunFlags) {
  engine.Start(false);
  ASSERT_TRUE(engine.Terminated);
  engine.Reset();
  EXPECT_FALSE(engine.Terminated);
  EXPECT_FALSE(engine.Failed);
  EXPECT_EQ(engine.FailMessage, "");
  EXPECT_NE(engine.Options.CodecOptionSets[engine::ckVideo], nullptr);
}

TEST_F(LifecycleTest, StopOnANeverStartedTaskTerminatesOnceOnAnotherThread) {
  auto task = std::make_unique<TCustomFFmpeg>();
  task->Reset();
  terminations.Attach(*task);
  task->Stop();
  task->Stop();
  terminations.WaitForFirst();
  EXPECT_NE(terminations.lastThread, std::this_thread::get_id());
  EXPECT_TRUE(task->Terminated);
  EXPECT_FALSE(task->Failed);
  // Stop and Start after the termination deliver nothing more.
  task->Stop();
  EXPECT_EQ(task->Start(false), nullptr);
  task.reset();  // waits for the thread that delivered it
  EXPECT_EQ(terminations.Count(), 1);
}

TEST_F(LifecycleTest, StartAfterStopOfANeverStartedTaskDoesNotRun) {
  auto task = std::make_unique<TCustomFFmpeg>();
  task->Reset();
  int failures = 0;
  task->LogHandler = [&](TCustomFFmpeg*, int level, const std::string&) { failures += level == -1; };
  terminations.Attach(*task);
  task->Stop();
  // The termination is on its way: the stopped task must neither start nor
  // terminate a second time.
  EXPECT_EQ(task->Start(false), nullptr);
  terminations.WaitForFirst();
  task.reset();
  EXPECT_EQ(terminations.Count(), 1);
  EXPECT_EQ(failures, 0);
}

TEST_F(LifecycleTest, AResetEngineCanBeStoppedAgain) {
  auto task = std::make_unique<TCustomFFmpeg>();
  task->Reset();
  terminations.Attach(*task);
  task->Stop();
  terminations.WaitForFirst();
  task->Reset();
  EXPECT_FALSE(task->Terminated);
  task->Stop();
  task.reset();
  EXPECT_EQ(terminations.Count(), 2);
}

// An engine whose transcode waits for a stop request, passing the pause gate
// as the read loop does.
class WaitingEngine : public TCustomFFmpeg {
 public:
  std::atomic<bool> transcoding{false};
  std::atomic<bool> sawStop{false};

 protected:
  void Transcode() override { WaitForStop(StopRequested, transcoding, sawStop); }

 private:
  // A free function: it keeps running while the engine is being destroyed.
  static void WaitForStop(std::atomic<bool>& stop, std::atomic<bool>& transcoding, std::atomic<bool>& sawStop) {
    transcoding = true;
    transcoding.notify_all();
    while (!stop) {
      platform::TThread::PauseGate();
      std::this_thread::yield();
    }
    sawStop = true;
  }
};

// As after opened files: the start checks pass without any file content.
void PretendFilesAreOpen(TCustomFFmpeg& engine) {
  engine.Options.InputFileCount = 1;
  engine.Options.OutputFileCount = 1;
}

class ThrowingEngine : public TCustomFFmpeg {
 protected:
  void Transcode() override { throw engine::FFMpegException("Could not write header"); }
};

TEST_F(LifecycleTest, RunReportsTheTranscodeError) {
  ThrowingEngine failing;
  failing.Reset();
  std::vector<LogLine> lines;
  failing.LogHandler = [&](TCustomFFmpeg*, int level, const std::string& text) { lines.push_back({level, text}); };
  terminations.Attach(failing);
  PretendFilesAreOpen(failing);
  EXPECT_EQ(failing.Start(false), nullptr);
  EXPECT_EQ(terminations.Count(), 1);
  EXPECT_TRUE(failing.Failed);
  EXPECT_EQ(failing.FailMessage, "Could not write header");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, -1);
  EXPECT_EQ(lines[0].text, "Could not write header");
  EXPECT_FALSE(failing.Running);
  EXPECT_EQ(failing.Options.InputFileCount, 0);
  EXPECT_EQ(failing.Options.OutputFileCount, 0);
}

TEST_F(LifecycleTest, ThreadedRunStopsOnRequestEvenWhenPaused) {
  WaitingEngine worker;
  worker.Reset();
  terminations.Attach(worker);
  PretendFilesAreOpen(worker);
  auto thread = worker.Start(true);
  ASSERT_NE(thread, nullptr);
  EXPECT_TRUE(worker.Running);
  EXPECT_EQ(worker.WorkerThread, thread);
  EXPECT_EQ(worker.Start(true), nullptr);  // already running
  thread->Resume();
  worker.transcoding.wait(false);
  worker.Pause();
  EXPECT_TRUE(thread->Suspended());
  worker.Stop();  // resumes the paused worker so that it sees the request
  terminations.WaitForFirst();
  thread->WaitFor();
  EXPECT_TRUE(worker.sawStop);
  EXPECT_FALSE(worker.Failed);
  EXPECT_FALSE(worker.Running);
  EXPECT_TRUE(worker.Terminated);
  EXPECT_EQ(worker.WorkerThread, nullptr);
  EXPECT_NE(terminations.lastThread, std::this_thread::get_id());
  EXPECT_EQ(terminations.Count(), 1);
}

TEST_F(LifecycleTest, DestroyWhileTheWorkerRunsStopsItAndWaits) {
  auto* worker = new WaitingEngine();
  worker->Reset();
  terminations.Attach(*worker);
  PretendFilesAreOpen(*worker);
  auto thread = worker->Start(true);
  ASSERT_NE(thread, nullptr);
  thread->Resume();
  worker->transcoding.wait(false);
  delete worker;  // asks the worker to stop and waits for its end
  EXPECT_TRUE(thread->SharedThread()->Finished());
  EXPECT_EQ(terminations.Count(), 1);
}

}  // namespace
}  // namespace enginetest
