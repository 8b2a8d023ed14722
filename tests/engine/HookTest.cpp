// Frame hooks on real conversions: adding modules (the test modules and the
// shipped watermark) with their refusals, which frames the modules see (time
// ranges, the before-hook handler), and the bitmap hook on BGR and YUV input,
// with the pictures that reach the encoded file.
#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>

#include "binding/AVUtilHlpr.h"
#include "tests/engine/TranscodeTest.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;
using engine::THookAction;

// ---- the library log, where the module registry reports -------------------------

std::mutex gLibraryLogLock;
std::vector<std::string> gLibraryLog;

void CaptureLibraryLog(void*, int, const char* format, va_list arguments) {
  char line[2048];
  std::vsnprintf(line, sizeof line, format, arguments);
  std::lock_guard lock(gLibraryLogLock);
  gLibraryLog.push_back(line);
}

std::vector<std::string> LibraryLog() {
  std::lock_guard lock(gLibraryLogLock);
  return gLibraryLog;
}

// ---- clips: 158x120 at 10 frames per second ----------------------------------------

// 158 pixels: a BGR row of 474 bytes, which the bitmap pads to 476.
constexpr int kWidth = 158;

fixtures::ClipSpec SmallSpec(const char* name, double seconds) {
  fixtures::ClipSpec spec = fixtures::VideoOnlyMp4Spec();
  spec.name = name;
  spec.width = kWidth;
  spec.height = 120;
  spec.frameRate = {10, 1};
  spec.seconds = seconds;
  return spec;
}

fs::path YuvClip() { return fixtures::MakeClip(SmallSpec("hook-yuv-2s", 2)); }
fs::path SevenSecondClip() { return fixtures::MakeClip(SmallSpec("hook-yuv-7s", 7)); }
// Raw BGR pictures: the decoder hands them over in 24-bit BGR.
fs::path BgrClip() {
  fixtures::ClipSpec spec = SmallSpec("hook-bgr-2s", 2);
  spec.extension = "nut";
  spec.videoCodec = "rawvideo";
  spec.pixelFormat = AV_PIX_FMT_BGR24;
  return fixtures::MakeClip(spec);
}
constexpr int kFrames = 20;  // in each 2 s clip

// The box the tests draw: its place, and its grey level once encoded.
constexpr int kBoxX = 100, kBoxY = 60, kBoxSize = 40;

// True when the interior of the box at X, Y shows one flat grey near Level
// (the clip's own picture there is a steep gradient).
bool HasBox(const fixtures::DecodedPicture& picture, int x, int y, int size, int level) {
  int near = 0, all = 0;
  for (int row = y + 3; row < y + size - 3; ++row)
    for (int column = x + 3; column < x + size - 3; ++column, ++all)
      near += std::abs(*picture.At(column, row) - level) <= 16;
  return near >= all * 9 / 10;
}

// One character per decoded picture of File: '1' with the box, '0' without.
std::string BoxPattern(const fs::path& file, int x = kBoxX, int y = kBoxY, int size = kBoxSize, int level = 16) {
  std::string pattern;
  for (const auto& picture : fixtures::DecodePictures(file)) pattern += HasBox(picture, x, y, size, level) ? '1' : '0';
  return pattern;
}

void DrawBlackBox(platform::TBitmap& bitmap) {
  for (int row = kBoxY; row < kBoxY + kBoxSize; ++row)
    std::fill_n(bitmap.ScanLine(row) + kBoxX * 3, kBoxSize * 3, uint8_t{0});
}

class HookTest : public TranscodeTest {
 protected:
  void SetUp() override {
    TranscodeTest::SetUp();
    binding::AVUtilHlpr->av_log_set_callback(&CaptureLibraryLog);
    record = Out("record.txt");
  }

  bool LibraryLogged(const std::string& line) const {
    const auto lines = LibraryLog();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }

