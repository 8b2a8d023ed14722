// quorvane-cli --check over a folder of clips that fit the iPod or break one
// rule each, and --copy-fitting: a fitting file's streams copied bit for bit.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "Fixtures.h"
#include "FfmpegPtr.h"

namespace clitest {
namespace {

namespace fs = std::filesystem;

// The clip an iPod plays as it is; without Ipod in plain MP4 (no iPod atom).
fixtures::ClipSpec Fitting(const char* name, bool ipod) {
  fixtures::ClipSpec s = fixtures::IpodFittingSpec();
  s.name = name;
  if (!ipod) s.container = "mp4";
  return s;
}

struct CheckCase {
  const char* name;
  fixtures::ClipSpec spec;
  const char* result;
  const char* reason;
};

std::vector<CheckCase> Cases() {
  std::vector<CheckCase> cases;
  cases.push_back({"a-fits.mp4", Fitting("cli-fits", true), "Fits", ""});
  cases.push_back({"b-copy.mp4", Fitting("cli-no-atom", false), "Copy", "no iPod atom: the iPod needs it for H.264"});
  fixtures::ClipSpec high = Fitting("cli-high", true);
  high.videoOptions = {{"profile", "high"}};
  high.maxBFrames = 0;
  cases.push_back({"c-high.mp4", high, "Convert", "High profile: the iPod takes Baseline"});
  fixtures::ClipSpec surround = Fitting("cli-51", true);
  surround.audio.channels = 6;
  surround.audio.layout = "5.1";
  cases.push_back({"d-51.mp4", surround, "Convert", "5.1 sound: the iPod takes at most 2 channels"});
  fixtures::ClipSpec fast = Fitting("cli-60", true);
  fast.frameRate = {60, 1};
  cases.push_back({"e-60.mp4", fast, "Convert", "60 fps above the iPod's 30"});
  return cases;
}

class DeviceCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvane-check-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "in");
    fs::create_directories(dir / "out");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(DeviceCheck, FolderIsClassifiedFileByFile) {
  const std::vector<CheckCase> cases = Cases();
  for (const CheckCase& c : cases) fs::copy_file(fixtures::MakeClip(c.spec), dir / "in" / c.name);
  CliResult run = RunCli({"--check", "-f", "ipod", (dir / "in").string()}, dir);
  EXPECT_EQ(run.exitCode, 4) << run.err;  // some do not fit
  auto lines = run.Lines();
  ASSERT_EQ(lines.size(), cases.size()) << run.out;
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(lines[i][0], cases[i].result) << cases[i].name;
    EXPECT_EQ(lines[i][1], (dir / "in" / cases[i].name).string());
    EXPECT_EQ(lines[i].size() > 2 ? lines[i][2] : "", cases[i].reason) << cases[i].name;
  }
  // Nothing was written.
  EXPECT_TRUE(fs::is_empty(dir / "out"));

  // JSON: one object a line, same results.
  run = RunCli({"--check", "--json", "-f", "ipod", (dir / "in").string()}, dir);
  EXPECT_EQ(run.exitCode, 4);
  EXPECT_NE(run.out.find(R"("input":")" + (dir / "in" / "c-high.mp4").string() +
                         R"(","device":"iPod","result":"Convert","reason":"High profile: the iPod takes Baseline"})"),
            std::string::npos)
      << run.out;

  // Only files that fit: 0; a file that is no media: 1 and its reason.
  run = RunCli({"--check", "-f", "ipod", (dir / "in" / "a-fits.mp4").string()}, dir);
  EXPECT_EQ(run.exitCode, 0) << run.out;
  fs::copy_file(fixtures::GarbageFile(), dir / "in" / "f-garbage.mp4");
  run = RunCli({"--check", "-f", "ipod", (dir / "in").string()}, dir);
  EXPECT_EQ(run.exitCode, 1);
  lines = run.Lines();
  ASSERT_EQ(lines.size(), cases.size() + 1);
  EXPECT_EQ(lines.back()[0], "Error");
  EXPECT_EQ(lines.back()[2], "Error while parsing header");

  // A format without a player's rules is a usage error.
  EXPECT_EQ(RunCli({"--check", "-f", "mp3", (dir / "in").string()}, dir).exitCode, 2);
}

