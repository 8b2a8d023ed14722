// Damaged and hostile inputs through the component: each ends in a refused
// task, a failed run or a (shorter) finished run, never a crash or a hang;
// the input is never changed and an output left behind always plays.
#include <tuple>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "tests/component/ComponentTest.h"
#include "tests/faults/FaultTest.h"

namespace faulttest {
namespace {

using namespace std::chrono_literals;

struct InputCase {
  const char* name;
  const char* extension;
  // Writes the damaged input's bytes.
  std::string (*make)();
};

// Deterministic noise over [from, to) of Bytes.
std::string Scramble(std::string bytes, double from, double to) {
  uint32_t state = 12345;
  for (size_t i = static_cast<size_t>(bytes.size() * from); i < static_cast<size_t>(bytes.size() * to); ++i) {
    state = state * 1664525u + 1013904223u;
    bytes[i] = static_cast<char>(state >> 24);
  }
  return bytes;
}

// A YUV4MPEG2 header that claims a picture of W x H, then one frame marker
// and far fewer bytes than that picture needs.
std::string Y4mClaiming(long width, long height) {
  return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) +
         " F25:1 Ip A1:1 C420jpeg\nFRAME\n" + std::string(4096, '\x80');
}

const InputCase kInputs[] = {
    {"Garbage", "mp4", [] { return Contents(fixtures::GarbageFile()); }},
    {"Empty", "mp4", [] { return std::string(); }},
    {"TruncatedMp4", "mp4", [] { return Contents(fixtures::TruncatedMp4()); }},
    {"TruncatedTs", "ts", [] { return Contents(fixtures::TruncatedTs()); }},
    {"ScrambledMiddleTs", "ts", [] { return Scramble(Contents(fixtures::TimestampJumpTs()), 0.3, 0.7); }},
    {"ScrambledMdatMp4", "mp4", [] { return Scramble(Contents(fixtures::VideoOnlyMp4()), 0.2, 0.6); }},
    {"ScrambledHeaderAvi", "avi", [] { return Scramble(Contents(fixtures::Mpeg4Mp3Avi()), 0.0, 0.02); }},
    {"Y4m16384Square", "y4m", [] { return Y4mClaiming(16384, 16384); }},
    {"Y4m100000Square", "y4m", [] { return Y4mClaiming(100000, 100000); }},
    {"Y4mOneByTwoBillion", "y4m", [] { return Y4mClaiming(2, 2000000000); }},
};

class DamagedInput : public componenttest::ComponentTest, public ::testing::WithParamInterface<InputCase> {};
class DamagedInputLog : public componenttest::ComponentTest {};

TEST_P(DamagedInput, EndsInFailOrShorterDoneAndKeepsTheInput) {
  const InputCase& c = GetParam();
  const Watchdog watchdog(100s, c.name);
  const fs::path input = outputDir / (std::string("in.") + c.extension);
  const std::string bytes = c.make();
  WriteBytes(input, bytes);
  const fs::path output = outputDir / "out.mp4";

  component::TOutputOptions options;
  options.VideoCodec = "mpeg4";
  options.AudioCodec = "aac";
  options.FrameSize = "160x120";
  std::string outcome;
  const int index = converter->AddInputTask(input.string(), nullptr);
  if (index < 0) {
    outcome = "Fail (input refused): " + converter->LastErrMsg();
    EXPECT_FALSE(converter->LastErrMsg().empty());
  } else if (!converter->SetTaskOutput(index, output.string(), &options)) {
    outcome = "Fail (output refused): " + converter->LastErrMsg();
    EXPECT_FALSE(converter->LastErrMsg().empty());
  } else {
    converter->RunTasks(1);
    ASSERT_TRUE(events.WaitForFinalNotice(90s));
    const auto notice = events.Terminates().front();
    outcome = notice.exception ? "Fail (run): " + notice.message : "Done";
    if (notice.exception) EXPECT_FALSE(notice.message.empty());
    else EXPECT_TRUE(notice.finished);
  }
  converter->ClearTaskList();  // frees the engines and their files

  std::printf("[ outcome  ] %s: %s\n", c.name, outcome.c_str());
  EXPECT_EQ(Contents(input), bytes) << "the input changed";
  std::error_code error;
  if (fs::exists(output, error)) {
    const fixtures::MediaReport report = fixtures::Inspect(output);
    EXPECT_TRUE(report.opened) << "an output was left that does not play: " << report.error;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, DamagedInput, ::testing::ValuesIn(kInputs),
                         [](const auto& info) { return std::string(info.param.name); });

// Two MPEG-TS clips of different picture sizes, one after the other: a
// stream whose pictures change size after the outputs were set up (TV
// recordings, spliced files). Such pictures once reached the scaler and the
// encoder, which read them as the first size (past the end of the smaller
// one; found by the media_file fuzz target), and were then skipped. Now the
// scaler is made anew for them and the output goes on at its size.
TEST_F(DamagedInputLog, PicturesThatChangeSizeAreScaledToTheOutputSize) {
  const Watchdog watchdog(100s, "SizeChange");
  auto part = [](const char* name, int width, int height) {
    fixtures::ClipSpec spec = fixtures::TimestampJumpTsSpec();
    spec.name = name;
    spec.noAudio = true;
    spec.timestampJumpSeconds = 0;
    spec.width = width;
    spec.height = height;
    spec.seconds = 1.0;
    return Contents(fixtures::MakeClip(spec));
  };
  const fs::path input = outputDir / "sizes.ts";
  WriteBytes(input, part("faults-size-a", 320, 240) + part("faults-size-b", 160, 112));
  for (const auto& [size, width, height] : {std::tuple{"320x240", 320, 240}, std::tuple{"176x144", 176, 144}}) {
    events.terminates.clear();
    const fs::path output = outputDir / (std::string("out-") + size + ".mp4");
    component::TOutputOptions options;
    options.VideoCodec = "mpeg4";
    options.FrameSize = size;
    AddTask(input, output.filename().string(), &options);
    converter->RunTasks(1);
    ASSERT_TRUE(events.WaitForFinalNotice(90s));
    converter->ClearTaskList();
    const auto notice = events.Terminates().front();
    EXPECT_FALSE(notice.exception) << notice.message;
    bool logged = false;
    for (const auto& line : events.Logs())
      logged = logged || line.text.find("frame changed from size:320x240 fmt:yuv420p to size:160x112 fmt:yuv420p") !=
                             std::string::npos;
    EXPECT_TRUE(logged) << size;
    const fixtures::MediaReport report = fixtures::Inspect(output);
    ASSERT_TRUE(report.opened) << report.error;
    const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->decodeErrors, 0);
    EXPECT_EQ(video->width, width);
    EXPECT_EQ(video->height, height);
    EXPECT_NEAR(static_cast<double>(video->frames), 50.0, 3.0) << size;  // both clips' pictures
  }
}

}  // namespace
}  // namespace faulttest
