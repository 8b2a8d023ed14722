// The command line killed mid-file, outputs that cannot be written, and an
// input named as its own output through the component (the naming of a
// batch's outputs is in OutputNamingTest).
#include <gtest/gtest.h>

#include "Fixtures.h"
#include "Playback.h"
#include "tests/component/ComponentTest.h"
#include "tests/faults/FaultTest.h"

namespace faulttest {
namespace {

using namespace std::chrono_literals;
using clitest::CliResult;
using clitest::RunCli;

class CliFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    dir = fs::temp_directory_path() / ("quorvane-faults-" + std::to_string(::getpid()) + "-" + name);
    fs::create_directories(dir / "out");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Out() const { return (dir / "out").string(); }
  // A copy of a fixture clip in the test's folder, so that nothing shared is at stake.
  fs::path OwnCopy(const fs::path& clip, const std::string& name) {
    fs::copy_file(clip, dir / name);
    return dir / name;
  }
  fs::path dir;
};

TEST_F(CliFaults, KilledMidFileKeepsTheInputAndTheNextRunConvertsAgain) {
  const Watchdog watchdog(110s, "KilledMidFile");
  fixtures::ClipSpec spec = fixtures::Mpeg4Mp3AviSpec();
  spec.name = "faults-long";
  spec.seconds = 30.0;
  const fs::path input = OwnCopy(fixtures::MakeClip(spec), "long.avi");
  const std::string before = Contents(input);
  const fs::path first = dir / "out" / "long.mp4";

  clitest::CliProcess process({"-f", "iPod (*.mp4)", "-o", Out(), input.string()}, dir);
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (process.Err().find("frames") == std::string::npos && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(20ms);
  process.Signal(SIGKILL);
  const CliResult killed = process.Wait();
  ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << killed.err;
  EXPECT_EQ(Contents(input), before) << "the input changed";
  // The unfinished file has a hidden temporary name; the output's own name is free.
  EXPECT_FALSE(fs::exists(first)) << "an unplayable file under the output's name";
  std::vector<fs::path> left(fs::directory_iterator(dir / "out"), fs::directory_iterator());
  ASSERT_EQ(left.size(), 1u) << "the killed run had not created its output yet";
  EXPECT_EQ(left[0].filename().string().rfind(".long.partial-", 0), 0u) << left[0];
  const std::string leftOver = Contents(left[0]);

  // The next run neither refuses nor touches the killed run's file.
  const CliResult again = RunCli({"-f", "iPod (*.mp4)", "-o", Out(), input.string()}, dir);
  ASSERT_EQ(again.exitCode, 0) << again.err;
  const auto lines = again.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0][0], "Done");
  EXPECT_EQ(lines[0][2], first.string());
  EXPECT_EQ(Contents(left[0]), leftOver) << "the killed run's file was touched";
  EXPECT_EQ(Contents(input), before);
  const fixtures::Playback play = fixtures::Play(lines[0][2]);
  EXPECT_TRUE(play.Clean()) << play.Describe();
  EXPECT_NEAR(play.videoSeconds, 30.0, 0.05) << play.Describe();
  EXPECT_NEAR(play.audioSeconds, 30.0, 0.1) << play.Describe();

  // With -y the user allows the output to be replaced by a whole conversion.
  const CliResult overwrite = RunCli({"-y", "-f", "iPod (*.mp4)", "-o", Out(), input.string()}, dir);
  ASSERT_EQ(overwrite.exitCode, 0) << overwrite.err;
  EXPECT_EQ(overwrite.Lines().at(0).at(2), first.string());
  const fixtures::Playback replaced = fixtures::Play(first);
  EXPECT_TRUE(replaced.Clean()) << replaced.Describe();
  EXPECT_NEAR(replaced.videoSeconds, 30.0, 0.05) << replaced.Describe();
}

// Folders nobody can write in, also as root: procfs and sysfs refuse new files
// to every user, and a path through a regular file has no folder at all.
TEST_F(CliFaults, AnOutputFolderThatCannotBeWrittenFailsWithAClearMessage) {
  const Watchdog watchdog(100s, "UnwritableFolder");
  const fs::path input = OwnCopy(fixtures::Mpeg4Mp3Avi(), "in.avi");
  std::vector<std::string> folders = {"/proc", "/sys"};
  fs::path readOnly = dir / "read-only";
  if (::geteuid() != 0) {  // permissions bind only a user other than root
    fs::create_directories(readOnly);
    fs::permissions(readOnly, fs::perms::owner_read | fs::perms::owner_exec);
    folders.push_back(readOnly.string());
  }
  for (const auto& folder : folders) {
    const CliResult result = RunCli({"-f", "iPod (*.mp4)", "-o", folder, input.string()}, dir);
    EXPECT_EQ(result.exitCode, 1) << folder << ": " << result.err;
    const auto lines = result.Lines();
    ASSERT_EQ(lines.size(), 1u) << folder;
    EXPECT_EQ(lines[0][0], "Fail") << folder;
    EXPECT_EQ(lines[0][2], "") << folder;
    EXPECT_NE(result.err.find("Could not open '" + folder + "/in.mp4'"), std::string::npos) << result.err;
    std::printf("[ outcome  ] -o %s: %s", folder.c_str(), result.err.c_str());
  }
  // A folder path that runs through a file is refused before any conversion.
  const CliResult through = RunCli({"-f", "iPod (*.mp4)", "-o", "/dev/null/x", input.string()}, dir);
  EXPECT_EQ(through.exitCode, 2);
  EXPECT_NE(through.err.find("does not exist"), std::string::npos) << through.err;
  std::error_code ignored;
  fs::permissions(readOnly, fs::perms::owner_all, ignored);
}

class OutputIsInput : public componenttest::ComponentTest {};

// The component and the engine refuse an output that is one of the task's
// own inputs, however the path is spelled.
TEST_F(OutputIsInput, IsRefusedAndTheInputKept) {
  const fs::path input = outputDir / "in.avi";
  fs::copy_file(fixtures::Mpeg4Mp3Avi(), input);
  fs::create_symlink(input, outputDir / "link.avi");
  const std::string before = Contents(input);
  for (const fs::path& output : {input, outputDir / "." / "in.avi", outputDir / "link.avi"}) {
    const int index = converter->AddInputTask(input.string(), nullptr);
    ASSERT_GE(index, 0);
    component::TOutputOptions options;
    options.FileFormat = "avi";
    EXPECT_FALSE(converter->SetTaskOutput(index, output.string(), &options)) << output;
    EXPECT_NE(converter->LastErrMsg().find(output.string()), std::string::npos) << converter->LastErrMsg();
    std::printf("[ outcome  ] output = input: %s\n", converter->LastErrMsg().c_str());
    converter->ClearTaskList();
    EXPECT_EQ(Contents(input), before) << output;
  }
}

}  // namespace
}  // namespace faulttest
