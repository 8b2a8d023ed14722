// Output names that must never replace an input, through both front ends:
// the command line's planner (quorvane-cli run for real) and the window's
// task builder (the shared builder with the whole list's inputs). Each case
// lists the inputs and the output folder as the user spells them: the
// inputs' own folder, a symbolic link to it, "..", ".", a folder of hard
// links, a second mount, another row's input, with and without -y.
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "profiles/OutputFormats.h"
#include "profiles/TaskBuilder.h"
#include "tests/faults/FaultTest.h"

namespace faulttest {
namespace {

using namespace std::chrono_literals;
using clitest::CliResult;
using clitest::RunCli;

constexpr const char* kMp3 = "MP3 - Mpeg Layer3 Audio (*.mp3)";
constexpr const char* kWav = "WAV - Waveform Audio (*.wav)";
constexpr const char* kIpod = "iPod (*.mp4)";

struct NamingCase {
  const char* name;
  std::vector<std::string> inputs;  // relative to the case's folder
  std::string folder;               // the output folder as spelled, relative too
  const char* format;
  bool overwrite;
  std::vector<std::string> outputs;  // each row's output name, in Folder
};

// The case's folder: src/ holds the inputs (clip.wav 2 s at 48 kHz, clip.mp3
// 3 s, clip.avi 2 s, clip.mp4 3 s); link -> src; src/sub; hard/ holds hard
// links of src's files; mnt/ is src mounted a second time; out/clip.mp3 is
// an older file that is no input.
const std::vector<NamingCase> kCases = {
    {"SymlinkFolder", {"src/clip.wav", "src/clip.mp3"}, "link", kMp3, true, {"clip-1.mp3", "clip-2.mp3"}},
    {"SymlinkFolderNoY", {"src/clip.wav", "src/clip.mp3"}, "link", kMp3, false, {"clip-1.mp3", "clip-2.mp3"}},
    {"DotDotFolder", {"src/clip.wav", "src/clip.mp3"}, "src/sub/..", kMp3, true, {"clip-1.mp3", "clip-2.mp3"}},
    {"DotFolder", {"src/clip.wav", "src/clip.mp3"}, "src/.", kMp3, true, {"clip-1.mp3", "clip-2.mp3"}},
    {"HardLinkFolder", {"src/clip.wav", "src/clip.mp3"}, "hard", kMp3, true, {"clip-1.mp3", "clip-2.mp3"}},
    {"SecondMount", {"src/clip.wav", "src/clip.mp3"}, "mnt", kMp3, true, {"clip-1.mp3", "clip-2.mp3"}},
    {"InputThroughLink", {"src/clip.wav", "link/clip.mp3"}, "src", kMp3, true, {"clip-1.mp3", "clip-2.mp3"}},
    {"AnotherRowsInput", {"src/clip.avi", "src/clip.mp4"}, "src", kIpod, true, {"clip-1.mp4", "clip-2.mp4"}},
    {"AnotherRowsInputNoY", {"src/clip.avi", "src/clip.mp4"}, "src", kIpod, false, {"clip-1.mp4", "clip-2.mp4"}},
    {"ListedTwice", {"src/clip.mp4", "src/./clip.mp4"}, "src", kIpod, true, {"clip-1.mp4", "clip-2.mp4"}},
    {"ListedTwiceNoY", {"src/clip.mp4", "src/./clip.mp4"}, "src", kIpod, false, {"clip-1.mp4", "clip-2.mp4"}},
    {"OwnInput", {"src/clip.wav"}, "src", kWav, true, {"clip-1.wav"}},
    // -y still replaces an older file that is no input; without it, "-N".
    {"OlderOutput", {"src/clip.wav"}, "out", kMp3, true, {"clip.mp3"}},
    {"OlderOutputNoY", {"src/clip.wav"}, "out", kMp3, false, {"clip-1.mp3"}},
};

void PrintTo(const NamingCase& c, std::ostream* out) { *out << c.name; }

fixtures::ClipSpec AudioClip(const std::string& name, const std::string& extension, const std::string& codec,
                             int rate, double seconds) {
  fixtures::ClipSpec spec;
  spec.name = name;
  spec.extension = extension;
  spec.noVideo = true;
  spec.audio.codec = codec;
  spec.audio.sampleRate = rate;
  spec.seconds = seconds;
  return spec;
}

// How long a decoded file plays: its first audio stream's samples.
double PlayedSeconds(const fixtures::MediaReport& report) {
  const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
  return audio && audio->sampleRate > 0 ? static_cast<double>(audio->decodedSamples) / audio->sampleRate : -1;
}

class OutputNaming : public ::testing::TestWithParam<NamingCase> {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvane-naming-" + std::to_string(::getpid()) + "-" + GetParam().name);
    fs::remove_all(dir);
    fs::create_directories(dir / "src" / "sub");
    fs::create_directories(dir / "hard");
    fs::create_directories(dir / "mnt");
    fs::create_directories(dir / "out");
    fs::create_directory_symlink("src", dir / "link");
    const std::vector<std::pair<std::string, fs::path>> clips = {
        {"clip.wav", fixtures::MakeClip(AudioClip("naming-wav", "wav", "pcm_s16le", 48000, 2.0))},
        {"clip.mp3", fixtures::MakeClip(AudioClip("naming-mp3", "mp3", "mp3", 44100, 3.0))},
        {"clip.avi", fixtures::Mpeg4Mp3Avi()},
        {"clip.mp4", fixtures::MakeClip([] {
           fixtures::ClipSpec spec = fixtures::H264AacMp4Spec();
           spec.name = "naming-h264";
           spec.seconds = 3.0;
           return spec;
         }())},
    };
    for (const auto& [name, clip] : clips) {
      fs::copy_file(clip, dir / "src" / name);
      fs::create_hard_link(dir / "src" / name, dir / "hard" / name);
      original[name] = Contents(clip);
      played[name] = PlayedSeconds(fixtures::Inspect(clip));
    }
    std::ofstream(dir / "out" / "clip.mp3") << "old";
    if (GetParam().folder == "mnt") {
      if (::mount((dir / "src").c_str(), (dir / "mnt").c_str(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a second mount of the inputs' folder needs privileges this run lacks (mount --bind: "
                     << std::strerror(errno) << ")";
      mounted = true;
    }
  }
  void TearDown() override {
    if (mounted) ::umount2((dir / "mnt").c_str(), MNT_DETACH);
    fs::remove_all(dir);
  }
  std::string Path(const std::string& relative) const { return (dir / relative).string(); }
  std::vector<std::string> Inputs() const {
    std::vector<std::string> inputs;
    for (const auto& input : GetParam().inputs) inputs.push_back(Path(input));
    return inputs;
  }
  // Every input's bytes as they were made.
  void ExpectInputsKept(const std::string& when) const {
    for (const auto& [name, bytes] : original)
      EXPECT_TRUE(Contents(dir / "src" / name) == bytes) << when << ": src/" << name << " changed";
  }

  fs::path dir;
  bool mounted = false;
  std::map<std::string, std::string> original;
  std::map<std::string, double> played;
};

TEST_P(OutputNaming, NoInputIsReplacedAndEachRowHasItsOwnOutput) {
  const NamingCase& c = GetParam();
  const Watchdog watchdog(110s, std::string("OutputNaming ") + c.name);
  const std::string folder = Path(c.folder);

  // The command line, two files at a time: each row converted into a file
  // of its own that plays as long as that row's input.
  std::vector<std::string> arguments = {"-j", "2", "-f", c.format, "-o", folder};
  if (c.overwrite) arguments.insert(arguments.begin(), "-y");
  for (const auto& input : Inputs()) arguments.push_back(input);
  const CliResult result = RunCli(arguments, dir);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), c.inputs.size()) << result.out;
  ExpectInputsKept("quorvane-cli");
  for (size_t row = 0; row < lines.size(); ++row) {
    SCOPED_TRACE(c.inputs[row]);
    ASSERT_EQ(lines[row].size(), 3u);
    EXPECT_EQ(lines[row][0], "Done") << result.err;
    EXPECT_EQ(lines[row][2], folder + "/" + c.outputs[row]);
    const fixtures::MediaReport report = fixtures::Inspect(lines[row][2]);
    ASSERT_TRUE(report.opened) << report.error;
    EXPECT_EQ(report.error, "");
    for (const auto& stream : report.streams) EXPECT_EQ(stream.decodeErrors, 0);
    EXPECT_NEAR(PlayedSeconds(report), played[fs::path(c.inputs[row]).filename().string()], 0.1);
  }
  for (const auto& line : lines) fs::remove(line[2]);
  std::ofstream(dir / "out" / "clip.mp3") << "old";