  // The lines the counter module wrote.
  std::vector<std::string> Record() const {
    std::vector<std::string> lines;
    std::ifstream in(record);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // The frame times the counter module tagged Tag processed.
  std::vector<int64_t> ProcessedPts(const std::string& tag) const {
    std::vector<int64_t> pts;
    for (const std::string& line : Record()) {
      std::istringstream fields(line);
      std::string first;
      int64_t time;
      if (fields >> first >> time && first == tag) pts.push_back(time);
    }
    return pts;
  }
  std::string Counter(const std::string& tag) const {
    return std::string(QUORVANE_HOOK_COUNTER) + " " + record.string() + " " + tag;
  }

  fs::path record;
};

std::vector<int64_t> FrameTimes(int first, int last) {
  std::vector<int64_t> times;
  for (int i = first; i <= last; ++i) times.push_back(int64_t{100000} * i);
  return times;
}

// ---- adding modules --------------------------------------------------------------------

TEST_F(HookTest, ModulesThatCannotBeAddedAreRefusedWithTheirReason) {
  struct Case {
    std::string value;
    int result;
    std::string libraryLine;  // empty: a line naming the file
  };
  const std::string noProcess = QUORVANE_HOOK_NO_PROCESS, processOnly = QUORVANE_HOOK_PROCESS_ONLY,
                    failing = QUORVANE_HOOK_FAILING_CONFIGURE;
  const Case cases[] = {
      {noProcess, -2, "Failed to find Process entrypoint in " + noProcess + "\n"},
      {noProcess + " 1 2", -2, "Failed to find Process entrypoint in " + noProcess + "\n"},
      {processOnly + " 1 2", -2, "Failed to find Configure entrypoint in " + processOnly + "\n"},
      {failing + "|a b", -22, "Failed to Configure " + failing + "\n"},
      // Configure exists, so it is called even without arguments.
      {failing, -22, "Failed to Configure " + failing + "\n"},
      {"/nonexistent/hook.so 1", -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    engine.Reset();
    {
      std::lock_guard lock(gLibraryLogLock);
      gLibraryLog.clear();
    }
    engine::THookList list;
    EXPECT_EQ(engine::AddFrameHook(list, engine::SplitHookArguments(c.value)), c.result);
    EXPECT_TRUE(list.empty());
    if (c.libraryLine.empty()) {
      const auto lines = LibraryLog();
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_NE(lines[0].find("/nonexistent/hook.so"), std::string::npos) << lines[0];
    } else {
      EXPECT_EQ(LibraryLog(), std::vector<std::string>{c.libraryLine});
    }
    EXPECT_EQ(ErrorOf("vhook", c.value), "Failed to add video hook function: " + c.value);
    EXPECT_TRUE(engine.Options.HookList.empty());
    EXPECT_EQ(engine.Options.UsingVHook, 0);
  }
  engine::THookList list;
  EXPECT_EQ(engine::AddFrameHook(list, {}), -2);
}

TEST_F(HookTest, ModulesAddedButNeverRunAreReleasedOnceByTheirOwner) {
  // Reset releases the engine's modules; a list of its own releases its
  // entries when it goes, once each, though the list moved them as it grew.
  engine.ParseOption("vhook", Counter("a"));
  {
    engine::THookList list;
    for (const char* tag : {"b", "c", "d"})
      ASSERT_EQ(engine::AddFrameHook(list, engine::SplitHookArguments(Counter(tag))), 0);
    engine.Reset();
    EXPECT_TRUE(engine.Options.HookList.empty());
  }
  EXPECT_EQ(Record(), (std::vector<std::string>{"configure a 3 63", "configure b 3 63", "configure c 3 63",
                                                 "configure d 3 63", "release a 0", "release b 0", "release c 0",
                                                 "release d 0"}));
}

TEST_F(HookTest, ModuleWithOnlyProcessIsAddedWithoutConfigureAndSeesEveryFrame) {
  engine.ParseOption("vhook", QUORVANE_HOOK_PROCESS_ONLY);
  ASSERT_EQ(engine.Options.HookList.size(), 1u);
  EXPECT_EQ(engine.Options.HookList[0].Configure, nullptr);
  EXPECT_EQ(engine.Options.HookList[0].Release, nullptr);
  EXPECT_EQ(engine.Options.UsingVHook, 1);
  ASSERT_TRUE(Convert(YuvClip(), {{"vcodec", "mpeg4"}}, Out("out.mp4")));

  // The process loaded the module; its counters are read through the same handle.
  void* module = dlopen(QUORVANE_HOOK_PROCESS_ONLY, RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(module, nullptr);
  auto calls = reinterpret_cast<int (*)()>(dlsym(module, "ProcessOnlyCalls"));
  auto last = reinterpret_cast<void (*)(void**, int*, int*, int*)>(dlsym(module, "ProcessOnlyLast"));
  ASSERT_TRUE(calls && last);
  EXPECT_EQ(calls(), kFrames);
  void* context = &module;
  int format = -1, width = 0, height = 0;
  last(&context, &format, &width, &height);
  EXPECT_EQ(context, nullptr);
  EXPECT_EQ(format, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, 120);
  dlclose(module);
}

TEST_F(HookTest, SameModuleTwiceIsLoadedOnceAndGivesTwoConfiguredEntries) {
  engine.ParseOption("vhook", Counter("a"));
  // The same file name in other letter case: found among the loaded modules
  // (no such file exists).
  fs::path other = QUORVANE_HOOK_COUNTER;
  std::string name = other.filename().string();
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::toupper(c); });
  other.replace_filename(name);
  ASSERT_FALSE(fs::exists(other));
  engine.ParseOption("vhook", other.string() + " " + record.string() + " b");
  ASSERT_EQ(engine.Options.HookList.size(), 2u);
  EXPECT_NE(engine.Options.HookList[0].Context, engine.Options.HookList[1].Context);
  EXPECT_EQ(engine.Options.HookList[0].Process, engine.Options.HookList[1].Process);

  ASSERT_TRUE(Convert(YuvClip(), {{"vcodec", "mpeg4"}}, Out("out.mp4")));
  const std::vector<std::string> lines = Record();
  ASSERT_EQ(lines.size(), 2u + 2 * kFrames + 2);
  EXPECT_EQ(lines[0], "configure a 3 63");
  EXPECT_EQ(lines[1], "configure b 3 63");
  // Each frame goes to the entries in the order they were added.
  for (int i = 0; i < kFrames; ++i) {
    const std::string frame = " " + std::to_string(100000 * i) + " 0 " + std::to_string(kWidth) + " 120";
    EXPECT_EQ(lines[2 + 2 * i], "a" + frame);
    EXPECT_EQ(lines[3 + 2 * i], "b" + frame);
  }
  // The run's end released both, in order.
  EXPECT_EQ(lines[2 + 2 * kFrames], "release a 20");
  EXPECT_EQ(lines[3 + 2 * kFrames], "release b 20");
  EXPECT_TRUE(engine.Options.HookList.empty());
}

// ---- which frames the modules see ----------------------------------------------------------

TEST_F(HookTest, TimeRangesChooseTheFramesAndTheLastRangeEndsHooking) {
  engine.ParseOption("vhook", Counter("r"));
  engine.ParseOption("vhook", std::string(QUORVANE_WATERMARK_HOOK) + " 100 60 40 40 16");
  engine.Options.HookRanges = {{0, 1000000}, {5000000, 6000000}};
  ASSERT_TRUE(Convert(SevenSecondClip(), {{"vcodec", "mpeg4"}, {"qscale", "2"}}, Out("out.mp4")));

  std::vector<int64_t> expected = FrameTimes(0, 10), later = FrameTimes(50, 60);
  expected.insert(expected.end(), later.begin(), later.end());
  EXPECT_EQ(ProcessedPts("r"), expected);
  EXPECT_EQ(engine.Counters.CurrentHookAction, THookAction::haStop);
  EXPECT_EQ(engine.Options.UsingVHook, 0);
  EXPECT_EQ(engine.Counters.HookRangeIndex, 1);
  EXPECT_EQ(engine.Counters.HookFrameNumber, 70);

  // The watermark's box is in the encoded pictures of the ranges only.
  const std::string boxed = std::string(11, '1') + std::string(39, '0') + std::string(11, '1') + std::string(9, '0');
  EXPECT_EQ(BoxPattern(Out("out.mp4")), boxed);
}

TEST_F(HookTest, BeforeHookHandlerDecidesFrameByFrame) {
  engine.ParseOption("vhook", Counter("h"));
  engine.Options.HookRanges = {{0, 100000}};  // not used while a handler decides
  std::vector<std::pair<int64_t, THookAction>> calls;
  engine.BeforeHookHandler = [&](engine::TCustomFFmpeg* sender, int64_t pts, THookAction& action) {
    EXPECT_EQ(sender, &engine);
    calls.push_back({pts, action});
    if (pts == 300000) action = THookAction::haIgnore;  // kept for the next frame too
    if (pts == 500000) action = THookAction::haContinue;
  };
  ASSERT_TRUE(Convert(YuvClip(), {{"vcodec", "mpeg4"}}, Out("out.mp4")));

  ASSERT_EQ(calls.size(), static_cast<size_t>(kFrames));
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(calls[i].first, 100000 * i);
    const bool ignoredBefore = i == 4 || i == 5;
    EXPECT_EQ(calls[i].second, ignoredBefore ? THookAction::haIgnore : THookAction::haContinue) << i;
  }
  std::vector<int64_t> expected = FrameTimes(0, 2), rest = FrameTimes(5, kFrames - 1);
  expected.insert(expected.end(), rest.begin(), rest.end());
  EXPECT_EQ(ProcessedPts("h"), expected);
  EXPECT_EQ(engine.Options.UsingVHook, 1);
}

