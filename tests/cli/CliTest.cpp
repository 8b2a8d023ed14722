// quorvane-cli end to end: every catalogue format converts generated clips
// into files that FFmpeg's decoders read, with the values of the format's
// defaults; naming, failures, Ctrl-C, several jobs and usage errors.
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "Fixtures.h"

namespace clitest {
namespace {

namespace fs = std::filesystem;

fixtures::ClipSpec Clip(const std::string& name, bool video, int channels, int sampleRate,
                        const std::string& audioCodec = "aac", const std::string& extension = "mp4") {
  fixtures::ClipSpec spec;
  spec.name = name;
  spec.extension = extension;
  spec.noVideo = !video;
  spec.width = 160;
  spec.height = 120;
  spec.seconds = 1.0;
  spec.audio.codec = audioCodec;
  spec.audio.channels = channels;
  spec.audio.sampleRate = sampleRate;
  if (channels == 6) spec.audio.layout = "5.1";
  return spec;
}

enum Source { kVideoStereo, kVideoMono, kVideo51, kAudioStereo, kAudioMono, kAudio51 };

fs::path SourceClip(Source source) {
  switch (source) {
    case kVideoStereo: return fixtures::MakeClip(Clip("cli-av", true, 2, 44100));
    case kVideoMono: return fixtures::MakeClip(Clip("cli-av-mono", true, 1, 22050));
    case kVideo51: return fixtures::MakeClip(Clip("cli-av-51", true, 6, 48000));
    case kAudioStereo: return fixtures::MakeClip(Clip("cli-wav", false, 2, 44100, "pcm_s16le", "wav"));
    case kAudioMono: return fixtures::MakeClip(Clip("cli-mono", false, 1, 22050, "libmp3lame", "mp3"));
    case kAudio51: return fixtures::MakeClip(Clip("cli-51", false, 6, 48000, "ac3", "ac3"));
  }
  return {};
}

class CliDir : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : name)
      if (ch == '/') ch = '_';
    dir = fs::temp_directory_path() / ("quorvane-cli-" + std::to_string(::getpid()) + "-" + name);
    fs::create_directories(dir / "out");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Out() const { return (dir / "out").string(); }

  fs::path dir;
};

struct FormatCase {
  std::string caption;
  Source source;
  std::string extension;
  std::string demuxer;       // the first name of the demuxer that reads the output
  std::string videoCodec;    // empty: no video stream
  int width, height;
  std::string audioCodec;
  int sampleRate, channels;
  double fps = 25.0;  // the entry's Video Framerate item; "Auto" keeps the source's 25
};

void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.caption; }

