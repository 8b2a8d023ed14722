// quorvane-cli end to end: every catalogue format converts generated clips
// into files that FFmpeg's decoders read, with the values of the format's
// defaults; naming, failures, several jobs and usage errors (stop signals:
// SignalTest.cpp).
#include <cmath>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "ConversionCheck.h"
#include "Fixtures.h"
#include "Playback.h"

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

// The sources are 4:3: the Apple entries keep that shape in square pixels,
// within their frame size. Channels: every Apple entry and the audio formats ask for "Stereo" (the
// Apple players take at most two). AAC is the first profile the
// command line applies, so it keeps the window's initial list: 44100 Hz.
const FormatCase kFormats[] = {
    {"Apple TV (Normal Quality) (*.mp4)", kVideoStereo, ".mp4", "mov", "mpeg4", 640, 480, "aac", 44100, 2},
    {"Apple TV (Good Quality) (*.mp4)", kVideo51, ".mp4", "mov", "mpeg4", 640, 480, "aac", 44100, 2},
    {"Apple TV H264 (1280 x 720) (*.mp4)", kVideoStereo, ".mp4", "mov", "h264", 960, 720, "aac", 48000, 2, 23.976},
    {"Apple TV H264 (640 x 480) (*.mp4)", kVideoMono, ".mp4", "mov", "h264", 640, 480, "aac", 48000, 2, 29.97},
    {"Apple TV H264 (320 x 240) (*.mp4)", kVideoStereo, ".mp4", "mov", "h264", 320, 240, "aac", 48000, 2, 29.97},
    {"iPhone (*.mp4)", kVideoStereo, ".mp4", "mov", "mpeg4", 426, 320, "aac", 44100, 2},
    {"iPhone Extra (640 x 480) (*.mp4)", kVideoMono, ".mp4", "mov", "mpeg4", 640, 480, "aac", 44100, 2},
    {"iPhone Wide Screen (*.mp4)", kVideo51, ".mp4", "mov", "mpeg4", 640, 480, "aac", 44100, 2},
    {"iPod (*.mp4)", kVideoStereo, ".mp4", "mov", "mpeg4", 320, 240, "aac", 44100, 2},
    {"iPod Extra (640 x 480) (*.mp4)", kVideoMono, ".mp4", "mov", "mpeg4", 640, 480, "aac", 44100, 2},
    {"iPod Touch (*.mp4)", kVideoStereo, ".mp4", "mov", "mpeg4", 426, 320, "aac", 44100, 2},
    {"iPod Touch Extra (640 x 480) (*.mp4)", kVideoStereo, ".mp4", "mov", "mpeg4", 640, 480, "aac", 44100, 2},
    {"iPod Touch Wide Screen (*.mp4)", kVideo51, ".mp4", "mov", "mpeg4", 542, 406, "aac", 44100, 2},
    {"AAC - Advance Audio Coding (*.aac)", kAudioStereo, ".aac", "aac", "", 0, 0, "aac", 44100, 2},
    {"M4A - Mpeg4 Audio File (*.m4a)", kAudioMono, ".m4a", "mov", "", 0, 0, "aac", 48000, 2},
    {"MP3 - Mpeg Layer3 Audio (*.mp3)", kAudio51, ".mp3", "mp3", "", 0, 0, "mp3", 48000, 2},
    {"WAV - Waveform Audio (*.wav)", kVideo51, ".wav", "wav", "", 0, 0, "pcm_s16le", 44100, 2},
};

