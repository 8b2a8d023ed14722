// Many files: 50 short clips two at a time, through the component (with the
// process's descriptors, threads and resident memory counted before, between
// and after) and through quorvane-cli; and the peak memory of a 720p
// conversion, reported and held under a ceiling that only a leak reaches
// (memory targets live in bench/).
#include <sys/resource.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include "Fixtures.h"
#include "Playback.h"
#include "tests/component/ComponentTest.h"
#include "tests/faults/FaultTest.h"

namespace faulttest {
namespace {

using namespace std::chrono_literals;

constexpr int kBatch = 50;

fs::path ShortClip() {
  fixtures::ClipSpec spec = fixtures::Mpeg4Mp3AviSpec();
  spec.name = "faults-short";
  spec.width = 64;
  spec.height = 48;
  spec.seconds = 0.4;
  return fixtures::MakeClip(spec);
}

class ManyFiles : public componenttest::ComponentTest {
 protected:
  // Queues Count conversions of the short clip, runs them two at a time and
  // frees the tasks; every one must end "Done" with a playable output.
  void RunBatch(int first, int count) {
    // What the test records of earlier batches goes (the vectors keep their
    // room), so that the heap counts the component's memory alone.
    events.terminates.clear();
    events.logs.clear();
    events.progress.clear();
    component::TOutputOptions options;
    options.VideoCodec = "mpeg4";
    options.AudioCodec = "aac";
    options.FrameSize = "64x48";
    for (int i = first; i < first + count; ++i) AddTask(ShortClip(), "out" + std::to_string(i) + ".mp4", &options);
    converter->RunTasks(2);
    ASSERT_TRUE(events.WaitForFinalNotice(120s));
    converter->ClearTaskList();
    for (const auto& notice : events.Terminates()) {
      if (notice.index >= 0) {
        EXPECT_FALSE(notice.exception) << notice.index << ": " << notice.message;
      }
    }
    // Every output plays to the clip's end: 0.4 s of pictures (the AVI's
    // first picture stands for two frame times) and of sound.
    for (int i = first; i < first + count; ++i) {
      const fixtures::Playback play = fixtures::Play(outputDir / ("out" + std::to_string(i) + ".mp4"));
      EXPECT_TRUE(play.Clean()) << i << ": " << play.Describe();
      EXPECT_NEAR(play.videoSeconds, 0.44, 0.021) << i << ": " << play.Describe();
      // The MP3 in AVI keeps its encoder's padding (no gapless header).
      EXPECT_NEAR(play.audioSeconds, 0.45, 0.05) << i << ": " << play.Describe();
    }
  }
};

TEST_F(ManyFiles, FiftyConversionsTwoAtATimeLeaveNoDescriptorsThreadsOrMemoryBehind) {
  const Watchdog watchdog(115s, "ManyFiles");
  RunBatch(-4, 4);  // warm-up: first-use allocations of the libraries
  // Worker threads are detached: a worker's system thread ends a moment
  // after its task was waited for, so the counts are taken once the thread
  // count is back at the first count (or after 5 s, when it is not).
  const ProcessCounts before = CountProcess();
  auto settled = [&before] {
    ProcessCounts counts = CountProcess();
    for (int i = 0; i < 100 && counts.threads > before.threads; ++i) {
      std::this_thread::sleep_for(50ms);
      counts = CountProcess();
    }
    return counts;
  };
  RunBatch(0, kBatch / 2);
  const ProcessCounts between = settled();
  RunBatch(kBatch / 2, kBatch / 2);
  const ProcessCounts after = settled();
  std::printf("[ counts   ] fds %d/%d/%d threads %d/%d/%d VmRSS kB %ld/%ld/%ld heap bytes %ld/%ld/%ld\n",
              before.fds, between.fds, after.fds, before.threads, between.threads, after.threads, before.rssKb,
              between.rssKb, after.rssKb, before.heapBytes, between.heapBytes, after.heapBytes);
  EXPECT_LE(between.fds, before.fds);
  EXPECT_LE(after.fds, before.fds);
  EXPECT_LE(between.threads, before.threads);
  EXPECT_LE(after.threads, before.threads);
#ifndef QUORVANE_ASAN
  // A leak of one 64x48 picture per file (4.6 kB of pixels) holds 115 kB of
  // heap more after the second 25 files than after the first; the heap's
  // own noise between two such points stays far below it (see
  // docs/reliability.md). (Under AddressSanitizer the freed-memory
  // quarantine grows instead, and LeakSanitizer judges leaks.)
  constexpr long kOnePictureBytes = 64 * 48 * 3 / 2;
  EXPECT_LT(after.heapBytes - between.heapBytes, kBatch / 2 * kOnePictureBytes);
  // And what the heap does not see (mapped memory, threads' stacks) in pages.
  EXPECT_LT(after.rssKb - between.rssKb, 8 * 1024);
#endif
}

TEST(ManyFilesCli, FiftyFilesWithTwoJobsAllDone) {
  const Watchdog watchdog(115s, "ManyFilesCli");
  const fs::path dir = fs::temp_directory_path() / ("quorvane-faults-many-" + std::to_string(::getpid()));
  fs::create_directories(dir / "out");
  std::vector<std::string> arguments = {"-j", "2", "-f", "iPod (*.mp4)", "-o", (dir / "out").string()};
  for (int i = 0; i < kBatch; ++i) {
    const fs::path copy = dir / ("clip" + std::to_string(i) + ".avi");
    fs::copy_file(ShortClip(), copy);
    arguments.push_back(copy.string());
  }
  const clitest::CliResult result = clitest::RunCli(arguments, dir);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kBatch));
  // Every output "Done" plays: both streams decode to the clip's end.
  for (int i = 0; i < kBatch; ++i) {
    EXPECT_EQ(lines[i][0], "Done") << i;
    const fs::path output = dir / "out" / ("clip" + std::to_string(i) + ".mp4");
    EXPECT_EQ(lines[i][2], output.string());
    const fixtures::MediaReport report = fixtures::Inspect(output);
    EXPECT_EQ(report.error, "") << i;
    const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
    const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(video && audio) << i;
    // 0.4 s at 25 fps, and the AVI's second picture is an empty chunk (the
    // picture before again): 10 pictures over 11 frame times.
    EXPECT_EQ(video->frames, 11) << i;
    EXPECT_EQ(video->decodeErrors + audio->decodeErrors, 0) << i;
    // The audio: 0.4 s, plus the codec frames' padding (MP3 in, AAC out).
    const double audioSeconds = static_cast<double>(audio->decodedSamples) / audio->sampleRate;
    EXPECT_GT(audioSeconds, 0.38) << i;
    EXPECT_LT(audioSeconds, 0.5) << i;
  }
  fs::remove_all(dir);
}