  // The window's task builder with the whole list's inputs: each task is
  // built (its output file created) before the next row is named, as the
  // window's rows follow each other.
  component::TMediaConverter converter;
  ASSERT_TRUE(converter.LoadLibraries("", true)) << converter.LastErrMsg();
  profiles::TMemoryControls controls;
  profiles::ComboOutputFormatChange(controls);
  controls.OutputFormat.SetItemIndex(controls.OutputFormat.IndexOf(c.format));
  ASSERT_TRUE(profiles::ComboOutputFormatChange(controls));
  profiles::TTaskSettings settings;
  settings.OutputFolder = folder;
  settings.Overwrite = c.overwrite;
  settings.BatchInputs = Inputs();
  component::TOutputOptions options;
  for (size_t row = 0; row < c.inputs.size(); ++row) {
    const profiles::TBuiltTask built = profiles::BuildConversionTask(converter, controls, {Path(c.inputs[row]), ""},
                                                                     settings, options);
    EXPECT_EQ(built.Result, profiles::TBuildResult::Added) << built.Message;
    EXPECT_EQ(built.OutputFile, folder + "/" + c.outputs[row]) << c.inputs[row];
  }
  ExpectInputsKept("the window's task builder");
  converter.ClearTaskList();
}

INSTANTIATE_TEST_SUITE_P(Faults, OutputNaming, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NamingCase>& info) { return info.param.name; });

}  // namespace
}  // namespace faulttest
