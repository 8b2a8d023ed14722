// Shared fixture of the transcode tests: an engine driven like the command
// line (options, inputs, outputs, then a run in this thread), an output
// folder per test, and checks of the written files by decoding them.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "Fixtures.h"
#include "Playback.h"
#include "tests/engine/EngineTest.h"

namespace enginetest {

using Options = std::vector<std::pair<std::string, std::string>>;

// Seconds from the first to the last decoded frame of a stream, plus one frame
// (video) or the decoded samples (audio): the playing time of the stream.
using fixtures::PlayingTime;

class TranscodeTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir = fixtures::CacheDir() / (std::string("out-") + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  std::filesystem::path Out(const std::string& name) const { return dir / name; }

  void Apply(const Options& options) {
    for (const auto& [name, value] : options) engine.ParseOption(name, value);
  }

  // Options for the input, the input, options for the output, the output.
  // False (with the reason in the engine's LastErrorMessage) when a file does not open.
  bool Prepare(const std::filesystem::path& input, const Options& outputOptions, const std::filesystem::path& output,
               const Options& inputOptions = {}) {
    Apply(inputOptions);
    if (!engine.OpenInputFile(input.string())) return false;
    Apply(outputOptions);
    return engine.OpenOutputFile(output.string());
  }

  // Runs the prepared engine in this thread; true when it finished without failure.
  bool Run() {
    engine.Start(false);
    return !engine.Failed && engine.Finished;
  }

  bool Convert(const std::filesystem::path& input, const Options& outputOptions, const std::filesystem::path& output,
               const Options& inputOptions = {}) {
    if (!Prepare(input, outputOptions, output, inputOptions)) {
      ADD_FAILURE() << engine.LastErrorMessage;
      return false;
    }
    const bool finished = Run();
    EXPECT_TRUE(finished) << engine.FailMessage;
    return finished;
  }

  bool LoggedContaining(const std::string& part) const {
    for (const LogLine& line : log)
      if (line.text.find(part) != std::string::npos) return true;
    return false;
  }
  int CountLogged(const std::string& text) const {
    int count = 0;
    for (const LogLine& line : log) count += line.text == text;
    return count;
  }

  std::filesystem::path dir;
};

// The decoded streams of a written file, checked to play without error.
inline fixtures::MediaReport InspectPlayable(const std::filesystem::path& file) {
  fixtures::MediaReport report = fixtures::Inspect(file);
  EXPECT_TRUE(report.opened) << file << ": " << report.error;
  EXPECT_TRUE(report.error.empty()) << file << ": " << report.error;  // read to its end
  for (const auto& stream : report.streams) {
    EXPECT_TRUE(stream.decoderFound) << file << " stream " << stream.index;
    EXPECT_EQ(stream.decodeErrors, 0) << file << " stream " << stream.index;
    EXPECT_GT(stream.frames, 0) << file << " stream " << stream.index;
  }
  return report;
}

}  // namespace enginetest