class CatalogueFormat : public CliDir, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(CatalogueFormat, ConvertsToTheDefaultsOfTheFormat) {
  const FormatCase& c = GetParam();
  const fs::path input = SourceClip(c.source);
  const CliResult result = RunCli({"-f", c.caption, "-o", Out(), input.string()}, dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), 1u) << result.out;
  const fs::path output = dir / "out" / (input.stem().string() + c.extension);
  EXPECT_EQ(lines[0], (std::vector<std::string>{"Done", input.string(), Out() + "/" + output.filename().string()}));
  const fixtures::Playback source = fixtures::Play(input);
  ExpectConverted(output, {c.demuxer, c.videoCodec, c.width, c.height, c.fps, c.audioCodec, c.sampleRate, c.channels,
                           source.audioSeconds});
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
  // PCM to PCM: every sample of the source, no more.
  ExpectConverted(lines[2][2], {"wav", "", 0, 0, 0, "pcm_s16le", 44100, 2, fixtures::Play(good).audioSeconds, 0.0001});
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
    ExpectConverted(lines[i][2], {"mov", "mpeg4", 320, 240, 25.0, "aac", 44100, 2, 1.0});
  }
}

TEST_F(CliDir, ChosenItemsVolumeAndAspectReachTheOutput) {
  const fs::path input = SourceClip(kVideoStereo);
  const CliResult result =
      RunCli({"-f", "iPod Extra (640 x 480) (*.mp4)", "--video-codec", "H264", "--sampling-rate", "22050 Hz",
              "--aspect", "16:9", "--volume", "40", "-o", Out(), input.string()},
             dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string output = result.Lines().at(0).at(2);
  // 16:9 on an iPod: square pixels, the height reduced within 640x480.
  ExpectConverted(output, {"mov", "h264", 640, 360, 25.0, "aac", 22050, 2, 1.0});
  const fixtures::Playback play = fixtures::Play(output);
  const AVRational sar = play.report.First(AVMEDIA_TYPE_VIDEO)->sampleAspect;
  EXPECT_EQ(sar.num, sar.den) << sar.num << ":" << sar.den;
  // 40 % is the window's level 100 of 256: the tone's peak in that ratio.
  const double ratio = play.report.First(AVMEDIA_TYPE_AUDIO)->peak / fixtures::Play(input).report.First(
                                                                         AVMEDIA_TYPE_AUDIO)->peak;
  EXPECT_NEAR(ratio, 100.0 / 256, 0.03);

  // --letterbox: the whole 640x480, square pixels, the 16:9 picture between bands.
  const CliResult boxed = RunCli({"-f", "iPod Extra (640 x 480) (*.mp4)", "--aspect", "16:9", "--letterbox", "-y",
                                  "-o", Out(), input.string()},
                                 dir);
  ASSERT_EQ(boxed.exitCode, 0) << boxed.err;
  const fixtures::MediaReport boxedReport = fixtures::Inspect(boxed.Lines().at(0).at(2));
  const fixtures::StreamReport* video = boxedReport.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->width, 640);
  EXPECT_EQ(video->height, 480);
  EXPECT_TRUE(video->sampleAspect.num == video->sampleAspect.den || video->sampleAspect.num == 0);
}

// --volume takes what the window's volume bar offers, 0 % to 200 % in steps
// of 20; anything else is a usage error in the command line's words.
TEST_F(CliDir, VolumeTakesTheWindowsStepsOnly) {
  const std::string file = SourceClip(kAudioStereo).string();
  const std::string steps = "--volume takes 0, 20, 40, ..., 200";
  const struct {
    std::string value, message;
  } refused[] = {
      {"50", steps},  {"220", steps}, {"-20", steps}, {"1000000", steps},
      {"abc", "Invalid number for --volume: \"abc\""}, {"", "Invalid number for --volume: \"\""},
      {"40%", "Invalid number for --volume: \"40%\""}, {"4e1", "Invalid number for --volume: \"4e1\""},
      {"99999999999", "Invalid number for --volume: \"99999999999\""},
  };
  for (const auto& c : refused) {
    const CliResult result = RunCli({"-f", "WAV - Waveform Audio (*.wav)", "--volume", c.value, file}, dir);
    EXPECT_EQ(result.exitCode, 2) << c.value;
    EXPECT_TRUE(result.out.empty()) << c.value;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.value << ": " << result.err;
  }
  for (const char* value : {"0", "200"}) {
    const CliResult shown = RunCli({"-f", "WAV - Waveform Audio (*.wav)", "--volume", value, "--show-profile"}, dir);
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_NE(shown.out.find("Volume (--volume): " + std::string(value) + "%\n"), std::string::npos) << shown.out;
  }
}

