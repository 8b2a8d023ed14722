// What a test of the task builder works with: the real component with its
// libraries loaded, the window's controls in memory, and an output folder of
// the test's own.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "component/MediaConverter.h"
#include "profiles/TaskBuilder.h"

struct BuilderSetup {
  component::TMediaConverter converter;
  profiles::TMemoryControls controls;
  profiles::TTaskSettings settings;
  component::TOutputOptions options;
  std::filesystem::path dir;

  // Loads the libraries and makes the folder "quorvane-PREFIX-PID-TEST" (a
  // parameterised test's "/" made "_"); call under ASSERT_NO_FATAL_FAILURE.
  void OpenBuilder(const std::string& prefix) {
    ASSERT_TRUE(converter.LoadLibraries("", true)) << converter.LastErrMsg();
    std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : test)
      if (ch == '/') ch = '_';
    dir = std::filesystem::temp_directory_path() /
          ("quorvane-" + prefix + "-" + std::to_string(::getpid()) + "-" + test);
    std::filesystem::create_directories(dir);
    settings.OutputFolder = dir.string();
  }
  // Builds the task for Input with the controls as they are and runs it to
  // its end (the read-back included); Built is the builder's result. Call
  // under ASSERT_NO_FATAL_FAILURE.
  void ConvertWithBuilder(const std::filesystem::path& input, profiles::TBuiltTask& built) {
    built = profiles::BuildConversionTask(converter, controls, {input.string(), ""}, settings, options);
    ASSERT_EQ(built.Result, profiles::TBuildResult::Added) << built.Message;
    component::TFFmpeg& task = converter.Task(built.TaskIndex);
    task.Start(false);
    ASSERT_FALSE(task.Failed) << task.FailMessage;
  }
  void CloseBuilder() {
    converter.ClearTaskList();
    std::filesystem::remove_all(dir);
  }
};
