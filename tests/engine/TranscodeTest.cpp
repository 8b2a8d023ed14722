// The transcode's set-up, read loop and stream copy on real files: remuxes,
// the time, size and shortest limits, stop requests, the stream mapping and
// its failures, timestamp corrections, and write errors.
#include "tests/engine/TranscodeTest.h"

#include <sys/wait.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

extern "C" {
#include <libavformat/avformat.h>
}

namespace enginetest {
namespace {

namespace fs = std::filesystem;

// One video or audio packet as it lies in a file: its timestamps in the stream's own time base,
// and whether the library marks it as a key packet.
struct PacketInfo {
  int64_t pts;
  int64_t dts;
  bool key;
};

// The packets of the first stream of a type, in file order, read with the library directly.
std::vector<PacketInfo> Packets(const fs::path& file, AVMediaType type) {
  // A file that does not open gives an empty list, as does a file with no stream of the asked
  // type. The tests that use the list check its size first.
  std::vector<PacketInfo> packets;
  AVFormatContext* context = nullptr;
  if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) return packets;
  // When the stream information cannot be found, no packet is read, but the context is still
  // closed below.
  if (avformat_find_stream_info(context, nullptr) >= 0) {
    // This is negative when the file has no stream of the type; the loop condition then stops
    // before the first read.
    const int index = av_find_best_stream(context, type, -1, -1, nullptr, 0);
    AVPacket* packet = av_packet_alloc();
    // av_read_frame returns a negative value both at the end of the file and on an error, so a
    // damaged file yields only the packets before the damage.
    while (index >= 0 && av_read_frame(context, packet) >= 0) {
      if (packet->stream_index == index)
        packets.push_back({packet->pts, packet->dts, (packet->flags & AV_PKT_FLAG_KEY) != 0});
      // Each packet is unreferenced before the next read reuses the same AVPacket, so no packet's
      // data is held past its turn.
      av_packet_unref(packet);
    }
    av_packet_free(&packet);
  }
  // This is reached on both paths after a successful open, including when the stream information
  // fails.
  avformat_close_input(&context);
  return packets;
}

// Reads the whole file as raw bytes. A file that does not open gives an empty string.
std::string Contents(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The default H.264/AAC MP4 spec, under a name of its own and four seconds long. The time limits
// of 1 s and 2 s used below then cut it well before its end.
fs::path FourSecondClip() {
  fixtures::ClipSpec spec = fixtures::H264AacMp4Spec();
  spec.name = "h264-aac-4s";
  spec.seconds = 4.0;
  return fixtures::MakeClip(spec);
}

// ---- stream copy ----------------------------------------------------------

struct RemuxCase {
  // Names the test instance through the name generator below.
  const char* label;
  // A function rather than a path, so the fixture clip is made or found when the test runs.
  fs::path (*input)();
  // Only the output file's extension differs between the outputs.
  const char* extension;
};

// The transcode fixture with a RemuxCase parameter for each container pair.
class RemuxTest : public TranscodeTest, public ::testing::WithParamInterface<RemuxCase> {};

TEST_P(RemuxTest, CopiesEveryPacketIntoAPlayableFile) {
  const RemuxCase& c = GetParam();
  const fs::path output = Out(std::string("copy.") + c.extension);
  // Both codecs are copied, so each packet should pass through without being decoded.
  ASSERT_TRUE(Convert(c.input(), {{"vcodec", "copy"}, {"acodec", "copy"}}, output));
  const fixtures::MediaReport source = fixtures::Inspect(c.input());
  const fixtures::MediaReport copy = InspectPlayable(output);
  // The streams are compared pairwise by index, so the copy must keep the source's stream order.
  ASSERT_EQ(copy.streams.size(), source.streams.size());
  for (size_t i = 0; i < source.streams.size(); ++i) {
    const fixtures::StreamReport &in = source.streams[i], &out = copy.streams[i];
    SCOPED_TRACE(in.codecName);
    EXPECT_EQ(out.codecName, in.codecName);
    // Equal packet counts mean the copy neither dropped nor added a packet.
    EXPECT_EQ(out.packets, in.packets);
    // MP4 trims the AAC encoder's priming frame through its edit list; other containers cannot.
    if (in.type == AVMEDIA_TYPE_VIDEO) {
      EXPECT_EQ(out.frames, in.frames);
    }
    EXPECT_EQ(out.width, in.width);
    EXPECT_EQ(out.height, in.height);
    EXPECT_EQ(out.sampleRate, in.sampleRate);
    EXPECT_EQ(out.channels, in.channels);
    // The video tolerance of 0.04 s is one frame at 25 fps. Audio gets 0.05 s.
    EXPECT_NEAR(PlayingTime(out), PlayingTime(in), in.type == AVMEDIA_TYPE_VIDEO ? 0.04 : 0.05);
  }
  // Once Start returns, the engine no longer holds a current run.
  EXPECT_EQ(engine.CurrentRun(), nullptr);
  // The mapping header is logged at level 1 even for a plain copy.
  EXPECT_TRUE(Logged(1, "Stream mapping:"));
}

// The label becomes the test name's suffix, as in
// Containers/RemuxTest.CopiesEveryPacketIntoAPlayableFile/Mp4ToMov.
INSTANTIATE_TEST_SUITE_P(Containers, RemuxTest,
                         ::testing::Values(RemuxCase{"Mp4ToMov", fixtures::H264AacMp4, "mov"},
                                           RemuxCase{"Mp4ToMkv", fixtures::H264AacMp4, "mkv"},
                                           RemuxCase{"AviToMp4", fixtures::Mpeg4Mp3Avi, "mp4"}),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- the end of a run ------------------------------------------------------

TEST_F(TranscodeTest, RecordingTimeEndsTheRunWithATrailer) {
  const fs::path output = Out("first2s.mp4");
  ASSERT_TRUE(Convert(FourSecondClip(), {{"vcodec", "copy"}, {"acodec", "copy"}, {"t", "2"}}, output));
  // Reaching the recording time counts as a normal finish, not as a stop.
  EXPECT_TRUE(engine.Finished);
  const fixtures::MediaReport report = InspectPlayable(output);  // an MP4 without trailer does not open
  ASSERT_EQ(report.streams.size(), 2u);
  // The loop reads by file, so a video packet or two interleaved before the
  // audio reaches 2 s still goes in; with reordered frames the last shown
  // frame may lie a frame further.
  EXPECT_GE(report.First(AVMEDIA_TYPE_VIDEO)->packets, 50);
  EXPECT_LE(report.First(AVMEDIA_TYPE_VIDEO)->packets, 52);
  // 0.12 s is three frames at 25 fps. The 1e-6 absorbs floating-point rounding of the computed
  // time.
  EXPECT_NEAR(PlayingTime(*report.First(AVMEDIA_TYPE_VIDEO)), 2.0, 0.12 + 1e-6);
  EXPECT_NEAR(PlayingTime(*report.First(AVMEDIA_TYPE_AUDIO)), 2.0, 0.05);

  // Re-encoded, the pictures still in the decoder at the limit are left out.
  engine.Reset();
  const fs::path encoded = Out("first2s-encoded.mp4");
  // A second conversion on the same engine after the Reset, this time with both streams
  // re-encoded.
  ASSERT_TRUE(Convert(FourSecondClip(), {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"t", "2"}}, encoded));
  const fixtures::MediaReport encodedReport = InspectPlayable(encoded);
  // Exactly 50 frames, because frames still held in the decoder at the limit are not flushed into
  // the output.
  EXPECT_EQ(encodedReport.First(AVMEDIA_TYPE_VIDEO)->frames, 50);
  EXPECT_NEAR(PlayingTime(*encodedReport.First(AVMEDIA_TYPE_VIDEO)), 2.0, 1e-6);
  EXPECT_NEAR(PlayingTime(*encodedReport.First(AVMEDIA_TYPE_AUDIO)), 2.0, 0.024);  // whole AAC frames: within one
}

TEST_F(TranscodeTest, StopFromTheProgressHandlerLeavesAPlayableShorterFile) {
  const fs::path output = Out("stopped.mp4");
  ASSERT_TRUE(Prepare(FourSecondClip(), {{"vcodec", "copy"}, {"acodec", "copy"}}, output));
  engine.ProgressIntervalUs = 0;  // a report after every packet
  int reportsAfterStop = 0;
  // The handler receives the engine itself as sender. The fourth argument is the run's elapsed
  // media time in milliseconds.
  engine.ProgressHandler = [&](engine::TCustomFFmpeg* sender, int, int, int durationMs, float, float, int64_t, int) {
    // Counts the reports that arrive after the stop flag is set. Only the closing report should
    // see it.
    if (sender->StopRequested) ++reportsAfterStop;
    // The flag is set from inside the run's own thread, at the first report at or past 1 s.
    if (durationMs >= 1000) sender->StopRequested = true;
  };
  engine.Start(false);
  EXPECT_FALSE(engine.Failed) << engine.FailMessage;
  // A stop leaves Failed and Finished both false. The test then checks that the file still got its
  // trailer and opens.
  EXPECT_FALSE(engine.Finished);
  EXPECT_EQ(reportsAfterStop, 1);  // the final report only
  const fixtures::MediaReport report = InspectPlayable(output);
  ASSERT_NE(report.First(AVMEDIA_TYPE_VIDEO), nullptr);
  const double played = PlayingTime(*report.First(AVMEDIA_TYPE_VIDEO));
  // The stop comes at about 1 s. The upper bound leaves room for packets already queued when the
  // flag is seen.
  EXPECT_GT(played, 0.9);
  EXPECT_LT(played, 1.6);
}

TEST_F(TranscodeTest, StopFromAnotherThreadEndsTheRunThroughTheNormalEnd) {
  fixtures::ClipSpec spec = fixtures::VideoOnlyMp4Spec();
  spec.name = "video-only-10s";
  spec.seconds = 10.0;
  const fs::path output = Out("stopped.mkv");
  // Real-time reading makes the run last as long as the clip.
  ASSERT_TRUE(Prepare(fixtures::MakeClip(spec), {{"vcodec", "mpeg4"}}, output, {{"re", ""}}));
  // The mutex guards the reported flag between the run's thread, which writes it, and the test
  // thread, which waits on it.
  std::mutex mutex;
  std::condition_variable progressed;
  bool reported = false;
  // A report every 100 ms of run time, so the 500 ms mark is seen soon after it passes.
  engine.ProgressIntervalUs = 100000;
  engine.ProgressHandler = [&](engine::TCustomFFmpeg*, int, int, int durationMs, float, float, int64_t, int) {
    std::lock_guard lock(mutex);
    if (durationMs >= 500) reported = true;
    // Notifies on every report. The wait below re-checks the flag, so a wake-up before 500 ms does
    // nothing.
    progressed.notify_all();
  };
  // Atomic because the terminate handler runs on the worker thread while the test thread reads the
  // flag.
  std::atomic<bool> terminated{false};
  engine.TerminateHandler = [&](engine::TCustomFFmpeg*) { terminated = true; };
  // With true, Start hands back a worker instead of running the transcode in this thread.
  auto worker = engine.Start(true);
  ASSERT_NE(worker, nullptr);
  // The shared thread handle is kept so the test can wait on it after Stop.
  auto thread = worker->SharedThread();
  worker->Resume();
  {
    std::unique_lock lock(mutex);
    // The predicate is checked before waiting, so a report that came before the wait is not
    // missed. After 30 s without it the test fails instead of hanging.
    ASSERT_TRUE(progressed.wait_for(lock, std::chrono::seconds(30), [&] { return reported; }));
  }
  // Stop is called from the test thread while the worker is still reading in real time.
  engine.Stop();
  // Waiting for the thread before the checks ensures the handlers and the trailer have run.
  thread->WaitFor();
  EXPECT_TRUE(terminated);
  EXPECT_FALSE(engine.Failed) << engine.FailMessage;
  EXPECT_FALSE(engine.Finished);
  const fixtures::MediaReport report = InspectPlayable(output);
  ASSERT_NE(report.First(AVMEDIA_TYPE_VIDEO), nullptr);
  // A 10 s clip cut well short of its end shows that the stop, not the end of the input, ended the
  // run.
  EXPECT_LT(PlayingTime(*report.First(AVMEDIA_TYPE_VIDEO)), 8.0);
}

TEST_F(TranscodeTest, FileSizeLimitEndsAfterThePacketThatPassesIt) {
  fixtures::ClipSpec spec = fixtures::VideoOnlyMp4Spec();
  spec.name = "video-only-1mbit";
  spec.seconds = 4.0;
  // At 1,000,000 bit/s, 4 s is about 500,000 bytes, five times the 100,000-byte limit set below.
  spec.videoBitRate = 1000000;
  const fs::path input = fixtures::MakeClip(spec);
  const fs::path output = Out("limited.mkv");
  ASSERT_TRUE(Convert(input, {{"vcodec", "copy"}, {"fs", "100000"}}, output));
  const auto size = fs::file_size(output);
  // The limit is checked after a packet is written, so the file always ends past it.
  EXPECT_GT(size, 100000u);
  EXPECT_LT(size, 100000u + 40000u);  // a few packets and the index past the limit
  const fixtures::MediaReport report = InspectPlayable(output);
  // Fewer packets than the input confirms the limit, not the end of the input, ended the run.
  EXPECT_LT(report.First(AVMEDIA_TYPE_VIDEO)->packets, fixtures::Inspect(input).First(AVMEDIA_TYPE_VIDEO)->packets);
}

TEST_F(TranscodeTest, ShortestEndsAtTheFirstInputToEnd) {
  // The same two inputs are run without and then with the shortest option.
  for (const bool shortest : {false, true}) {
    SCOPED_TRACE(shortest ? "shortest" : "longest");
    engine.Reset();
    ASSERT_TRUE(engine.OpenInputFile(FourSecondClip().string()));
    // A second input adds a file index 1 for the maps below.
    ASSERT_TRUE(engine.OpenInputFile(fixtures::AacM4a().string()));  // 2 s
    // The maps take the video of input 0 and the audio of input 1 into a single output.
    Apply({{"map", "0.0"}, {"map", "1.0"}, {"vcodec", "copy"}, {"acodec", "copy"}});
    // Parsed before OpenOutputFile, like the other output options, so it belongs to this output.
    if (shortest) engine.ParseOption("shortest", "");
    const fs::path output = Out(shortest ? "shortest.mkv" : "longest.mkv");
    ASSERT_TRUE(engine.OpenOutputFile(output.string())) << engine.LastErrorMessage;
    ASSERT_TRUE(Run()) << engine.FailMessage;
    const fixtures::MediaReport report = InspectPlayable(output);
    const double video = PlayingTime(*report.First(AVMEDIA_TYPE_VIDEO));
    if (shortest) {
      // Video should stop close to the audio's 2 s end. 2.7 s leaves room for packets read before
      // the end is noticed.
      EXPECT_LT(video, 2.7);
    } else {
      // Without shortest the video keeps its full 4 s, within one frame at 25 fps.
      EXPECT_NEAR(video, 4.0, 0.04 + 1e-6);
    }
    // The audio is 2 s in both runs; only the video length differs.
    EXPECT_NEAR(PlayingTime(*report.First(AVMEDIA_TYPE_AUDIO)), 2.0, 0.05);
  }
}

// ---- stream mapping ----------------------------------------------------------

TEST_F(TranscodeTest, MappingLogListsEachOutputWithItsSourceAndSync) {
  ASSERT_TRUE(engine.OpenInputFile(fixtures::H264AacMp4().string()));
  // The first map takes stream 0.0 with 0.1 as its sync stream. That is why a sync line follows
  // its mapping line.
  Apply({{"map", "0.0:0.1"}, {"map", "0.1"}, {"vcodec", "copy"}, {"acodec", "copy"}});
  ASSERT_TRUE(engine.OpenOutputFile(Out("mapped.mkv").string()));
  ASSERT_TRUE(Run()) << engine.FailMessage;
  std::vector<std::string> lines;
  // Keeps only the level-1 lines of the mapping block, dropping any other log output.
  for (const LogLine& line : log)
    if (line.level == 1 && (line.text == "Stream mapping:" || line.text.starts_with("  Stream") ||
                            line.text.starts_with(" [sync")))
      lines.push_back(line.text);
  EXPECT_EQ(lines, (std::vector<std::string>{"Stream mapping:", "  Stream #0.0 -> #0.0", " [sync #0.1]",
                                             "  Stream #0.1 -> #0.1"}));
}

TEST_F(TranscodeTest, TwoAudioOutputsTakeTwoSourcesOrReuseTheOnlyOne) {
  struct Case {
    fs::path input;
    std::vector<std::string> expected;
  };
  // The first input has its audio as streams 1 and 2. The second has a single audio stream, which
  // both outputs reuse.
  const Case cases[] = {
      {fixtures::TwoAudioStreams(), {"  Stream #0.1 -> #0.0", "  Stream #0.2 -> #0.1"}},
      {fixtures::AacM4a(), {"  Stream #0.0 -> #0.0", "  Stream #0.0 -> #0.1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input.filename().string());
    engine.Reset();
    // The log is cleared so that mapping lines from the previous case do not count.
    log.clear();
    ASSERT_TRUE(engine.OpenInputFile(c.input.string()));
    // 'vn' and 'acodec copy' apply to the output's first stream.
    Apply({{"vn", ""}, {"acodec", "copy"}});
    // Each case writes its own file, named after its input.
    const fs::path output = Out("two-" + c.input.filename().replace_extension(".mkv").string());
    ASSERT_TRUE(engine.OpenOutputFile(output.string()));
    // 'acodec copy' is parsed before 'newaudio', so the added second audio stream is copied too.
    Apply({{"acodec", "copy"}, {"newaudio", ""}});
    ASSERT_TRUE(Run()) << engine.FailMessage;
    std::vector<std::string> lines;
    for (const LogLine& line : log)
      if (line.text.starts_with("  Stream")) lines.push_back(line.text);
    EXPECT_EQ(lines, c.expected);
    EXPECT_EQ(InspectPlayable(output).Count(AVMEDIA_TYPE_AUDIO), 2);
  }
}

// Every set-up failure raises its message, writes no header (the empty output
// is deleted) and leaves no codec open.
TEST_F(TranscodeTest, SetupFailuresEndTheRunWithTheirMessage) {
  struct Case {
    const char* label;
    Options options;
    bool customHook;
    std::string message;
  };
  // The input has two streams, 0.0 video and 0.1 audio. So one map is too few, 0.5 and input 1 do
  // not exist, and audio mapped first meets the video output stream.
  const Case cases[] = {
      {"map count", {{"map", "0.1"}}, false, "Number of stream maps must match number of output streams"},
      {"map source", {{"map", "0.5"}, {"map", "0.1"}}, false, "Could not find input stream #0.5"},
      {"map sync", {{"map", "0.0:1.0"}, {"map", "0.1"}}, false, "Could not find sync stream #1.0"},
      {"map type", {{"map", "0.1"}, {"map", "0.0"}}, false, "Codec type mismatch for mapping #0.1 -> #0.0"},
      {"copy and hook", {{"vcodec", "copy"}}, true,
       "-vcodec copy and CustomHook are incompatible (frames are not decoded)"},
      {"copy and volume", {{"acodec", "copy"}, {"vol", "512"}}, false,
       "-acodec copy and -vol are incompatible (frames are not decoded)"},
      // MPEG-4 cannot code a time base of 1/100000.
      {"encoder open", {{"vcodec", "mpeg4"}, {"r", "100000"}}, false,
       "Error while opening codec for output stream #0.0 - maybe incorrect parameters such as bit_rate, rate, "
       "width or height"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    engine.Reset();
    // Every case reuses this name. The check below that it is gone shows each failure removed its
    // own output.
    const fs::path output = Out("failed.mkv");
    ASSERT_TRUE(engine.OpenInputFile(fixtures::H264AacMp4().string()));
    Apply(c.options);
    ASSERT_TRUE(engine.OpenOutputFile(output.string())) << engine.LastErrorMessage;
    // The hook is set after the output opens, so it is only the copy at run time that conflicts
    // with it.
    if (c.customHook) engine.CustomHookHandler = [](auto*, auto&, int, int64_t, bool&, bool&) {};
    EXPECT_FALSE(Run());
    EXPECT_TRUE(engine.Failed);
    EXPECT_EQ(engine.FailMessage, c.message);
    // A failed set-up also leaves no current run behind.
    EXPECT_EQ(engine.CurrentRun(), nullptr);
    EXPECT_FALSE(fs::exists(output));
    // The hook is cleared here so that later cases run without it.
    engine.CustomHookHandler = nullptr;
  }
}

// ---- timestamps ------------------------------------------------------------------

TEST_F(TranscodeTest, TimestampJumpIsCorrectedUnlessTimestampsAreCopied) {
  for (const bool copyTs : {false, true}) {
    SCOPED_TRACE(copyTs ? "copyts" : "default");
    engine.Reset();
    log.clear();
    const fs::path output = Out(copyTs ? "copyts.ts" : "corrected.ts");
    // The verbosity is raised to 3 for the search of the log below.
    Options options = {{"vcodec", "copy"}, {"acodec", "copy"}, {"v", "3"}};
    if (copyTs) options.push_back({"copyts", ""});
    ASSERT_TRUE(Convert(fixtures::TimestampJumpTs(), options, output));
    const fixtures::MediaReport report = InspectPlayable(output);
    const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    if (copyTs) {
      // Searched without the trailing space, so no form of the note may appear.
      EXPECT_FALSE(LoggedContaining("timestamp discontinuity"));
      // With copyts the jump stays in the file as a step of more than 25 in the decode timestamps.
      EXPECT_GT(video->maxDtsStep, 25.0);
    } else {
      EXPECT_TRUE(LoggedContaining("timestamp discontinuity "));
      // Corrected, no step between decode timestamps reaches 1, and the video still plays for
      // about 4 s.
      EXPECT_LT(video->maxDtsStep, 1.0);
      EXPECT_NEAR(PlayingTime(*video), 4.0, 0.2);
    }
  }
}

TEST_F(TranscodeTest, InputTimestampScaleRoundsHalfToEven) {
  fixtures::ClipSpec spec = fixtures::VideoOnlyMp4Spec();
  spec.name = "video-30fps-mkv";
  spec.extension = "mkv";
  spec.frameRate = {30, 1};
  const fs::path input = fixtures::MakeClip(spec);  // millisecond timestamps 0, 33, 67, 100, ...
  const fs::path output = Out("half.mkv");
  // 'itsscale' is an input option; "0:0.5" halves the timestamps of stream 0.
  ASSERT_TRUE(Convert(input, {{"vcodec", "copy"}}, output, {{"itsscale", "0:0.5"}}));
  const std::vector<PacketInfo> in = Packets(input, AVMEDIA_TYPE_VIDEO), out = Packets(output, AVMEDIA_TYPE_VIDEO);
  ASSERT_EQ(out.size(), in.size());
  // Compared relative to the first packet, so any start offset the run adds cancels out.
  for (size_t i = 0; i < in.size(); ++i)
    EXPECT_EQ(out[i].pts - out[0].pts, std::llrint(static_cast<double>(in[i].pts) * 0.5) - std::llrint(in[0].pts * 0.5))
        << "packet " << i << " input pts " << in[i].pts;
  // The report is not needed; the call only checks that the output decodes cleanly.
  InspectPlayable(output);
}

TEST_F(TranscodeTest, CopiedVideoStartsAtTheFirstKeyPacketAfterTheStartTime) {
  const fs::path input = FourSecondClip();  // key packets every 12 frames
  const fs::path output = Out("from1s.mkv");
  // 'an' drops the audio, so only the video's cut point is tested.
  ASSERT_TRUE(Convert(input, {{"vcodec", "copy"}, {"an", ""}, {"ss", "1"}}, output));
  const std::vector<PacketInfo> out = Packets(output, AVMEDIA_TYPE_VIDEO);
  ASSERT_FALSE(out.empty());
  // Copied video cannot begin on a non-key packet, so the first output packet must be a key
  // packet.
  EXPECT_TRUE(out.front().key);
  const std::vector<PacketInfo> in = Packets(input, AVMEDIA_TYPE_VIDEO);
  // The input's packets from the first key packet at or after 1 s (25 fps).
  size_t first = 25;
  while (first < in.size() && !in[first].key) ++first;
  // Frame 25 is the 1 s mark. With key packets at 0, 12, 24 and 36, first stops at 36, leaving 64
  // of the 100 packets of a 4 s clip.
  EXPECT_EQ(out.size(), in.size() - first);
  const fixtures::MediaReport report = InspectPlayable(output);
  // Every packet decodes to a frame, so none refers to a picture before the cut.
  EXPECT_EQ(report.First(AVMEDIA_TYPE_VIDEO)->frames, report.First(AVMEDIA_TYPE_VIDEO)->packets);
}

// A program stream whose audio appears only in its middle, after the part the
// opening analyses and before the end it reads for the duration: its packets
// come with a stream index the run does not know.
TEST_F(TranscodeTest, StreamsAppearingDuringTheRunAreDropped) {
  fixtures::ClipSpec video;
  video.name = "ps-video";
  video.container = "mpeg";
  video.extension = "mpg";
  video.videoCodec = "mpeg2video";
  video.videoBitRate = 1000000;
  video.noAudio = true;
  video.seconds = 4.0;
  // The same program-stream video settings, with an mp2 audio track and one second long.
  fixtures::ClipSpec withAudio = video;
  withAudio.name = "ps-video-audio";
  withAudio.noAudio = false;
  withAudio.audio.codec = "mp2";
  withAudio.seconds = 1.0;
  const fs::path input = Out("late-audio.mpg");
  {
    // The audio part sits between two copies of the video-only part, and the bytes are joined
    // directly.
    const std::string part = Contents(fixtures::MakeClip(video));
    std::ofstream file(input, std::ios::binary);
    file << part << Contents(fixtures::MakeClip(withAudio)) << part;
  }
  // 1,000,000 µs of analysis stays inside the leading 4 s video-only part.
  engine.ParseOption("analyzeduration", "1000000");
  ASSERT_TRUE(engine.OpenInputFile(input.string())) << engine.LastErrorMessage;
  // Only the video stream is known when the file opens, so the audio packets arrive later under an
  // unmapped index.
  ASSERT_EQ(engine.Options.InputFiles[0].Context->nb_streams, 1u) << "the audio is already known when the file opens";
  Apply({{"vcodec", "mpeg4"}});
  ASSERT_TRUE(engine.OpenOutputFile(Out("video.mkv").string()));
  // The run must still finish without failing when those packets come.
  ASSERT_TRUE(Run()) << engine.FailMessage;
  const fixtures::MediaReport report = InspectPlayable(Out("video.mkv"));
  // The dropped audio adds no stream to the output.
  EXPECT_EQ(report.streams.size(), 1u);
  // More than 200 frames shows the video after the audio part was still read and encoded.
  EXPECT_GT(report.First(AVMEDIA_TYPE_VIDEO)->frames, 200);
}

// ---- write errors ------------------------------------------------------------------

TEST_F(TranscodeTest, WriteErrorEndsTheRunAndLeavesTheInputUntouched) {
  const fs::path input = FourSecondClip();
  const std::string before = Contents(input);
  // /dev/full gives no extension to guess a container from, hence 'f matroska'. Every write there
  // fails for lack of space.
  ASSERT_TRUE(Prepare(input, {{"f", "matroska"}, {"vcodec", "copy"}, {"acodec", "copy"}}, "/dev/full"))
      << engine.LastErrorMessage;
  EXPECT_FALSE(Run());
  EXPECT_TRUE(engine.Failed);
  EXPECT_TRUE(engine.FailMessage.starts_with("av_interleaved_write_frame()")) << engine.FailMessage;
  // The failure message is also logged at level -1.
  EXPECT_TRUE(Logged(-1, engine.FailMessage));
  EXPECT_EQ(engine.CurrentRun(), nullptr);
  // The input is compared byte for byte before and after the failed run.
  EXPECT_EQ(Contents(input), before);
}

// ---- the end of a run ------------------------------------------------------------

// Notes, once Run has ended the run and before the files go, how many codec
// contexts of the files are still open or still hold second-pass statistics.
class CodecWatchingEngine : public engine::TCustomFFmpeg {
 public:
  // Both counts stay -1 until CloseOpenCodecs runs, so a run that never calls it fails the checks
  // for 0.
  int openLeft = -1;
  int statisticsLeft = -1;

 protected:
  // Counts after the base class has closed everything, so whatever is still open or holding
  // statistics was missed by it.
  void CloseOpenCodecs() override {
    TCustomFFmpeg::CloseOpenCodecs();
    openLeft = statisticsLeft = 0;
    auto count = [this](const binding::CodecContextPtr& codec) {
      // Streams that never got a codec context are skipped.
      if (!codec) return;
      openLeft += avcodec_is_open(codec.get()) ? 1 : 0;
      // A non-null stats_in means second-pass statistics are still held by the context.
      statisticsLeft += codec->stats_in ? 1 : 0;
    };
    // Walks the codec contexts of every input file and then every output file.
    for (int i = 0; i < Options.InputFileCount; ++i)
      for (const auto& codec : Options.InputFiles[i].StreamCodecs) count(codec);
    for (int k = 0; k < Options.OutputFileCount; ++k)
      for (const auto& codec : Options.OutputFiles[k].StreamCodecs) count(codec);
  }
};

// Every way a run ends closes every codec it opened and frees what it read
// for a second pass: the end, a stop, a set-up failure after the codecs
// opened, an encoder that refuses its statistics, a write failure mid-run.
TEST_F(TranscodeTest, EveryEndOfARunClosesItsCodecs) {
  // The passlogfile prefix. The encoder of output stream 0 reads "<prefix>-0.log" in a second
  // pass.
  const std::string damagedStats = Out("damaged").string();
  // Text that is no first pass, so the encoder refuses to open with it.
  std::ofstream(damagedStats + "-0.log") << "not the statistics of a first pass\n";
  struct Case {
    const char* label;
    Options options;
    fs::path output;
    bool stop;
    std::string failure;  // the start of the message; empty: no failure
  };
  // The set-up failure names output file 1, which does not exist, after the codecs have opened.
  // The write failure happens only once packets reach /dev/full.
  const Case cases[] = {
      {"finished", {{"vcodec", "mpeg4"}, {"acodec", "aac"}}, Out("finished.mkv"), false, ""},
      {"stopped", {{"vcodec", "mpeg4"}, {"acodec", "aac"}}, Out("stopped.mkv"), true, ""},
      {"set-up failure", {{"vcodec", "mpeg4"}, {"map_meta_data", "1:0"}}, Out("setup.mkv"), false,
       "Invalid output file index 1"},
      {"statistics refused", {{"vcodec", "mpeg4"}, {"an", ""}, {"pass", "2"}, {"passlogfile", damagedStats}},
       Out("pass2.mkv"), false, "Error while opening codec for output stream #0.0"},
      {"write failure", {{"f", "matroska"}, {"vcodec", "mpeg4"}, {"acodec", "aac"}}, "/dev/full", false,
       "av_interleaved_write_frame()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A new engine for each case, so every count starts from -1.
    CodecWatchingEngine watched;
    watched.Reset();
    // A report after every packet lets the stopping case see the 1 s mark promptly.
    watched.ProgressIntervalUs = 0;
    watched.ProgressHandler = [&c](engine::TCustomFFmpeg* sender, int, int, int durationMs, float, float, int64_t,
                                   int) {
      if (c.stop && durationMs >= 1000) sender->StopRequested = true;
    };
    ASSERT_TRUE(watched.OpenInputFile(FourSecondClip().string())) << watched.LastErrorMessage;
    // Options go to the watched engine directly, since Apply works on the fixture's engine.
    for (const auto& [name, value] : c.options) watched.ParseOption(name, value);
    ASSERT_TRUE(watched.OpenOutputFile(c.output.string())) << watched.LastErrorMessage;
    watched.Start(false);
    EXPECT_EQ(watched.Failed, !c.failure.empty());
    // starts_with of an empty string is always true, so the cases without failure pass this check
    // whatever the message holds.
    EXPECT_TRUE(watched.FailMessage.starts_with(c.failure)) << watched.FailMessage;
    // Finished only when the run neither failed nor was stopped.
    EXPECT_EQ(watched.Finished, c.failure.empty() && !c.stop);
    EXPECT_EQ(watched.openLeft, 0);
    EXPECT_EQ(watched.statisticsLeft, 0);
    EXPECT_EQ(watched.CurrentRun(), nullptr);
  }
}

// ---- the command-line driver ----------------------------------------------------------

struct ProgramResult {
  // Stays -1 only if the result is never filled in.
  int status = -1;  // exit status, or 128 + signal
  std::string errors;
};

// Runs the built program through the shell, with stderr written to errorFile and stdin from
// /dev/null. When interruptAfterMs is positive, SIGINT is sent after that many milliseconds.
ProgramResult RunProgram(const std::string& arguments, const fs::path& errorFile, int interruptAfterMs = 0) {
  // 'exec' replaces the shell with the program, so the SIGINT sent to the child's pid reaches the
  // program itself.
  const std::string command = std::string("exec '") + QUORVANE_TRANSCODE + "' " + arguments + " 2>'" +
                              errorFile.string() + "' </dev/null";
  ProgramResult result;
  const pid_t child = fork();
  if (child == 0) {
    execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    // Reached only if execl fails. _exit skips the test process's exit handlers in the child.
    _exit(127);
  }
  if (interruptAfterMs > 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(interruptAfterMs));
    kill(child, SIGINT);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A run ended by SIGINT (2) gives 128 + 2 = 130, as does a program that exits with 130 itself.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  // The error file is read only after the child has exited, so all its output is in it.
  result.errors = Contents(errorFile);
  return result;
}

TEST_F(TranscodeTest, ProgramCopiesAndReportsFailures) {
  const fs::path output = Out("cli.mkv");
  ProgramResult ok = RunProgram("-i '" + fixtures::H264AacMp4().string() + "' -vcodec copy -acodec copy '" +
                                    output.string() + "'",
                                Out("ok.err"));
  EXPECT_EQ(ok.status, 0) << ok.errors;
  // The program writes the mapping and the closing muxing summary to stderr.
  EXPECT_NE(ok.errors.find("Stream mapping:"), std::string::npos);
  EXPECT_NE(ok.errors.find("muxing overhead"), std::string::npos);
  EXPECT_EQ(InspectPlayable(output).streams.size(), 2u);

  ProgramResult full = RunProgram(
      "-i '" + fixtures::H264AacMp4().string() + "' -f matroska -vcodec copy -acodec copy /dev/full", Out("full.err"));
  // A write failure gives exit status 1 and the library's write error on stderr.
  EXPECT_EQ(full.status, 1);
  EXPECT_NE(full.errors.find("av_interleaved_write_frame()"), std::string::npos) << full.errors;

  ProgramResult missing = RunProgram("-i '" + Out("none.mp4").string() + "' '" + Out("x.mkv").string() + "'",
                                     Out("missing.err"));
  EXPECT_EQ(missing.status, 1);
  // An input that does not exist also gives exit status 1, with the system's message in lower
  // case.
  EXPECT_NE(missing.errors.find("no such file or directory"), std::string::npos) << missing.errors;
}

TEST_F(TranscodeTest, ProgramInterruptedLeavesAPlayableFile) {
  fixtures::ClipSpec spec = fixtures::VideoOnlyMp4Spec();
  spec.name = "video-only-10s";
  spec.seconds = 10.0;
  const fs::path output = Out("interrupted.mkv");
  ProgramResult result = RunProgram(
      "-re -i '" + fixtures::MakeClip(spec).string() + "' -vcodec copy '" + output.string() + "'", Out("int.err"),
      1500);
  // 130 is 128 + SIGINT. The file must still open and play, so the program wrote its trailer
  // before ending.
  EXPECT_EQ(result.status, 130) << result.errors;
  const fixtures::MediaReport report = InspectPlayable(output);
  ASSERT_NE(report.First(AVMEDIA_TYPE_VIDEO), nullptr);
  // Well short of the clip's 10 s, so the interrupt, not the end of the input, ended the run.
  EXPECT_LT(PlayingTime(*report.First(AVMEDIA_TYPE_VIDEO)), 8.0);
}

}  // namespace
}  // namespace enginetest
