// A full disk: an output on /dev/full through the component, and a file-size
// limit (RLIMIT_FSIZE) on a quorvane-cli child. The task fails with the write
// error's text, nothing unplayable is left behind, and the other files of
// the batch still convert.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "Playback.h"
#include "tests/component/ComponentTest.h"
#include "tests/faults/FaultTest.h"

namespace faulttest {
namespace {

using namespace std::chrono_literals;

constexpr const char* kWriteCall = "av_interleaved_write_frame()";

class DiskFull : public componenttest::ComponentTest {};

TEST_F(DiskFull, DevFullFailsWithTheWriteErrorAndTheRestOfTheBatchConverts) {
  const Watchdog watchdog(100s, "DevFull");
  component::TOutputOptions options;
  options.VideoCodec = "mpeg4";
  options.AudioCodec = "aac";
  options.FrameSize = "160x120";
  component::TOutputOptions toDevice = options;
  toDevice.FileFormat = "mp4";  // the name has no extension to guess from
  const fs::path input = fixtures::Mpeg4Mp3Avi();
  const std::string before = Contents(input);

  AddTask(input, "first.mp4", &options);
  const int full = converter->AddInputTask(input.string(), nullptr);
  ASSERT_GE(full, 0);
  ASSERT_TRUE(converter->SetTaskOutput(full, "/dev/full", &toDevice)) << converter->LastErrMsg();
  AddTask(input, "last.mp4", &options);
  converter->RunTasks(1);
  ASSERT_TRUE(events.WaitForFinalNotice(90s));
  converter->ClearTaskList();

  const auto notices = events.Terminates();
  ASSERT_EQ(notices.size(), 4u);
  for (const auto& notice : notices) {
    if (notice.index == full) {
      EXPECT_TRUE(notice.exception);
      EXPECT_NE(notice.message.find(kWriteCall), std::string::npos) << notice.message;
      std::printf("[ outcome  ] /dev/full: Fail: %s\n", notice.message.c_str());
    } else if (notice.index >= 0) {
      EXPECT_FALSE(notice.exception) << notice.index << ": " << notice.message;
    }
  }
  // The files around the failed one play to the clip's end.
  for (const char* name : {"first.mp4", "last.mp4"}) {
    const fixtures::Playback play = fixtures::Play(outputDir / name);
    EXPECT_TRUE(play.Clean()) << name << ": " << play.Describe();
    EXPECT_NEAR(play.videoSeconds, 2.0, 0.05) << name << ": " << play.Describe();
    EXPECT_NEAR(play.audioSeconds, 2.0, 0.1) << name << ": " << play.Describe();
    EXPECT_EQ(play.width, 160) << name;
  }
  struct stat device {};
  ASSERT_EQ(::stat("/dev/full", &device), 0);
  EXPECT_TRUE(S_ISCHR(device.st_mode)) << "/dev/full was replaced";
  EXPECT_EQ(Contents(input), before);
}

class FileSizeLimit : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvane-faults-" + std::to_string(::getpid()));
    fs::create_directories(dir / "out");
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(FileSizeLimit, TheFileThatHitsTheLimitFailsAndIsRemovedTheNextConverts) {
  const Watchdog watchdog(110s, "FileSizeLimit");
  fixtures::ClipSpec big = fixtures::Mpeg4Mp3AviSpec();
  big.name = "faults-big";
  big.seconds = 6.0;
  fixtures::ClipSpec small = fixtures::Mpeg4Mp3AviSpec();
  small.name = "faults-small";
  small.width = 64;
  small.height = 48;
  small.seconds = 0.4;
  const fs::path bigInput = fixtures::MakeClip(big), smallInput = fixtures::MakeClip(small);

  // 96 KiB: well above the small clip's output, well below the big one's.
  const clitest::CliResult result = RunCliWithFileSizeLimit(
      {"-f", "iPod (*.mp4)", "-o", (dir / "out").string(), bigInput.string(), smallInput.string()}, dir, 96 * 1024);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), 2u) << result.out << result.err;
  EXPECT_EQ(lines[0][0], "Fail");
  EXPECT_NE(result.err.find(kWriteCall), std::string::npos) << result.err;
  std::printf("[ outcome  ] RLIMIT_FSIZE: %s\n", result.err.substr(result.err.rfind(bigInput.string())).c_str());
  // Nothing of the failed file is left in the folder, under its own name or
  // a temporary one: only the small clip's output, which plays to its end.
  EXPECT_EQ(lines[1][0], "Done");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(dir / "out")) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{smallInput.stem().string() + ".mp4"});
  const fixtures::Playback play = fixtures::Play(lines[1].at(2));
  EXPECT_TRUE(play.Clean()) << play.Describe();
  EXPECT_NEAR(play.videoSeconds, 0.4, 0.05) << play.Describe();
  EXPECT_NEAR(play.audioSeconds, 0.4, 0.1) << play.Describe();
}

}  // namespace
}  // namespace faulttest
