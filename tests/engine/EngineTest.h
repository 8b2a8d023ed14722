// Shared fixture of the engine tests: the real media libraries, a Reset
// engine, and the log lines it reports.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "binding/Libraries.h"
#include "engine/FFmpeg.h"

namespace enginetest {

struct LogLine {
  int level;
  std::string text;
};

class EngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(binding::LoadLibraries("", true)) << binding::LibraryLoadError(); }

  void SetUp() override {
    ASSERT_TRUE(binding::LibrariesLoaded());
    engine.Reset();
    engine.LogHandler = [this](engine::TCustomFFmpeg*, int level, const std::string& text) {
      log.push_back({level, text});
    };
  }

  bool Logged(int level, const std::string& text) const {
    for (const LogLine& line : log)
      if (line.level == level && line.text == text) return true;
    return false;
  }

  // The message of the FFMpegException that applying the option raises, or
  // "(none)" when it raises nothing.
  std::string ErrorOf(const std::string& name, const std::string& value) {
    try {
      engine.ParseOption(name, value);
    } catch (const engine::FFMpegException& error) {
      return error.what();
    }
    return "(none)";
  }

  engine::TCustomFFmpeg engine;
  std::vector<LogLine> log;
};

}  // namespace enginetest