// Channels: every Apple entry and the audio formats ask for "Stereo" (the
// Apple players take at most two). AAC is the first profile the
// command line applies, so it keeps the window's initial list: 44100 Hz.
const FormatCase kFormats[] = {
    {"Apple TV (Normal Quality) (*.mp4)", kVideoStereo, ".mp4", "mov", "mpeg4", 640, 480, "aac", 44100, 2},
    {"Apple TV (Good Quality) (*.mp4)", kVideo51, ".mp4", "mov", "mpeg4", 640, 480, "aac", 44100, 2},
    {"Apple TV H264 (1280 x 720) (*.mp4)", kVideoStereo, ".mp4", "mov", "h264", 1280, 720, "aac", 48000, 2, 23.976},
    {"Apple TV H264 (640 x 480) (*.mp4)", kVideoMono, ".mp4", "mov", "h264", 640, 480, "aac", 48000, 2, 29.97},
    {"Apple TV H264 (320 x 240) (*.mp4)", kVideoStereo, ".mp4", "mov", "h264", 320, 240, "aac", 48000, 2, 29.97},
    {"iPhone (*.mp4)", kVideoStereo, ".mp4", "mov", "mpeg4", 480, 320, "aac", 44100, 2},
    {"iPhone Extra (640 x 480) (*.mp4)", kVideoMono, ".mp4", "mov", "mpeg4", 640, 480, "aac", 44100, 2},
    {"iPhone Wide Screen (*.mp4)", kVideo51, ".mp4", "mov", "mpeg4", 720, 480, "aac", 44100, 2},
    {"iPod (*.mp4)", kVideoStereo, ".mp4", "mov", "mpeg4", 320, 240, "aac", 44100, 2},
    {"iPod Extra (640 x 480) (*.mp4)", kVideoMono, ".mp4", "mov", "mpeg4", 640, 480, "aac", 44100, 2},
    {"iPod Touch (*.mp4)", kVideoStereo, ".mp4", "mov", "mpeg4", 480, 320, "aac", 44100, 2},
    {"iPod Touch Extra (640 x 480) (*.mp4)", kVideoStereo, ".mp4", "mov", "mpeg4", 640, 480, "aac", 44100, 2},
    {"iPod Touch Wide Screen (*.mp4)", kVideo51, ".mp4", "mov", "mpeg4", 720, 406, "aac", 44100, 2},
    {"AAC - Advance Audio Coding (*.aac)", kAudioStereo, ".aac", "aac", "", 0, 0, "aac", 44100, 2},
    {"M4A - Mpeg4 Audio File (*.m4a)", kAudioMono, ".m4a", "mov", "", 0, 0, "aac", 48000, 2},
    {"MP3 - Mpeg Layer3 Audio (*.mp3)", kAudio51, ".mp3", "mp3", "", 0, 0, "mp3", 48000, 2},
    {"WAV - Waveform Audio (*.wav)", kVideo51, ".wav", "wav", "", 0, 0, "pcm_s16le", 44100, 2},
};

class CatalogueFormat : public CliDir, public ::testing::WithParamInterface<FormatCase> {};

double AudioSeconds(const fixtures::StreamReport& audio) {
  return audio.sampleRate > 0 ? static_cast<double>(audio.decodedSamples) / audio.sampleRate : 0.0;
}

TEST_P(CatalogueFormat, ConvertsToTheDefaultsOfTheFormat) {
  const FormatCase& c = GetParam();
  const fs::path input = SourceClip(c.source);
  const CliResult result = RunCli({"-f", c.caption, "-o", Out(), input.string()}, dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), 1u) << result.out;
  const fs::path output = dir / "out" / (input.stem().string() + c.extension);
  EXPECT_EQ(lines[0], (std::vector<std::string>{"Done", input.string(), Out() + "/" + output.filename().string()}));

  const fixtures::MediaReport source = fixtures::Inspect(input);
  const fixtures::MediaReport report = fixtures::Inspect(output);
  ASSERT_TRUE(report.opened) << report.error;
  EXPECT_EQ(report.formatName.substr(0, report.formatName.find(',')), c.demuxer);
  const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
  if (c.videoCodec.empty()) {
    EXPECT_EQ(video, nullptr);
  } else {
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->codecName, c.videoCodec);
    EXPECT_EQ(video->width, c.width);
    EXPECT_EQ(video->height, c.height);
    EXPECT_EQ(video->decodeErrors, 0);
    // One second at the entry's frame rate.
    EXPECT_NEAR(static_cast<double>(video->frames), c.fps, 2.5);
  }
  const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(report.Count(AVMEDIA_TYPE_AUDIO), 1);
  EXPECT_EQ(audio->codecName, c.audioCodec);
  EXPECT_EQ(audio->sampleRate, c.sampleRate);
  EXPECT_EQ(audio->channels, c.channels);
  EXPECT_EQ(audio->decodeErrors, 0);
  EXPECT_NEAR(AudioSeconds(*audio), AudioSeconds(*source.First(AVMEDIA_TYPE_AUDIO)), 0.1);
}

INSTANTIATE_TEST_SUITE_P(Cli, CatalogueFormat, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& info) {
                           return "Format" + std::to_string(info.index);
                         });

