// The hook events through the queue: OnBeforeHook and OnCustomHook with the
// task's index and the decisions and drawings of their handlers, and the
// hook ranges text of the output record.
#include <fstream>
#include <sstream>

#include "ComponentTest.h"
#include "Fixtures.h"

namespace componenttest {
namespace {

namespace fs = std::filesystem;
using component::THookAction;

// 160x120 at 10 frames per second.
fs::path SmallClip(double seconds) {
  fixtures::ClipSpec spec = fixtures::VideoOnlyMp4Spec();
  // The name carries only the whole seconds, so every SmallClip(2) call asks for the same clip
  // name.
  spec.name = "hook-events-" + std::to_string(static_cast<int>(seconds)) + "s";
  spec.width = 160;
  spec.height = 120;
  // At 10 frames per second frame i starts at i * 100000 microseconds, the pts values FrameTimes
  // and the hook checks expect; 2 s gives 20 frames and 7 s gives 70.
  spec.frameRate = {10, 1};
  spec.seconds = seconds;
  return fixtures::MakeClip(spec);
}

// The box spans x 100 to 139 and y 60 to 99, inside the 160x120 picture.
constexpr int kBoxX = 100, kBoxY = 60, kBoxSize = 40;

// Pictures of File whose box region shows the flat black the handler drew.
int PicturesWithBox(const fs::path& file, int& pictures) {
  const auto decoded = fixtures::DecodePictures(file);
  pictures = static_cast<int>(decoded.size());
  int boxed = 0;
  for (const auto& picture : decoded) {
    int near = 0, all = 0;
    // Only the inner 34x34 square is read, 3 pixels in from each side, so the coded edge of the
    // box is not counted; a sample at or below 32 counts as black.
    for (int y = kBoxY + 3; y < kBoxY + kBoxSize - 3; ++y)
      for (int x = kBoxX + 3; x < kBoxX + kBoxSize - 3; ++x, ++all) near += *picture.At(x, y) <= 32;
    // A picture counts when at least 90% of its 1156 samples are dark: 1156 * 9 / 10 = 1040 in
    // integer division.
    boxed += near >= all * 9 / 10;
  }
  return boxed;
}

class HookEventTest : public ComponentTest {
 protected:
  // A task with the counter module recording into Record.
  int AddCountedTask(const fs::path& input, const std::string& output, const fs::path& record,
                     component::TOutputOptions options) {
    options.VideoCodec = "mpeg4";
    // The counter module writes one line to Record for each frame it processes, tagged c, and
    // ProcessedPts reads these lines back.
    options.ExtraOptions = std::string("vhook=") + QUORVANE_HOOK_COUNTER + " " + record.string() + " c";
    return AddTask(input, output, &options);
  }

  // The frame times the counter module processed.
  static std::vector<int64_t> ProcessedPts(const fs::path& record) {
    std::vector<int64_t> pts;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) {
      std::istringstream fields(line);
      std::string tag;
      int64_t time;
      // Lines with another tag or with no readable time are skipped.
      if (fields >> tag >> time && tag == "c") pts.push_back(time);
    }
    return pts;
  }

  void RunAll() {
    // The before-hook test expects all of task 0's calls before task 1's, which holds only while
    // the tasks do not run side by side.
    converter->RunTasks(1);
    ASSERT_TRUE(events.WaitForFinalNotice(120s));
    for (const auto& notice : events.Terminates()) EXPECT_FALSE(notice.exception) << notice.message;
  }