// 6 s of 720p: 150 pictures of 1.4 MB each. A conversion that held every
// picture (a queue that grows with the clip) or leaked each would need 200 MB
// more than the ~55 MB measured, so the ceiling sits between the two.
TEST(PeakMemory, A720pConversionStaysFarBelowItsCeiling) {
  const Watchdog watchdog(115s, "PeakMemory");
  fixtures::ClipSpec spec = fixtures::Mpeg4Mp3AviSpec();
  spec.name = "faults-720p-6s";
  spec.width = 1280;
  spec.height = 720;
  spec.seconds = 6.0;
  const fs::path input = fixtures::MakeClip(spec);
  const fs::path output = fs::temp_directory_path() / ("quorvane-faults-720p-" + std::to_string(::getpid()) + ".mp4");
  const pid_t pid = ::fork();
  if (pid == 0) {
    const char* argv[] = {QUORVANE_TRANSCODE, "-i", input.c_str(), "-vcodec", "mpeg4", "-acodec", "aac",
                          output.c_str(), nullptr};
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    ::execv(argv[0], const_cast<char**>(argv));
    ::_exit(122);
  }
  int status = 0;
  rusage usage{};
  ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const fixtures::Playback play = fixtures::Play(output);
  fs::remove(output);
  EXPECT_TRUE(play.Clean()) << play.Describe();
  EXPECT_EQ(play.width, 1280);
  // 6 s at 25 fps; the AVI's second picture is an empty chunk (the picture
  // before again), so the first picture stands for two frame times.
  EXPECT_EQ(play.pictures, 151);
  EXPECT_NEAR(play.audioSeconds, 6.0, 0.1) << play.Describe();
  std::printf("[ peak     ] 720p, 6 s, MPEG-4 + AAC: max RSS %ld kB\n", usage.ru_maxrss);
  RecordProperty("peak_rss_kb", std::to_string(usage.ru_maxrss));
  // Under AddressSanitizer the shadow and the quarantine add their own share.
#ifdef QUORVANE_ASAN
  constexpr long kCeilingKb = 1024 * 1024;
#else
  constexpr long kCeilingKb = 160 * 1024;
#endif
  EXPECT_LT(usage.ru_maxrss, kCeilingKb);
}

}  // namespace
}  // namespace faulttest
