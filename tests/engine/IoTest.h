// Shared fixture of the input, output and preset tests: a Reset engine, an
// output folder per test, and helpers that read what the engine built.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Fixtures.h"
#include "tests/engine/EngineTest.h"

namespace enginetest {

// Fixture that gives each test its own empty output folder under the fixtures' cache folder.
class IoTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The folder is named after the suite and the test, so each test gets its own; e.g. suite
    // IoTest, test Open gives "io-IoTest-Open".
    dir = fixtures::CacheDir() / (std::string("io-") + info->test_suite_name() + "-" + info->name());
    // Cleared first so that files left by an earlier run cannot be read back as this run's output.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    engine.FreeResources();
    // The error_code overload makes a failed removal not throw in TearDown.
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  std::string Out(const std::string& name) const { return (dir / name).string(); }

  void Open(const std::filesystem::path& input) {
    // ASSERT_TRUE on failure returns from this helper only, not from the calling test.
    ASSERT_TRUE(engine.OpenInputFile(input.string())) << engine.LastErrorMessage;
  }
  void Create(const std::string& output) {
    ASSERT_TRUE(engine.OpenOutputFile(output)) << engine.LastErrorMessage;
  }

  // The encoder settings of stream `stream` of output file `file`.
  AVCodecContext* OutCodec(int file, int stream) const {
    // Neither index is checked: file and stream must name an existing output and stream.
    return engine.Options.OutputFiles[file].StreamCodecs[stream].get();
  }
  const AVFormatContext* OutContext(int file) const { return engine.Options.OutputFiles[file].Context.get(); }
  std::string OutStreamTypes(int file) const {
    std::string types;
    const AVFormatContext* context = OutContext(file);
    // A null context gives an empty string; any type other than video or audio counts as "s", e.g.
    // video, audio, subtitle gives "vas".
    for (unsigned i = 0; context && i < context->nb_streams; ++i)
      types += context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO   ? "v"
               : context->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO ? "a"
                                                                                 : "s";
    return types;
  }

  static std::string Bytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Reads the whole file as raw bytes; a file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::filesystem::path dir;
};

}  // namespace enginetest