// Each packet of a file's streams by type: its bytes, pts, dts and key flag.
struct PacketRecord {
  std::string bytes;
  int64_t pts, dts;
  bool key;
  bool operator==(const PacketRecord&) const = default;
};
std::map<AVMediaType, std::vector<PacketRecord>> Packets(const fs::path& file) {
  std::map<AVMediaType, std::vector<PacketRecord>> packets;
  AVFormatContext* raw = nullptr;
  if (avformat_open_input(&raw, file.c_str(), nullptr, nullptr) < 0) return packets;
  fixtures::detail::InputFormatPtr context(raw);
  fixtures::detail::PacketPtr packet(av_packet_alloc());
  while (av_read_frame(context.get(), packet.get()) >= 0) {
    const AVStream* stream = context->streams[packet->stream_index];
    const AVRational us{1, 1000000};
    packets[stream->codecpar->codec_type].push_back(
        {std::string(reinterpret_cast<const char*>(packet->data), packet->size),
         av_rescale_q(packet->pts, stream->time_base, us), av_rescale_q(packet->dts, stream->time_base, us),
         (packet->flags & AV_PKT_FLAG_KEY) != 0});
    av_packet_unref(packet.get());
  }
  return packets;
}

TEST_F(DeviceCheck, CopyFittingCopiesBothStreamsBitExact) {
  const fs::path input = fixtures::MakeClip(Fitting("cli-no-atom", false));
  CliResult run = RunCli({"--copy-fitting", "-q", "-f", "ipod", "-o", (dir / "out").string(), input.string()}, dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][0], "Done (copied)");
  const fs::path output = lines[0][2];

  const auto in = Packets(input), out = Packets(output);
  ASSERT_EQ(in.at(AVMEDIA_TYPE_VIDEO).size(), 55u);
  EXPECT_TRUE(in.at(AVMEDIA_TYPE_VIDEO) == out.at(AVMEDIA_TYPE_VIDEO));
  EXPECT_TRUE(in.at(AVMEDIA_TYPE_AUDIO) == out.at(AVMEDIA_TYPE_AUDIO));
  // It plays to its end, and now fits as it is: the iPod atom is there.
  const fixtures::MediaReport report = fixtures::Inspect(output);
  ASSERT_TRUE(report.error.empty()) << report.error;
  for (const auto& stream : report.streams) EXPECT_EQ(stream.decodeErrors, 0);
  EXPECT_EQ(report.First(AVMEDIA_TYPE_VIDEO)->frames, 55);
  // Sound and pictures start and last as the source's did (the AAC priming
  // the source's index skips is skipped in the copy too).
  const fixtures::MediaReport source = fixtures::Inspect(input);
  for (AVMediaType type : {AVMEDIA_TYPE_VIDEO, AVMEDIA_TYPE_AUDIO}) {
    EXPECT_NEAR(report.First(type)->firstPts, source.First(type)->firstPts, 1e-3) << type;
    EXPECT_NEAR(report.First(type)->lastPts, source.First(type)->lastPts, 1e-3) << type;
  }
  EXPECT_EQ(report.First(AVMEDIA_TYPE_AUDIO)->decodedSamples, source.First(AVMEDIA_TYPE_AUDIO)->decodedSamples);
  run = RunCli({"--check", "-f", "ipod", output.string()}, dir);
  EXPECT_EQ(run.out, "Fits\t" + output.string() + "\n");
  // The index is at the front of the file.
  const std::string bytes = ReadFile(output);
  EXPECT_LT(bytes.find("moov"), bytes.find("mdat"));
}

