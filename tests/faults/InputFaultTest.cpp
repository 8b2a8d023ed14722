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

// What docs/reliability.md states for a case: the task is refused with a
// message, or it ends "Done" (with the read-error line and a warning when the
// input ended before the end it declares, or inside a packet).
enum class Outcome { kRefused, kDone, kDoneWithReadError };

struct InputCase {
  const char* name;
  const char* extension;
  // Writes the damaged input's bytes.
  std::string (*make)();
  Outcome outcome;
  // kRefused: the message after "<input path>: "; kDoneWithReadError: the
  // termination's warning.
  const char* message = "";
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

std::string Cut(const fs::path& clip, double keep) {
  const std::string bytes = Contents(clip);
  return bytes.substr(0, static_cast<size_t>(bytes.size() * keep));
}

// A YUV4MPEG2 header that claims a picture of W x H at Rate, then one frame
// marker and far fewer bytes than that picture needs.
std::string Y4mClaiming(long width, long height, const char* rate = "25:1") {
  return "YUV4MPEG2 W" + std::to_string(width) + " H" + std::to_string(height) + " F" + rate +
         " Ip A1:1 C420jpeg\nFRAME\n" + std::string(4096, '\x80');
}

// A 16-bit PCM WAV header that claims Rate and Channels, with 400 bytes of data.
std::string WavClaiming(uint32_t rate, uint16_t channels) {
  auto le = [](uint32_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
    return out;
  };
  const uint16_t blockAlign = static_cast<uint16_t>(channels * 2);
  const std::string format = le(1, 2) + le(channels, 2) + le(rate, 4) + le(rate * blockAlign, 4) +
                             le(blockAlign, 2) + le(16, 2);
  const std::string body = "WAVEfmt " + le(16, 4) + format + "data" + le(400, 4) + std::string(400, '\0');
  return "RIFF" + le(static_cast<uint32_t>(body.size()), 4) + body;
}

// 5 s clips cut in the middle: one whose header says its length up front
// (Matroska), one whose index comes first (MP4 with "faststart").
fixtures::ClipSpec LongClip(const char* name, const char* extension) {
  fixtures::ClipSpec spec = fixtures::H264AacMp4Spec();
  spec.name = name;
  spec.extension = extension;
  spec.width = 160;
  spec.height = 120;
  spec.seconds = 5.0;
  if (std::string(extension) == "mp4") spec.muxerOptions = {{"movflags", "+faststart"}};
  return spec;
}

const InputCase kInputs[] = {
    {"Garbage", "mp4", [] { return Contents(fixtures::GarbageFile()); }, Outcome::kRefused, "Unknown format"},
    {"Empty", "mp4", [] { return std::string(); }, Outcome::kRefused, "Unknown format"},
    {"TruncatedMp4", "mp4", [] { return Contents(fixtures::TruncatedMp4()); }, Outcome::kRefused,
     "Error while parsing header"},
    {"TruncatedTs", "ts", [] { return Contents(fixtures::TruncatedTs()); }, Outcome::kDoneWithReadError,
     "the input ended at 00:01.1 in the middle of a packet"},
    {"TruncatedMkv", "mkv", [] { return Cut(fixtures::MakeClip(LongClip("faults-long", "mkv")), 0.5); },
     Outcome::kDoneWithReadError, "the input ended at 00:02.5 of 00:05.0"},
    {"TruncatedFaststartMp4", "mp4", [] { return Cut(fixtures::MakeClip(LongClip("faults-long", "mp4")), 0.5); },
     Outcome::kDoneWithReadError, "the input ended at 00:02.4 of 00:05.0"},
    {"ScrambledMiddleTs", "ts", [] { return Scramble(Contents(fixtures::TimestampJumpTs()), 0.3, 0.7); },
     Outcome::kDone},
    {"ScrambledMdatMp4", "mp4", [] { return Scramble(Contents(fixtures::VideoOnlyMp4()), 0.2, 0.6); },
     Outcome::kDone},
    {"ScrambledHeaderAvi", "avi", [] { return Scramble(Contents(fixtures::Mpeg4Mp3Avi()), 0.0, 0.02); },
     Outcome::kDone},
    {"Y4m16384Square", "y4m", [] { return Y4mClaiming(16384, 16384); }, Outcome::kRefused,
     "Error while opening file"},
    {"Y4m100000Square", "y4m", [] { return Y4mClaiming(100000, 100000); }, Outcome::kRefused,
     "Error while opening file"},
    {"Y4mOneByTwoBillion", "y4m", [] { return Y4mClaiming(2, 2000000000); }, Outcome::kRefused,
     "Error while opening file"},
    {"Y4mBillionFps", "y4m", [] { return Y4mClaiming(32, 24, "1000000000:1"); }, Outcome::kRefused,
     "Stream #0.0: frame rate 1000000000/1 is out of range"},
    {"Y4mFrameEveryBillionSeconds", "y4m", [] { return Y4mClaiming(32, 24, "1:1000000000"); }, Outcome::kRefused,
     "Stream #0.0: frame rate 1/1000000000 is out of range"},
    {"WavGigahertz", "wav", [] { return WavClaiming(1073757824, 1); }, Outcome::kRefused,
     "Stream #0.0: sample rate 1073757824 Hz is out of range (at most 768000)"},
    {"Wav65535Channels", "wav", [] { return WavClaiming(16000, 65535); }, Outcome::kRefused,
     "Stream #0.0: 65535 channels are out of range (at most 64)"},
};

const char* kReadErrorLine = "I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted.";

class DamagedInput : public componenttest::ComponentTest, public ::testing::WithParamInterface<InputCase> {};
class DamagedInputLog : public componenttest::ComponentTest {};

TEST_P(DamagedInput, EndsAsDocumentedAndKeepsTheInput) {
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
    EXPECT_EQ(c.outcome, Outcome::kRefused) << outcome;
    EXPECT_EQ(converter->LastErrMsg(), input.string() + ": " + c.message);
  } else if (!converter->SetTaskOutput(index, output.string(), &options)) {
    outcome = "Fail (output refused): " + converter->LastErrMsg();
    ADD_FAILURE() << outcome;
  } else {
    converter->RunTasks(1);
    ASSERT_TRUE(events.WaitForFinalNotice(90s));
    const auto notice = events.Terminates().front();
    outcome = notice.exception ? "Fail (run): " + notice.message : "Done";
    EXPECT_NE(c.outcome, Outcome::kRefused) << outcome;
    EXPECT_FALSE(notice.exception) << notice.message;
    EXPECT_TRUE(notice.finished);
    bool readError = false;
    for (const auto& line : events.Logs())
      readError |= line.level == component::llError && line.text == input.string() + ": " + kReadErrorLine;
    EXPECT_EQ(readError, c.outcome == Outcome::kDoneWithReadError);
    if (readError) outcome += ", with the read-error line";
    if (c.outcome == Outcome::kDoneWithReadError)
      EXPECT_EQ(notice.warnings, component::TWarnings{c.message});
    else
      EXPECT_TRUE(notice.warnings.empty()) << notice.warnings.front();
    for (const auto& warning : notice.warnings) outcome += ", warning \"" + warning + "\"";
  }
  converter->ClearTaskList();  // frees the engines and their files

  std::printf("[ outcome  ] %s: %s\n", c.name, outcome.c_str());
  EXPECT_EQ(Contents(input), bytes) << "the input changed";
  std::error_code error;
  EXPECT_EQ(fs::exists(output, error), c.outcome != Outcome::kRefused);
  if (fs::exists(output, error)) {
    const fixtures::MediaReport report = fixtures::Inspect(output);
    EXPECT_TRUE(report.opened) << "an output was left that does not play: " << report.error;
    EXPECT_TRUE(report.error.empty()) << report.error;
    const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_GT(video->frames, 0);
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
