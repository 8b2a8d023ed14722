// quorvane-cli on batches: distinct outputs among the batch's own, overwrite
// through a temporary name, tasks built one at a time, stop signals, the
// event stream, skipping, folder and list inputs, and engine options.
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "Fixtures.h"

namespace clitest {
namespace {

namespace fs = std::filesystem;

// Tests for quorvane-cli on batches, run as a separate program through RunCli (run to the end) or
// CliProcess (running, so it can be signalled), judged by its stdout rows, its stderr text, its
// exit code and the files left in the output folder. Audio and LongAudio describe clips that
// fixtures::MakeClip renders, and AudioSeconds measures an output by decoding it, so a length
// check covers the whole file and not only its header. CliBatch gives each test a fresh folder
// with an "out" subfolder and removes it afterwards. The stop tests first wait for a progress
// percentage, so the signal lands while a file converts.
fixtures::ClipSpec Audio(const std::string& name, double seconds, const std::string& codec = "pcm_s16le",
                         const std::string& extension = "wav") {
  // Audio-only by default (noVideo), 48 kHz stereo; a caller may turn video back on, as the
  // overwrite test does.
  fixtures::ClipSpec spec;
  spec.name = name;
  spec.noVideo = true;
  spec.seconds = seconds;
  spec.extension = extension;
  spec.audio.codec = codec;
  spec.audio.sampleRate = 48000;
  spec.audio.channels = 2;
  return spec;
}

// A clip long enough that a stop signal always lands while it converts, and
// cheap to write: 8 kHz mono.
constexpr double kStopClipSeconds = 900.0;
fixtures::ClipSpec LongAudio(const std::string& name) {
  // At 8 kHz mono, 900 s of pcm_s16le is 900 × 8000 × 2 = 14.4 MB, where 48 kHz stereo would be
  // 172.8 MB.
  fixtures::ClipSpec spec = Audio(name, kStopClipSeconds);
  spec.audio.sampleRate = 8000;
  spec.audio.channels = 1;
  return spec;
}

double AudioSeconds(const fs::path& file) {
  const fixtures::MediaReport report = fixtures::Inspect(file);
  const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
  // Any failure (not opened, no audio stream, decode errors, no sample rate) gives -1, so an
  // EXPECT_NEAR against a positive length fails and nothing divides by zero; 72000 samples at
  // 48000 Hz give 1.5 s.
  if (!report.opened || !audio || audio->decodeErrors != 0 || audio->sampleRate <= 0) return -1;
  return static_cast<double>(audio->decodedSamples) / audio->sampleRate;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  // The search resumes one character after each hit, so overlapping matches count: "aa" occurs
  // twice in "aaa".
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

class CliBatch : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep concurrent runs and different tests out of each
    // other's folders; the remove_all clears what an earlier run with the same name left.
    dir = fs::temp_directory_path() / ("quorvane-batch-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "out");
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string Out() const { return (dir / "out").string(); }
  // The names in the output folder, hidden ones included.
  std::set<std::string> OutNames() const {
    std::set<std::string> names;
    // Not recursive: only the output folder's own entries, dot-prefixed markers among them.
    for (const auto& entry : fs::directory_iterator(dir / "out")) names.insert(entry.path().filename().string());
    return names;
  }
  // Waits until the running process has reported progress.
  static void AwaitProgress(const CliProcess& process) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Polls stderr every 20 ms for a '%' for at most 60 s; on timeout it returns anyway and the
    // caller's checks report the failure.
    while (process.Err().find('%') == std::string::npos && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  fs::path dir;
};

TEST_F(CliBatch, SameNamesWithOverwriteGiveDistinctCompleteOutputs) {
  fixtures::ClipSpec first = Audio("same-a", 1.0, "aac", "avi");
  first.noVideo = false;
  first.width = 160;
  first.height = 120;
  const fs::path a = fixtures::MakeClip(first);
  const fs::path b = fixtures::MakeClip(Audio("same-b", 1.6, "aac", "mov"));
  fs::create_directories(dir / "a");
  fs::create_directories(dir / "b");
  // Both copies have the stem "clip", so with -f m4a both would be named clip.m4a.
  fs::copy_file(a, dir / "a" / "clip.avi");
  fs::copy_file(b, dir / "b" / "clip.mov");
  // With two jobs the two tasks run at the same time, so distinct names must hold without the
  // order of one job.
  for (const char* jobs : {"1", "2"}) {
    SCOPED_TRACE(jobs);
    // Written again each round, since the round before replaced it; with -y the first input
    // overwrites clip.m4a and the second gets clip-1.m4a rather than overwriting its batch-mate's
    // file.
    std::ofstream(dir / "out" / "clip.m4a") << "an older file";
    const CliResult result = RunCli({"-y", "-j", jobs, "-f", "m4a", "-o", Out(), (dir / "a" / "clip.avi").string(),
                                     (dir / "b" / "clip.mov").string()},
                                    dir);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const auto lines = result.Lines();
    ASSERT_EQ(lines.size(), 2u) << result.out;
    EXPECT_EQ(lines[0], (std::vector<std::string>{"Done", (dir / "a" / "clip.avi").string(), Out() + "/clip.m4a"}));
    EXPECT_EQ(lines[1], (std::vector<std::string>{"Done", (dir / "b" / "clip.mov").string(), Out() + "/clip-1.m4a"}));
    EXPECT_NEAR(AudioSeconds(dir / "out" / "clip.m4a"), 1.0, 0.1);
    EXPECT_NEAR(AudioSeconds(dir / "out" / "clip-1.m4a"), 1.6, 0.1);
    // Exactly these two names: no temporary file is left beside the outputs.
    EXPECT_EQ(OutNames(), (std::set<std::string>{"clip.m4a", "clip-1.m4a"}));
  }
}

TEST_F(CliBatch, AStoppedOverwriteKeepsTheOldFile) {
  const fs::path input = dir / "stop-long.wav";
  fs::copy_file(fixtures::MakeClip(LongAudio("stop-long")), input);
  std::ofstream(dir / "out" / "stop-long.mp3") << "the older file";
  CliProcess process({"-y", "-f", "mp3", "-o", Out(), input.string()}, dir);
  AwaitProgress(process);
  process.Signal(SIGTERM);
  const CliResult result = process.Wait();
  // The process ends with this status after SIGTERM, and stderr says it is stopping.
  EXPECT_EQ(result.exitCode, 143) << result.err;
  EXPECT_NE(result.err.find("stopping"), std::string::npos) << result.err;
  ASSERT_EQ(result.Lines().size(), 1u) << result.out;
  // An aborted file's row has an empty output column.
  EXPECT_EQ(result.Lines()[0], (std::vector<std::string>{"Abort", input.string(), ""}));
  // The stopped conversion never wrote under the existing name, so the older file survives byte
  // for byte.
  EXPECT_EQ(ReadFile(dir / "out" / "stop-long.mp3"), "the older file");
  EXPECT_EQ(OutNames(), (std::set<std::string>{"stop-long.mp3"}));
}

TEST_F(CliBatch, StopSignalsLeaveOutputsPlayableOrRemoved) {
  const fs::path one = fixtures::MakeClip(LongAudio("stop-one"));
  const fs::path two = fixtures::MakeClip(LongAudio("stop-two"));
  // One SIGINT, then two in quick succession.
  for (int signals : {1, 2}) {
    SCOPED_TRACE(signals);
    fs::remove_all(dir / "out");
    fs::create_directories(dir / "out");
    CliProcess process({"-j", "2", "-f", "m4a", "-o", Out(), one.string(), two.string()}, dir);
    AwaitProgress(process);
    process.Signal(SIGINT);
    if (signals == 2) {
      // The second signal may come after the stop has ended the files.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      process.Signal(SIGINT);
    }
    const CliResult result = process.Wait();
    EXPECT_EQ(result.exitCode, 130) << result.err;
    // Every file left is a playable one, marked unfinished, never a temporary one.
    std::set<std::string> outputs;
    for (const auto& name : OutNames()) {
      // Hidden names are the markers, counted through the visible output they belong to.
      if (name.front() == '.') continue;
      outputs.insert(name);
      // Each visible output has a hidden ".NAME.unfinished" marker beside it.
      EXPECT_TRUE(OutNames().count("." + name + ".unfinished")) << name;
      const double seconds = AudioSeconds(dir / "out" / name);
      EXPECT_GT(seconds, 0.0) << name;
      // Stopped partway: some audio, but less than the 900 s input.
      EXPECT_LT(seconds, kStopClipSeconds) << name;
    }
    // Twice the outputs means the folder holds nothing but outputs and their markers.
    EXPECT_EQ(OutNames().size(), 2 * outputs.size());
    // Only after a single signal must both files remain; after two, an output may be removed
    // instead.
    if (signals == 1) {
      EXPECT_EQ(outputs.size(), 2u);
    }
  }
}

// Each task is built when its turn comes: far more files than descriptors.
TEST_F(CliBatch, ManyFilesUnderALowDescriptorLimit) {
  const fs::path clip = fixtures::MakeClip(Audio("tiny", 0.2));
  fs::create_directories(dir / "in");
  // 120 inputs under a soft limit of 48 open descriptors: the run passes only if a file's task is
  // opened when its turn comes, not all of them at the start.
  constexpr int kFiles = 120;
  for (int i = 0; i < kFiles; ++i) fs::copy_file(clip, dir / "in" / ("f" + std::to_string(i) + ".wav"));
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 48;
  // Lowered in this process, so the child started by RunCli has the lower limit too.
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  const CliResult result = RunCli({"-q", "-j", "2", "-f", "wav", "-o", Out(), (dir / "in").string()}, dir);
  // Restored before any ASSERT can return early, so later tests keep the normal limit.
  setrlimit(RLIMIT_NOFILE, &saved);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(result.Lines().size(), static_cast<size_t>(kFiles));
  for (const auto& line : result.Lines()) EXPECT_EQ(line[0], "Done") << line[1];
  EXPECT_EQ(OutNames().size(), static_cast<size_t>(kFiles));
  EXPECT_NEAR(AudioSeconds(dir / "out" / "f77.wav"), 0.2, 0.02);
}

TEST_F(CliBatch, VersionQuietVerboseAndFailReasons) {
  CliResult result = RunCli({"--version"}, dir);
  EXPECT_EQ(result.exitCode, 0);
  // rfind with position 0 is a prefix test: the version line starts with the program name.
  EXPECT_EQ(result.out.rfind("quorvane-cli ", 0), 0u) << result.out;

  const std::string input = fixtures::MakeClip(Audio("voice", 0.5)).string();
  result = RunCli({"-q", "-f", "wav", "-o", Out(), input}, dir);
  EXPECT_EQ(result.exitCode, 0);
  // With -q a successful run writes nothing to stderr.
  EXPECT_EQ(result.err, "");

  result = RunCli({"-q", "-v", "-y", "-f", "wav", "-o", Out(), input}, dir);
  EXPECT_EQ(result.exitCode, 0);
  // -v adds the engine's log, each line prefixed with the input's path.
  EXPECT_NE(result.err.find(input + ": Stream mapping:"), std::string::npos) << result.err;
  std::istringstream lines(result.err);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_EQ(line.rfind(input + ": ", 0), 0u) << line;
    EXPECT_EQ(line.find(".partial-"), std::string::npos) << line;  // the output's own name is shown
  }

  const std::string missing = (dir / "missing.avi").string();
  const std::string garbage = fixtures::GarbageFile().string();
  // Two failing inputs: exit status 1, and each path named once on stderr, the missing one with
  // the system's error text.
  result = RunCli({"-q", "-f", "wav", "-o", Out(), missing, garbage}, dir);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(Count(result.err, missing), 1u) << result.err;
  EXPECT_NE(result.err.find(missing + ": No such file or directory\n"), std::string::npos) << result.err;
  EXPECT_EQ(Count(result.err, garbage), 1u) << result.err;
}

// The most files converting at once, from --json's start and end events.
int MostAtOnce(const std::string& events) {
  // Adds one per start event and subtracts one per end event, keeping the peak: start, start, end,
  // start, end, end gives 2.
  int now = 0, most = 0;
  std::istringstream in(events);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("{\"event\":\"start\"", 0) == 0) most = std::max(most, ++now);
    if (line.rfind("{\"event\":\"end\"", 0) == 0) --now;
  }
  return most;
}

// Without --jobs, one file per core the process may use, no more than the
// files; an explicit --jobs wins.
TEST_F(CliBatch, DefaultJobsFollowTheCoresAndTheFiles) {
  cpu_set_t set;
  CPU_ZERO(&set);
  ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
  // The cores in this process's affinity mask, which may be fewer than the machine has.
  const int cores = CPU_COUNT(&set);
  const fs::path clip = fixtures::MakeClip(Audio("jobs", 0.7));
  std::vector<std::string> inputs;
  for (int i = 0; i < 3; ++i) inputs.push_back((dir / ("j" + std::to_string(i) + ".wav")).string());
  for (const auto& input : inputs) fs::copy_file(clip, input);
  struct Case {
    std::vector<std::string> jobs;
    size_t files;
    int atOnce;
  };
  // Default jobs with 3 files run min(cores, 3) at once; with 1 file, 1; -j 1 and -j 3 give
  // exactly 1 and 3.
  const Case cases[] = {{{}, 3, std::min(cores, 3)}, {{}, 1, 1}, {{"-j", "1"}, 3, 1}, {{"-j", "3"}, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.files) + " files " + (c.jobs.empty() ? "default" : c.jobs[1]));
    std::vector<std::string> arguments = {"--json", "-y", "-f", "m4a", "-o", Out()};
    arguments.insert(arguments.end(), c.jobs.begin(), c.jobs.end());
    // Only the first c.files inputs are passed.
    arguments.insert(arguments.end(), inputs.begin(), inputs.begin() + static_cast<long>(c.files));
    const CliResult result = RunCli(arguments, dir);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(MostAtOnce(result.out), c.atOnce) << result.out;
    EXPECT_EQ(Count(result.out, "\"status\":\"Done\""), c.files) << result.out;
    for (size_t i = 0; i < c.files; ++i)
      EXPECT_NEAR(AudioSeconds(dir / "out" / ("j" + std::to_string(i) + ".m4a")), 0.7, 0.05);
  }
}