// Sound the iPod cannot take is re-encoded, the pictures still copied.
TEST_F(DeviceCheck, CopyFittingReencodesOnlyTheSoundThatDoesNotFit) {
  fixtures::ClipSpec spec = Fitting("cli-51", true);
  spec.audio.channels = 6;
  spec.audio.layout = "5.1";
  const fs::path input = fixtures::MakeClip(spec);
  CliResult run = RunCli({"--copy-fitting", "-q", "-f", "ipod", "-o", (dir / "out").string(), input.string()}, dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][0], "Done (copied)");
  const fs::path output = lines[0][2];
  EXPECT_TRUE(Packets(input).at(AVMEDIA_TYPE_VIDEO) == Packets(output).at(AVMEDIA_TYPE_VIDEO));
  const fixtures::MediaReport report = fixtures::Inspect(output);
  const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(audio, nullptr) << report.error;
  EXPECT_EQ(audio->channels, 2);
  EXPECT_EQ(audio->decodeErrors, 0);
  EXPECT_NEAR(static_cast<double>(audio->decodedSamples) / audio->sampleRate, spec.seconds, 0.1);
  EXPECT_EQ(RunCli({"--check", "-f", "ipod", output.string()}, dir).exitCode, 0);
}

// A copy the engine refuses (an --extra volume on copied sound) is converted
// after all: copying is a speed-up and never fails a file.
TEST_F(DeviceCheck, FailedCopyIsConvertedAfterAll) {
  const fs::path input = fixtures::MakeClip(Fitting("cli-no-atom", false));
  CliResult run = RunCli(
      {"--copy-fitting", "-q", "--extra", "vol=300", "-f", "ipod", "-o", (dir / "out").string(), input.string()}, dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  const auto lines = run.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][0], "Done");
  EXPECT_EQ(lines[0][2], (dir / "out" / input.filename()).string());  // its own name, no "-1"
  EXPECT_NE(run.err.find(input.string() + ": the copy failed ("), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("); converting"), std::string::npos) << run.err;
  const fixtures::MediaReport report = fixtures::Inspect(lines[0][2]);
  ASSERT_TRUE(report.error.empty()) << report.error;
  EXPECT_EQ(report.First(AVMEDIA_TYPE_VIDEO)->frames, 55);
  EXPECT_EQ(report.First(AVMEDIA_TYPE_AUDIO)->decodeErrors, 0);
  // Only the one output and no temporary file is left.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "out"), fs::directory_iterator()), 1);
}

// The iPod shows neither a track's turn nor its pixel aspect, so a fitting
// file with either is converted for it, upright in square pixels (today's
// players get it copied: CopyShapeTest.cpp).
TEST_F(DeviceCheck, CopyFittingConvertsTurnedOrNonSquarePictures) {
  fixtures::ClipSpec turned = Fitting("cli-fits-turned", false);
  turned.displayRotation = 90;
  fixtures::ClipSpec wide = Fitting("cli-fits-64x45", false);
  wide.sampleAspect = {64, 45};
  for (const fixtures::ClipSpec& spec : {turned, wide}) {
    const fs::path input = fixtures::MakeClip(spec);
    CliResult run = RunCli({"--copy-fitting", "-q", "-f", "ipod", "-o", (dir / "out").string(), input.string()}, dir);
    ASSERT_EQ(run.exitCode, 0) << spec.name << run.err;
    ASSERT_EQ(run.Lines().size(), 1u) << spec.name;
    EXPECT_EQ(run.Lines()[0][0], "Done") << spec.name;
    const fixtures::MediaReport report = fixtures::Inspect(run.Lines()[0][2]);
    const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr) << spec.name << report.error;
    EXPECT_EQ(video->frames, 55) << spec.name;
    // Upright and in the shape it is shown: portrait for the turned clip,
    // wider than 4:3 for the 64:45 one.
    if (spec.displayRotation == 90) EXPECT_LT(video->width, video->height) << spec.name;
    else EXPECT_GT(video->width * 3, video->height * 4) << spec.name;
  }
}

// Without --copy-fitting the same file is converted as before.
TEST_F(DeviceCheck, WithoutCopyFittingTheFileIsConverted) {
  const fs::path input = fixtures::MakeClip(Fitting("cli-no-atom", false));
  CliResult run = RunCli({"-q", "-f", "ipod", "-o", (dir / "out").string(), input.string()}, dir);
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.Lines().at(0)[0], "Done");
  EXPECT_FALSE(Packets(input).at(AVMEDIA_TYPE_VIDEO) == Packets(run.Lines().at(0)[2]).at(AVMEDIA_TYPE_VIDEO));
}

}  // namespace
}  // namespace clitest