TEST_F(CliDir, DashNNamingAndOverwrite) {
  const fs::path input = SourceClip(kAudioStereo);
  const std::string stem = input.stem().string();
  std::ofstream(dir / "out" / (stem + ".mp3")) << "old";
  std::ofstream(dir / "out" / (stem + "-1.mp3")) << "old";
  const std::vector<std::string> mp3 = {"-f", "MP3 - Mpeg Layer3 Audio (*.mp3)", "-o", Out()};

  auto arguments = mp3;
  arguments.push_back(input.string());
  CliResult result = RunCli(arguments, dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.Lines().at(0).at(2), Out() + "/" + stem + "-2.mp3");
  EXPECT_TRUE(fixtures::Inspect(dir / "out" / (stem + "-2.mp3")).opened);

  arguments.insert(arguments.begin(), "-y");
  result = RunCli(arguments, dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.Lines().at(0).at(2), Out() + "/" + stem + ".mp3");
  EXPECT_TRUE(fixtures::Inspect(dir / "out" / (stem + ".mp3")).opened);  // replaced

  // Two inputs of one name from different folders, in one run.
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  fs::copy_file(input, dir / "a" / "same.wav");
  fs::copy_file(input, dir / "b" / "same.wav");
  arguments = mp3;
  arguments.push_back((dir / "a" / "same.wav").string());
  arguments.push_back((dir / "b" / "same.wav").string());
  result = RunCli(arguments, dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(result.Lines().size(), 2u);
  EXPECT_EQ(result.Lines()[0][2], Out() + "/same.mp3");
  EXPECT_EQ(result.Lines()[1][2], Out() + "/same-1.mp3");
}

TEST_F(CliDir, FailedFilesReportWhyWhileTheOthersConvert) {
  const std::string missing = (dir / "missing.avi").string();
  const std::string garbage = fixtures::GarbageFile().string();
  const std::string good = SourceClip(kAudioStereo).string();
  const CliResult result = RunCli({"-f", "WAV - Waveform Audio (*.wav)", "-o", Out(), missing, garbage, good}, dir);
  EXPECT_EQ(result.exitCode, 1);
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), 3u) << result.out;
  EXPECT_EQ(lines[0], (std::vector<std::string>{"Fail", missing, ""}));
  EXPECT_EQ(lines[1], (std::vector<std::string>{"Fail", garbage, ""}));
  EXPECT_EQ(lines[2][0], "Done");
  EXPECT_NE(result.err.find(missing + ": "), std::string::npos) << result.err;
  EXPECT_NE(result.err.find(garbage + ": "), std::string::npos) << result.err;
  EXPECT_TRUE(fixtures::Inspect(lines[2][2]).opened);
}

TEST_F(CliDir, CtrlCAbortsAndLeavesAPlayableOutput) {
  fixtures::ClipSpec spec = Clip("cli-long", true, 2, 44100);
  spec.seconds = 30.0;
  const fs::path input = fixtures::MakeClip(spec);
  CliProcess process({"-f", "Apple TV H264 (1280 x 720) (*.mp4)", "-o", Out(), input.string()}, dir);
  // Wait for the first progress report (a percentage) before interrupting.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (process.Err().find("frames") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  process.Signal(SIGINT);
  const CliResult result = process.Wait();
  EXPECT_EQ(result.exitCode, 130) << result.err;
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), 1u) << result.out;
  EXPECT_EQ(lines[0][0], "Abort");
  ASSERT_FALSE(lines[0][2].empty());
  const fixtures::MediaReport report = fixtures::Inspect(lines[0][2]);
  ASSERT_TRUE(report.opened) << report.error;
  const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(video, nullptr);
  EXPECT_GT(video->frames, 0);
  EXPECT_LT(video->frames, 30 * 25);
  EXPECT_EQ(video->decodeErrors, 0);
}