TEST_F(CliBatch, JsonEventsOneObjectALine) {
  // A space and double quotes in the name check the JSON escaping.
  const std::string input = (dir / "json \"quoted\".wav").string();
  fs::copy_file(fixtures::MakeClip(Audio("json", 1.0)), input);
  const std::string missing = (dir / "missing.wav").string();
  const CliResult result = RunCli({"--json", "-j", "1", "-f", "wav", "-o", Out(), input, missing}, dir);
  EXPECT_EQ(result.exitCode, 1);
  std::vector<std::string> lines;
  std::istringstream in(result.out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 3u) << result.out;
  for (const auto& line : lines) {
    EXPECT_EQ(line.front(), '{');
    EXPECT_EQ(line.back(), '}');
    EXPECT_EQ(line.find('\t'), std::string::npos);
  }
  // The expected JSON text: each quote in the path escaped with a backslash.
  const std::string output = Out() + "/json \\\"quoted\\\".wav";
  EXPECT_NE(lines.front().find("\"event\":\"start\""), std::string::npos);
  EXPECT_NE(lines.front().find("\"output\":\"" + output + "\""), std::string::npos) << lines.front();
  // The size is taken from the file's real, unescaped name.
  const std::string size = std::to_string(fs::file_size(Out() + "/json \"quoted\".wav"));
  // The missing file is the last line, so the first input's end event comes second to last.
  const std::string& doneLine = lines[lines.size() - 2];
  EXPECT_NE(doneLine.find("\"event\":\"end\""), std::string::npos) << doneLine;
  EXPECT_NE(doneLine.find("\"status\":\"Done\""), std::string::npos) << doneLine;
  EXPECT_NE(doneLine.find("\"output_size\":" + size + ","), std::string::npos) << doneLine;
  EXPECT_NE(doneLine.find("\"reason\":\"\""), std::string::npos) << doneLine;
  // The missing input's end event begins with these fields in this order: file index 1, status
  // Fail, empty output, size -1.
  EXPECT_EQ(lines.back().rfind("{\"event\":\"end\",\"file\":1,\"input\":\"" + missing +
                                    "\",\"status\":\"Fail\",\"output\":\"\",\"output_size\":-1,",
                                0),
            0u)
      << lines.back();
  // Its reason is the system's text, and it has no warnings.
  EXPECT_NE(lines.back().find(",\"reason\":\"No such file or directory\",\"warnings\":[]}"), std::string::npos)
      << lines.back();
}