  // Guards the vectors that the hook handlers append to.
  std::mutex hookMutex;
};

// Both ends are included: FrameTimes(0, 9) gives the 10 times 0 to 900000.
std::vector<int64_t> FrameTimes(int first, int last) {
  std::vector<int64_t> times;
  for (int i = first; i <= last; ++i) times.push_back(int64_t{100000} * i);
  return times;
}

TEST_F(HookEventTest, BeforeHookEventCarriesTheTaskIndexAndItsDecisionIsKept) {
  component::TOutputOptions options;
  options.BeforeHook = true;
  const fs::path record0 = outputDir / "record0.txt", record1 = outputDir / "record1.txt";
  ASSERT_EQ(AddCountedTask(SmallClip(2), "out0.mp4", record0, options), 0);
  ASSERT_EQ(AddCountedTask(SmallClip(2), "out1.mp4", record1, options), 1);
  std::vector<std::pair<int, int64_t>> calls;
  converter->OnBeforeHook = [&](int index, int64_t pts, THookAction& action) {
    std::lock_guard lock(hookMutex);
    calls.push_back({index, pts});
    // From 1 s on, task 0's frames are ignored, so its counter sees only frames 0 to 9, while
    // every one of the 20 events is still raised.
    if (index == 0 && pts >= 1000000) action = THookAction::haIgnore;
  };
  RunAll();

  std::vector<std::pair<int, int64_t>> expected;
  for (int index : {0, 1})
    for (int64_t pts : FrameTimes(0, 19)) expected.push_back({index, pts});
  EXPECT_EQ(calls, expected);
  EXPECT_EQ(ProcessedPts(record0), FrameTimes(0, 9));
  EXPECT_EQ(ProcessedPts(record1), FrameTimes(0, 19));
}

TEST_F(HookEventTest, CustomHookEventDrawsIntoItsOwnTaskOnly) {
  component::TOutputOptions plain;
  plain.VideoCodec = "mpeg4";
  component::TOutputOptions drawn = plain;
  drawn.CustomHook = true;
  drawn.BeforeHook = true;  // the bitmap hook wins
  // qscale=2 codes finely, which keeps the drawn black under the 32 threshold that PicturesWithBox
  // uses.
  drawn.ExtraOptions = "qscale=2";
  ASSERT_EQ(AddTask(SmallClip(2), "plain.mp4", &plain), 0);
  ASSERT_EQ(AddTask(SmallClip(2), "drawn.mp4", &drawn), 1);
  std::vector<int> indexes, frameNumbers;
  int beforeHookCalls = 0;
  converter->OnBeforeHook = [&](int, int64_t, THookAction&) { ++beforeHookCalls; };
  converter->OnCustomHook = [&](int index, platform::TBitmap& bitmap, int frameNumber, int64_t pts, bool& update,
                                bool& stopHook) {
    std::lock_guard lock(hookMutex);
    indexes.push_back(index);
    frameNumbers.push_back(frameNumber);
    // Frame numbers start at 1 while times start at 0, so frame n has pts (n - 1) * 100000.
    EXPECT_EQ(pts, int64_t{100000} * (frameNumber - 1));
    EXPECT_TRUE(update);
    EXPECT_FALSE(stopHook);
    ASSERT_EQ(bitmap.Width(), 160);
    ASSERT_EQ(bitmap.Height(), 120);
    for (int row = kBoxY; row < kBoxY + kBoxSize; ++row)
      std::fill_n(bitmap.ScanLine(row) + kBoxX * 3, kBoxSize * 3, uint8_t{0});
  };
  RunAll();

  // All 20 calls come from task 1, because the plain task raises no custom hook event.
  EXPECT_EQ(indexes, std::vector<int>(20, 1));
  std::vector<int> expectedNumbers(20);
  for (int i = 0; i < 20; ++i) expectedNumbers[i] = i + 1;
  EXPECT_EQ(frameNumbers, expectedNumbers);
  EXPECT_EQ(beforeHookCalls, 0);
  int pictures = 0;
  EXPECT_EQ(PicturesWithBox(outputDir / "drawn.mp4", pictures), 20);
  EXPECT_EQ(pictures, 20);
  EXPECT_EQ(PicturesWithBox(outputDir / "plain.mp4", pictures), 0);
  EXPECT_EQ(pictures, 20);
}

TEST_F(HookEventTest, HookRangesTextChoosesTheFramesOfTheModules) {
  component::TOutputOptions options;
  // Times are in ms, with blanks and in unsorted order. The reversed range 3000-2000 keeps no
  // frames. Both ends of a range are included, so 0-1000 covers frames 0 to 10 and 5000-6000
  // covers frames 50 to 60.
  options.HookRangesText = " 5000-6000, 0-1000, 3000-2000 ";
  const fs::path record = outputDir / "record.txt";
  ASSERT_EQ(AddCountedTask(SmallClip(7), "out.mp4", record, options), 0);
  int beforeHookCalls = 0;
  converter->OnBeforeHook = [&](int, int64_t, THookAction&) { ++beforeHookCalls; };
  RunAll();

  std::vector<int64_t> expected = FrameTimes(0, 10), later = FrameTimes(50, 60);
  expected.insert(expected.end(), later.begin(), later.end());
  EXPECT_EQ(ProcessedPts(record), expected);
  // Hook ranges on their own raise no before-hook event.
  EXPECT_EQ(beforeHookCalls, 0);
}

}  // namespace
}  // namespace componenttest
