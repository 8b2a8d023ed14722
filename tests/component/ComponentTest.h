// Shared fixture of the component tests: a converter with the real media
// libraries loaded, a thread-safe record of its events, waits on conditions,
// and helpers that queue tasks on fixture clips.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "component/MediaConverter.h"
#include "platform/Thread.h"

namespace componenttest {

using namespace std::chrono_literals;

struct TerminateNotice {
  int index;
  bool finished;
  bool exception;
  std::string message;
  uint32_t threadId;
  component::TWarnings warnings;
};

struct LogNotice {
  int index;
  component::TLogLevel level;
  std::string text;
};

struct ProgressNotice {
  int index;
  int frameNumber;
};

// Everything the component raised, guarded, with waits on conditions.
class EventRecord {
 public:
  void Attach(component::TMediaConverter& converter) {
    converter.OnTerminate = [this](int index, bool finished, bool exception, const std::string& message,
                                   const component::TWarnings& warnings) {
      Add([&] { terminates.push_back({index, finished, exception, message, platform::CurrentThreadId(), warnings}); });
      if (onTerminate) onTerminate(index);
      Touch();  // the hook may have changed what a waiter looks at
    };
    converter.OnLog = [this](int index, component::TLogLevel level, const std::string& text) {
      Add([&] { logs.push_back({index, level, text}); });
    };
    converter.OnProgress = [this](int index, int frameNumber, int, int, float, float, int64_t, int) {
      Add([&] { progress.push_back({index, frameNumber}); });
      if (onProgress) onProgress(index, frameNumber);
      Touch();
    };
  }

  // Waits (generously) until Condition holds over the record.
  bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 60s) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, timeout, condition);
  }
  bool WaitForFinalNotice(std::chrono::milliseconds timeout = 60s) {
    return WaitUntil([this] { return HasFinalNoticeLocked(); }, timeout);
  }
  size_t FinalNoticesLocked() const {
    size_t count = 0;
    for (const auto& notice : terminates) count += notice.index == -1;
    return count;
  }
  bool HasFinalNoticeLocked() const {
    for (const auto& notice : terminates)
      if (notice.index == -1) return true;
    return false;
  }

  std::vector<TerminateNotice> Terminates() {
    std::lock_guard lock(mutex);
    return terminates;
  }
  std::vector<LogNotice> Logs() {
    std::lock_guard lock(mutex);
    return logs;
  }
  std::vector<int> TerminateOrder() {
    std::lock_guard lock(mutex);
    std::vector<int> order;
    for (const auto& notice : terminates) order.push_back(notice.index);
    return order;
  }
  // Lines logged with this text (any index, any level).
  std::vector<LogNotice> LogsWithText(const std::string& text) {
    std::lock_guard lock(mutex);
    std::vector<LogNotice> found;
    for (const auto& notice : logs)
      if (notice.text == text) found.push_back(notice);
    return found;
  }

  // Called on the raising thread after the notice was recorded.
  std::function<void(int index)> onTerminate;
  std::function<void(int index, int frameNumber)> onProgress;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<TerminateNotice> terminates;
  std::vector<LogNotice> logs;
  std::vector<ProgressNotice> progress;

 private:
  // Wakes the waiters after a change made outside the record (under its lock,
  // so that no waiter misses it).
  void Touch() {
    { std::lock_guard lock(mutex); }
    changed.notify_all();
  }
  void Add(const std::function<void()>& change) {
    {
      std::lock_guard lock(mutex);
      change();
    }
    changed.notify_all();
  }
};

class ComponentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    converter = std::make_unique<component::TMediaConverter>();
    ASSERT_TRUE(converter->LoadLibraries("", true)) << converter->LastErrMsg();
    events.Attach(*converter);
    outputDir = std::filesystem::temp_directory_path() /
                ("quorvane-component-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(outputDir);
  }

  void TearDown() override {
    converter.reset();
    std::error_code ignored;
    std::filesystem::remove_all(outputDir, ignored);
  }

  // A task on Input with an output of this name in the test's folder (no
  // output when OutputName is empty); returns its index.
  int AddTask(const std::filesystem::path& input, const std::string& outputName,
              const component::TOutputOptions* options = nullptr) {
    const int index = converter->AddInputTask(input.string(), nullptr);
    EXPECT_GE(index, 0) << converter->LastErrMsg();
    if (index >= 0 && !outputName.empty()) {
      EXPECT_TRUE(converter->SetTaskOutput(index, (outputDir / outputName).string(), options))
          << converter->LastErrMsg();
    }
    return index;
  }

  bool Started(int index) const {
    const auto& task = converter->Task(index);
    return task.Running || task.Terminated;
  }

  std::unique_ptr<component::TMediaConverter> converter;
  EventRecord events;
  std::filesystem::path outputDir;
};

}  // namespace componenttest