// Inputs that end short (a faststart MP4 and a Matroska file cut to half,
// an MPEG-TS file cut inside a packet) beside a whole 5 s clip. Each cut one
// is "Done" with its warning in a fourth column, on its progress line and in
// --json's "warnings"; --strict makes the exit status 3. The whole one has
// none, and --strict leaves its exit status 0. Every output plays to the end
// its input reached.
TEST_F(CliBatch, ShortInputsAreReportedAndStrictExitsThree) {
  fixtures::ClipSpec wholeSpec = fixtures::TruncatedFaststartMp4Spec();
  wholeSpec.name = "whole-5s";
  wholeSpec.keepFraction = 1.0;
  // Three cut inputs with the warning text each must show, and the whole clip with none.
  const struct {
    std::string input;
    std::string warning;  // empty: none
    double seconds;       // the output's playing time
  } rows[] = {
      {fixtures::TruncatedFaststartMp4().string(), "the input ended at 00:02.4 of 00:05.0", 2.4},
      {fixtures::TruncatedMkv().string(), "the input ended at 00:02.5 of 00:05.0", 2.5},
      {fixtures::TruncatedTs().string(), "the input ended at 00:01.1 in the middle of a packet", 1.1},
      {fixtures::MakeClip(wholeSpec).string(), "", 5.0},
  };
  std::vector<std::string> arguments = {"-f", "ipod", "-o", Out()};
  for (const auto& row : rows) arguments.push_back(row.input);

  CliResult result = RunCli(arguments, dir);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  const auto lines = result.Lines();
  ASSERT_EQ(lines.size(), std::size(rows)) << result.out;
  for (size_t i = 0; i < std::size(rows); ++i) {
    SCOPED_TRACE(rows[i].input);
    const auto& fields = lines[i];
    // A warning adds a fourth field to the row; without one there are three.
    ASSERT_EQ(fields.size(), rows[i].warning.empty() ? 3u : 4u) << result.out;
    EXPECT_EQ(fields[0], "Done");
    EXPECT_EQ(fields[1], rows[i].input);
    if (!rows[i].warning.empty()) {
      EXPECT_EQ(fields[3], rows[i].warning);
      EXPECT_NE(result.err.find("Done  " + rows[i].input + "  warning: " + rows[i].warning + "\n"), std::string::npos)
          << result.err;
    }
    const fixtures::MediaReport report = fixtures::Inspect(fields[2]);
    ASSERT_TRUE(report.opened && report.error.empty()) << report.error;
    const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->decodeErrors, 0);
    // Playing time is last minus first presentation time plus one frame's duration; frames from 0
    // to 2.36 s at 25 fps give 2.36 + 0.04 = 2.4 s.
    EXPECT_NEAR(video->lastPts - video->firstPts + av_q2d(av_inv_q(video->frameRate)), rows[i].seconds, 0.3);
  }
  // Three warnings, one per cut input; the whole clip adds none.
  EXPECT_EQ(Count(result.err, "warning:"), 3u) << result.err;

  // -y is needed now because the first run's outputs exist.
  arguments.insert(arguments.begin(), {"--json", "-y"});
  result = RunCli(arguments, dir);
  EXPECT_EQ(result.exitCode, 0);
  for (const auto& row : rows) {
    const std::string warnings = row.warning.empty() ? "[]" : "[\"" + row.warning + "\"]";
    // The row's index in the table (&row - rows) must equal the event's "file" number.
    const std::string end = "{\"event\":\"end\",\"file\":" + std::to_string(&row - rows) + ",";
    const size_t at = result.out.find(end);
    ASSERT_NE(at, std::string::npos) << result.out;
    // From the event's start to the end of its line.
    const std::string line = result.out.substr(at, result.out.find('\n', at) - at);
    EXPECT_NE(line.find(",\"warnings\":" + warnings + "}"), std::string::npos) << line;
  }

  // arguments[0] was "--json"; replacing it keeps -y and the plain rows, and the cut inputs make
  // the status 3.
  arguments[0] = "--strict";
  EXPECT_EQ(RunCli(arguments, dir).exitCode, 3);
  // The whole clip alone under --strict has no warning, so the status stays 0.
  EXPECT_EQ(RunCli({"--strict", "-y", "-q", "-f", "ipod", "-o", Out(), rows[3].input}, dir).exitCode, 0);
}