// A chosen bit rate is what the file gets. The source needs every bit
// (fresh noise in every picture and in the sound), and each choice is far
// from the row's default (at least 1.6 times off), so a choice dropped, taken
// in the wrong unit or given to the other stream lands outside the window:
// 0.7 to 1.15 times the rate asked for pictures (libx264's average rate under
// the players' caps comes out 15 to 25 % low on a 4 s clip; see
// docs/reliability.md), 0.95 to 1.05 times for sound. (The MPEG-4 encoder is
// left out: on this source its rate control spends what the noise needs.)
TEST_F(CliDir, ChosenBitRatesAreWhatTheFileGets) {
  fixtures::ClipSpec spec = Clip("cli-noisy", true, 2, 48000);
  spec.width = 320;
  spec.height = 240;
  spec.seconds = 4.0;
  spec.noisy = true;
  spec.audio.noise = 0.3;
  const fs::path input = fixtures::MakeClip(spec);
  const struct {
    std::vector<std::string> choices;
    double videoKbps, audioKbps;  // asked; 0: not checked
  } cases[] = {
      {{"-f", "Apple TV H264 (640 x 480) (*.mp4)", "--video-bitrate", "800 Kbps", "--audio-bitrate", "160 Kbps"},
       800, 160},
      {{"-f", "iPod (*.mp4)", "--audio-bitrate", "128 Kbps"}, 0, 128},
      {{"-f", "iPod (*.mp4)", "--video-codec", "H264", "--video-bitrate", "1200 Kbps", "--audio-bitrate",
        "32 Kbps"}, 1200, 32},
      {{"--all", "-f", "MP4 - MPEG4 Video (*.mp4)", "--audio-bitrate", "320 Kbps"}, 0, 320},
      {{"-f", "MP3 - Mpeg Layer3 Audio (*.mp3)", "--audio-bitrate", "320 Kbps"}, 0, 320},
  };
  for (const auto& c : cases) {
    std::string label;
    for (const auto& choice : c.choices) label += choice + " ";
    SCOPED_TRACE(label);
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    std::vector<std::string> arguments = c.choices;
    arguments.insert(arguments.end(), {"-o", Out(), input.string()});
    const CliResult result = RunCli(arguments, dir);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const fixtures::Playback play = fixtures::Play(result.Lines().at(0).at(2));
    EXPECT_TRUE(play.Clean()) << play.Describe();
    std::printf("[ bit rate ] %s: video %.0f kbit/s (asked %.0f), audio %.0f kbit/s (asked %.0f)\n", label.c_str(),
                play.videoBitRate / 1000, c.videoKbps, play.audioBitRate / 1000, c.audioKbps);
    if (c.videoKbps > 0) {
      EXPECT_GE(play.videoBitRate / 1000, c.videoKbps * 0.7);
      EXPECT_LE(play.videoBitRate / 1000, c.videoKbps * 1.15);
    }
    EXPECT_NEAR(play.audioBitRate / 1000, c.audioKbps, c.audioKbps * 0.05);
  }
}

TEST_F(CliDir, ListsAndShowsTheProfile) {
  CliResult result = RunCli({"--list-formats"}, dir);
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(result.Lines().size(), 20u);  // the design's seventeen and today's three
  EXPECT_EQ(result.Lines().front(),
            (std::vector<std::string>{"apple-tv-normal-quality", "Apple TV (Normal Quality) (*.mp4)"}));
  result = RunCli({"--list-formats", "--all"}, dir);
  EXPECT_EQ(result.Lines().size(), 65u);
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