TEST_F(CliDir, TwoJobsConvertFourFiles) {
  const fs::path input = SourceClip(kVideoStereo);
  std::vector<std::string> arguments = {"-j", "2", "-f", "iPod (*.mp4)", "-o", Out()};
  for (int i = 0; i < 4; ++i) arguments.push_back(input.string());
  const CliResult result = RunCli(arguments, dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), 4u);
  const std::string stem = Out() + "/" + input.stem().string();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(lines[i][0], "Done");
    EXPECT_EQ(lines[i][2], stem + (i == 0 ? "" : "-" + std::to_string(i)) + ".mp4");
    const fixtures::MediaReport report = fixtures::Inspect(lines[i][2]);
    ASSERT_TRUE(report.opened) << i;
    EXPECT_EQ(report.First(AVMEDIA_TYPE_VIDEO)->width, 320);
    EXPECT_NEAR(static_cast<double>(report.First(AVMEDIA_TYPE_VIDEO)->frames), 25.0, 2.5);
  }
}

TEST_F(CliDir, ChosenItemsVolumeAndAspectReachTheOutput) {
  const fs::path input = SourceClip(kVideoStereo);
  const CliResult result =
      RunCli({"-f", "iPod Extra (640 x 480) (*.mp4)", "--video-codec", "H264", "--sampling-rate", "22050 Hz",
              "--aspect", "16:9", "--volume", "40", "-o", Out(), input.string()},
             dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fixtures::MediaReport report = fixtures::Inspect(result.Lines().at(0).at(2));
  ASSERT_TRUE(report.opened);
  EXPECT_EQ(report.First(AVMEDIA_TYPE_VIDEO)->codecName, "h264");
  // 16:9 shown on 640x480 pixels: each pixel is 4:3 wide.
  const AVRational sar = report.First(AVMEDIA_TYPE_VIDEO)->sampleAspect;
  EXPECT_EQ(sar.num * 3, sar.den * 4) << sar.num << ":" << sar.den;
  EXPECT_EQ(report.First(AVMEDIA_TYPE_AUDIO)->sampleRate, 22050);
}

TEST_F(CliDir, UsageErrorsExitWithTwo) {
  const std::string file = SourceClip(kAudioStereo).string();
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus", file},
      {"-f", "iPod (*.mp4)", "--video-size", "640 x 480", file},
      {"-f", "No Such Format", file},
      {"-f", "3GP - Mobile Video Format (*.3gp)", file},
      {"-f", std::string(14, ' ') + std::string(41, '-'), file},
      {"--volume", "50", file},
      {"--aspect", "2:1", file},
      {"--jobs", "0", file},
      {"-o", (dir / "nowhere" / "x.mp4").string(), file},
      {"-o", (dir / "one.wav").string(), file, file},
      {"-f", "iPod (*.mp4)"},
  };
  for (const auto& arguments : cases) {
    const CliResult result = RunCli(arguments, dir);
    EXPECT_EQ(result.exitCode, 2) << arguments.front() << " " << arguments.at(1);
    EXPECT_TRUE(result.out.empty());
  }
  const CliResult refused = RunCli({"-f", "iPod (*.mp4)", "--video-size", "640 x 480", file}, dir);
  EXPECT_NE(refused.err.find("valid items: \"320 x 240\""), std::string::npos) << refused.err;
}

TEST_F(CliDir, ListsAndShowsTheProfile) {
  CliResult result = RunCli({"--list-formats"}, dir);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.Lines().size(), 17u);
  EXPECT_EQ(result.Lines().front(),
            (std::vector<std::string>{"apple-tv-normal-quality", "Apple TV (Normal Quality) (*.mp4)"}));
  result = RunCli({"--list-formats", "--all"}, dir);
  EXPECT_EQ(result.Lines().size(), 62u);
  EXPECT_EQ(result.Lines().back(), (std::vector<std::string>{"blackberry-amr-audio", "BlackBerry AMR Audio"}));

  result = RunCli({"-f", "WAV - Waveform Audio (*.wav)", "--show-profile"}, dir);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_NE(result.out.find("Container: WAV\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Video Codec (--video-codec): (no items)\n"), std::string::npos) << result.out;
  EXPECT_NE(result.out.find("Sampling Rate (--sampling-rate): \"8000  Hz\" | \"16000 Hz\" | \"22050 Hz\" | "
                            "\"32000 Hz\" | [44100 Hz] |"),
            std::string::npos)
      << result.out;
}

}  // namespace
}  // namespace clitest