TEST_F(CliBatch, OutputFileSkipExistingFoldersAndLists) {
  const fs::path clip = fixtures::MakeClip(Audio("skip", 1.0));
  const fs::path shortClip = fixtures::MakeClip(Audio("skip-short", 0.4));
  fs::create_directories(dir / "in" / "sub");
  fs::copy_file(clip, dir / "in" / "one.wav");
  fs::copy_file(clip, dir / "in" / "sub" / "two.wav");
  std::ofstream(dir / "in" / "notes.txt") << "not media";

  // One input, -o naming a file (the format's extension added when missing).
  CliResult result = RunCli({"-f", "wav", "-o", Out() + "/named", (dir / "in" / "one.wav").string()}, dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // "named" had no extension, so the wav format's ".wav" was added.
  EXPECT_EQ(result.Lines().at(0).at(2), Out() + "/named.wav");
  fs::remove(dir / "out" / "named.wav");

  // A folder: its media files; with -r its subfolders' too.
  result = RunCli({"-f", "wav", "-o", Out(), (dir / "in").string()}, dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Only one.wav: notes.txt is not media and "sub" is not searched without -r.
  ASSERT_EQ(result.Lines().size(), 1u) << result.out;
  // one.wav already exists complete and is skipped; -r finds sub/two.wav, which converts.
  result = RunCli({"--skip-existing", "-r", "-f", "wav", "-o", Out(), (dir / "in").string()}, dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(result.Lines().size(), 2u) << result.out;
  EXPECT_EQ(result.Lines()[0], (std::vector<std::string>{"Skip", (dir / "in" / "one.wav").string(),
                                                         Out() + "/one.wav"}));
  EXPECT_EQ(result.Lines()[1][0], "Done");

  // An output cut short is converted again; with -y under its own name.
  fs::copy_file(shortClip, dir / "out" / "two.wav", fs::copy_options::overwrite_existing);
  // The CRLF ending and the blank line must not become inputs: the run below gives exactly two
  // rows.
  std::ofstream(dir / "list.txt") << (dir / "in" / "one.wav").string() << "\r\n\n"
                                  << (dir / "in" / "sub" / "two.wav").string() << "\n";
  // With "-" the list is read from standard input; list.txt is handed to RunCli for it.
  result = RunCli({"--skip-existing", "-y", "-f", "wav", "-o", Out(), "--files-from", "-"}, dir, dir / "list.txt");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_EQ(result.Lines().size(), 2u) << result.out;
  // one.wav is complete, so it is skipped; two.wav holds only 0.4 s of a 1.0 s input, so it is
  // converted again.
  EXPECT_EQ(result.Lines()[0][0], "Skip");
  EXPECT_EQ(result.Lines()[1], (std::vector<std::string>{"Done", (dir / "in" / "sub" / "two.wav").string(),
                                                         Out() + "/two.wav"}));
  EXPECT_NEAR(AudioSeconds(dir / "out" / "two.wav"), 1.0, 0.02);
  // Both outputs are complete now, so every input is skipped without -y.
  result = RunCli({"--skip-existing", "-f", "wav", "-o", Out(), "--files-from", (dir / "list.txt").string()}, dir);
  EXPECT_EQ(result.exitCode, 0) << result.err;
  for (const auto& line : result.Lines()) EXPECT_EQ(line[0], "Skip");
  EXPECT_EQ(OutNames(), (std::set<std::string>{"one.wav", "two.wav"}));
}

TEST_F(CliBatch, ExtraOptionsReachTheEngine) {
  const std::string input = fixtures::MakeClip(Audio("extra", 1.5)).string();
  // t=0.5 limits the 1.5 s input to its first 0.5 s.
  CliResult result = RunCli({"--extra", "t=0.5", "-f", "wav", "-o", Out(), input}, dir);
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NEAR(AudioSeconds(result.Lines().at(0).at(2)), 0.5, 0.02);
  // No '=', an empty name, and a newline in the text are each refused as a usage error, status 2.
  for (const char* bad : {"t", "=5", "t=1\nab=2"}) {
    result = RunCli({"--extra", bad, "-f", "wav", "-o", Out(), input}, dir);
    EXPECT_EQ(result.exitCode, 2) << bad;
  }
}

// --extra is checked before any file runs: a value the engine refuses is a
// usage error that names it, with no row and no file. What only the input
// can decide (the picture a crop cuts from) is left to each file's task: a
// crop of a picture the check has not seen converts.
TEST_F(CliBatch, ExtraValuesCheckedBeforeAnyFileRuns) {
  fixtures::ClipSpec spec;
  spec.name = "extra-video";
  spec.seconds = 1.0;
  spec.frameRate = {30, 1};
  spec.audio.sampleRate = 48000;
  const std::string input = fixtures::MakeClip(spec).string();
  const struct {
    const char* extra;
    const char* message;
  } refused[] = {
      {"s=321x240", "--extra: Frame size must be a multiple of 2"},
      {"qscale=0", "--extra: qscale must be > 0.0 and <= 255"},
      {"threads=2", "--extra: TODO: option - threads"},
      {"croptop=3", "--extra: Top crop size must be a multiple of 2"},
      {"vtag=abc", "--extra: video tag parameter must be 4 chars"},
  };
  for (const auto& c : refused) {
    // The format is named by its display name here.
    const CliResult result = RunCli({"--extra", c.extra, "-f", "iPod (*.mp4)", "-o", Out(), input}, dir);
    EXPECT_EQ(result.exitCode, 2) << c.extra;
    EXPECT_TRUE(result.out.empty()) << c.extra << ": " << result.out;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << c.extra << ": " << result.err;
  }
  // The refused runs wrote no file, not even a temporary one.
  EXPECT_TRUE(OutNames().empty());

  // The input's picture size is known only to the file's task, so the check lets this crop pass
  // and the file converts: 30 frames (1 s at 30 fps), no decode errors, a 320x240 picture.
  const CliResult cropped = RunCli({"--extra", "croptop=16", "-f", "iPod (*.mp4)", "-o", Out(), input}, dir);
  ASSERT_EQ(cropped.exitCode, 0) << cropped.err;
  const fixtures::MediaReport report = fixtures::Inspect(cropped.Lines().at(0).at(2));
  const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->decodeErrors, 0);
  EXPECT_EQ(video->frames, 30);
  EXPECT_EQ(video->width, 320);
  EXPECT_EQ(video->height, 240);
}

}  // namespace
}  // namespace clitest