TEST_F(HookTest, BeforeHookHandlerThatStopsOrRaisesEndsHooking) {
  struct Case {
    const char* label;
    std::function<void(THookAction&)> decide;  // from the third frame on
    const char* logged;                         // nullptr: nothing logged
  };
  const Case cases[] = {
      {"haStop", [](THookAction& action) { action = THookAction::haStop; }, nullptr},
      {"raises", [](THookAction&) { throw std::runtime_error("no more frames"); },
       "Error occurs OnBeforeHook: no more frames"},
      {"raises a non-standard exception", [](THookAction&) { throw 7; }, "Error occurs OnBeforeHook: Unknown error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    engine.Reset();
    log.clear();
    fs::remove(record);
    engine.ParseOption("vhook", Counter("s"));
    int calls = 0;
    engine.BeforeHookHandler = [&](engine::TCustomFFmpeg*, int64_t pts, THookAction& action) {
      ++calls;
      if (pts >= 200000) c.decide(action);
    };
    ASSERT_TRUE(Convert(YuvClip(), {{"vcodec", "mpeg4"}}, Out("out.mp4")));
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(ProcessedPts("s"), FrameTimes(0, 1));
    EXPECT_EQ(engine.Options.UsingVHook, 0);
    EXPECT_EQ(engine.Counters.HookFrameNumber, kFrames);
    EXPECT_EQ(LoggedContaining("Error occurs OnBeforeHook: "), c.logged != nullptr);
    if (c.logged) {
      EXPECT_EQ(CountLogged(c.logged), 1);
      EXPECT_TRUE(Logged(0, c.logged));
    }
  }
}

TEST_F(HookTest, WatermarkBoxIsEncodedFromYuvAndBgrPictures) {
  for (fs::path (*input)() : {YuvClip, BgrClip}) {
    SCOPED_TRACE(input().filename().string());
    engine.Reset();
    engine.ParseOption("vhook", std::string(QUORVANE_WATERMARK_HOOK) + " 100 60 40 40 16");
    const fs::path output = Out(input().stem().string() + ".mp4");
    ASSERT_TRUE(Convert(input(), {{"vcodec", "mpeg4"}, {"qscale", "2"}}, output));
    EXPECT_EQ(BoxPattern(output), std::string(kFrames, '1'));
    EXPECT_EQ(BoxPattern(input()), std::string(kFrames, '0'));
  }
}

// H.264 decoders report a field-rate time base once they decode; the stream
// clock keeps the frame duration found at open, also for the pictures the
// decoder hands out only when it is drained at the end.
TEST_F(HookTest, FrameTimesStepByOneFrameUpToTheLastDrainedPicture) {
  engine.ParseOption("vhook", Counter("d"));
  ASSERT_TRUE(Convert(fixtures::H264AacMp4(), {{"vcodec", "mpeg4"}, {"an", ""}}, Out("out.mp4")));
  const std::vector<int64_t> times = ProcessedPts("d");
  ASSERT_EQ(times.size(), 50u);
  for (size_t i = 1; i < times.size(); ++i) EXPECT_EQ(times[i] - times[i - 1], 40000) << "picture " << i;
}

TEST_F(HookTest, VideoCopyWithHookModulesIsRefused) {
  engine.ParseOption("vhook", std::string(QUORVANE_WATERMARK_HOOK) + " 0 0 8 8");
  ASSERT_TRUE(Prepare(YuvClip(), {{"vcodec", "copy"}}, Out("copy.mp4")));
  EXPECT_FALSE(Run());
  EXPECT_EQ(engine.FailMessage, "-vcodec copy and -vhook are incompatible (frames are not decoded)");
}

// ---- the bitmap hook ------------------------------------------------------------------------------

struct BitmapCase {
  const char* label;
  fs::path (*input)();
  bool exact = false;  // the first bitmap equals the decoded picture byte for byte
  int raiseAt = 0;     // frame number whose handler raises after drawing (0: none)
  bool raiseNonStandard = false;  // ... an exception not derived from std::exception
  int stopAt = 0;  // frame number whose handler sets AStopHook after drawing (0: none)
  int keepAt = 0;  // frame number whose handler clears AUpdate after drawing (0: none)
  const char* boxed;  // per encoded picture: '1' with the drawn box
};

class BitmapHookTest : public HookTest, public ::testing::WithParamInterface<BitmapCase> {};

TEST_P(BitmapHookTest, HandlerDrawingReachesTheEncodedFile) {
  const BitmapCase& c = GetParam();
  // Hook modules wait while a bitmap hook is installed.
  engine.ParseOption("vhook", Counter("m"));
  std::vector<int> frameNumbers;
  std::vector<int64_t> times;
  std::vector<uint8_t> first;  // the first bitmap as handed over, packed rows
  int width = 0, height = 0;
  engine.CustomHookHandler = [&](engine::TCustomFFmpeg* sender, platform::TBitmap& bitmap, int frameNumber,
                                 int64_t pts, bool& update, bool& stopHook) {
    EXPECT_EQ(sender, &engine);
    EXPECT_TRUE(update);
    EXPECT_FALSE(stopHook);
    frameNumbers.push_back(frameNumber);
    times.push_back(pts);
    width = bitmap.Width();
    height = bitmap.Height();
    if (first.empty())
      for (int row = 0; row < bitmap.Height(); ++row)
        first.insert(first.end(), bitmap.ScanLine(row), bitmap.ScanLine(row) + bitmap.Width() * 3);
    DrawBlackBox(bitmap);
    if (frameNumber == c.raiseAt && c.raiseNonStandard) throw 7;
    if (frameNumber == c.raiseAt) throw std::runtime_error("cannot draw");
    if (frameNumber == c.stopAt) stopHook = true;
    if (frameNumber == c.keepAt) update = false;
  };
  const fs::path output = Out("out.mp4");
  ASSERT_TRUE(Convert(c.input(), {{"vcodec", "mpeg4"}, {"qscale", "2"}}, output));

  EXPECT_EQ(width, kWidth);
  EXPECT_EQ(height, 120);
  const int calls = c.stopAt ? c.stopAt : kFrames;
  ASSERT_EQ(frameNumbers.size(), static_cast<size_t>(calls));
  for (int i = 0; i < calls; ++i) {
    EXPECT_EQ(frameNumbers[i], i + 1);
    EXPECT_EQ(times[i], 100000 * i);
  }
  EXPECT_EQ(engine.Counters.HookFrameNumber, kFrames);  // every frame, seen by the handler or not

  // The first bitmap is the first decoded picture of the input.
  const auto source = fixtures::DecodePictures(c.input(), AV_PIX_FMT_BGR24);
  ASSERT_FALSE(source.empty());
  ASSERT_EQ(first.size(), source[0].pixels.size());
  if (c.exact) {
    EXPECT_TRUE(first == source[0].pixels);
  } else {
    double difference = 0;
    for (size_t i = 0; i < first.size(); ++i) difference += std::abs(first[i] - source[0].pixels[i]);
    EXPECT_LT(difference / static_cast<double>(first.size()), 8.0);
  }

  EXPECT_EQ(BoxPattern(output), c.boxed);
  const std::string error = std::string("Error occurs OnCustomHook: ") + (c.raiseNonStandard ? "Unknown error" : "cannot draw");
  EXPECT_EQ(LoggedContaining("Error occurs OnCustomHook: "), c.raiseAt != 0);
  if (c.raiseAt) {
    EXPECT_EQ(CountLogged(error), 1);
    EXPECT_TRUE(Logged(0, error));
  }
  EXPECT_EQ(static_cast<bool>(engine.CustomHookHandler), c.stopAt == 0);
  EXPECT_TRUE(ProcessedPts("m").empty());
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, BitmapHookTest,
    ::testing::Values(
        BitmapCase{.label = "Bgr", .input = BgrClip, .exact = true, .boxed = "11111111111111111111"},
        BitmapCase{.label = "Yuv", .input = YuvClip, .boxed = "11111111111111111111"},
        // The raising frame goes on unchanged; the next frame is drawn again.
        BitmapCase{.label = "YuvRaisingHandler", .input = YuvClip, .raiseAt = 3, .boxed = "11011111111111111111"},
        BitmapCase{.label = "YuvHandlerRaisingNonStandard", .input = YuvClip, .raiseAt = 3,
                   .raiseNonStandard = true, .boxed = "11011111111111111111"},
        BitmapCase{.label = "BgrHandlerWithoutUpdate", .input = BgrClip, .exact = true, .keepAt = 2,
                   .boxed = "10111111111111111111"},
        // The stopping frame keeps its drawing; no bitmap afterwards.
        BitmapCase{.label = "YuvStoppingHandler", .input = YuvClip, .stopAt = 5, .boxed = "11111000000000000000"},
        BitmapCase{.label = "BgrStoppingHandler", .input = BgrClip, .exact = true, .stopAt = 5,
                   .boxed = "11111000000000000000"}),
    [](const ::testing::TestParamInfo<BitmapCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace enginetest
