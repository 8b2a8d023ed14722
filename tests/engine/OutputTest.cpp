// The audio and video output paths and the progress report on real
// conversions: encoders, sizes, rates and channels, frame-rate changes by
// duplicating and dropping, crop, pad and scale, two-pass, audio drift
// handling, PCM sample counts, and the values and lines of the reports.
#include "tests/engine/TranscodeTest.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <regex>
#include <sstream>

#include "binding/AVUtilHlpr.h"
#include "binding/legacy/Log.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace enginetest {
namespace {

namespace fs = std::filesystem;

// Makes a 1280x720 H.264/AAC clip, so the cases that ask for 320x240 or 640x480 really have to
// scale rather than keep the source size.
fs::path Hd720Clip() {
  fixtures::ClipSpec spec = fixtures::H264AacMp4Spec();
  spec.name = "h264-aac-720p";
  spec.width = 1280;
  spec.height = 720;
  return fixtures::MakeClip(spec);
}

// Makes a mono 22050 Hz WAV, so the WavMono22050ToStereo44100 case has to change both the channel
// count and the sample rate.
fs::path MonoWav22050() {
  fixtures::ClipSpec spec = fixtures::PcmWavSpec();
  spec.name = "pcm-mono-22050";
  spec.audio.channels = 1;
  spec.audio.sampleRate = 22050;
  return fixtures::MakeClip(spec);
}

// Makes a video-only MP4 clip at the given rate and size; the name is built from the name and the
// rate numerator, e.g. rate {30, 1} gives "video-30fps".
fs::path ClipAt(AVRational rate, int width = 320, int height = 240, const char* name = "video") {
  fixtures::ClipSpec spec = fixtures::VideoOnlyMp4Spec();
  spec.name = std::string(name) + "-" + std::to_string(rate.num) + "fps";
  spec.frameRate = rate;
  spec.width = width;
  spec.height = height;
  return fixtures::MakeClip(spec);
}

// Mean luma of rows [top, bottom) of the first decoded picture of a file.
double MeanLuma(const fs::path& file, int top, int bottom) {
  AVFormatContext* context = nullptr;
  // -1 is returned when the file cannot be opened or no picture decodes. Real luma means lie in
  // 0..255, so a failed read also fails the callers' EXPECT_NEAR and EXPECT_GT checks.
  double mean = -1;
  if (avformat_open_input(&context, file.c_str(), nullptr, nullptr) < 0) return mean;
  avformat_find_stream_info(context, nullptr);
  const AVCodec* codec = nullptr;
  // Picks the best video stream and its decoder in one call; index is the stream whose packets are
  // fed to the decoder below.
  const int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  avcodec_parameters_to_context(decoder, context->streams[index]->codecpar);
  avcodec_open2(decoder, codec, nullptr);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  bool got = false;
  // Reads packets until one picture comes out. A decoder that needs more input fails
  // avcodec_receive_frame, so got stays false and the loop reads on.
  while (!got && av_read_frame(context, packet) >= 0) {
    if (packet->stream_index == index && avcodec_send_packet(decoder, packet) >= 0)
      got = avcodec_receive_frame(decoder, frame) >= 0;
    av_packet_unref(packet);
  }
  // If every packet was read without a picture, a null packet puts the decoder into draining, so a
  // picture it still holds can be received.
  if (!got && avcodec_send_packet(decoder, nullptr) >= 0) got = avcodec_receive_frame(decoder, frame) >= 0;
  if (got) {
    double sum = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < frame->width; ++x) sum += frame->data[0][y * frame->linesize[0] + x];
    // Divides by the pixel count, e.g. rows 0..52 of a 640-wide picture give 52 * 640 = 33280
    // pixels.
    mean = sum / ((bottom - top) * static_cast<double>(frame->width));
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  avformat_close_input(&context);
  return mean;
}

// Checks the first video stream's codec name, size and playing time. The time may differ by one
// frame period (frame) plus 1e-6 for rounding. The ASSERT returns only from this helper, not from
// the calling test.
void ExpectVideo(const fixtures::MediaReport& report, const std::string& codec, int width, int height,
                 double seconds, double frame) {
  const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
  ASSERT_NE(video, nullptr);
  EXPECT_EQ(video->codecName, codec);
  EXPECT_EQ(video->width, width);
  EXPECT_EQ(video->height, height);
  EXPECT_NEAR(PlayingTime(*video), seconds, frame + 1e-6);
}

// Same checks for the first audio stream, with a fixed 0.05 s tolerance on the playing time.
void ExpectAudio(const fixtures::MediaReport& report, const std::string& codec, int rate, int channels,
                 double seconds) {
  const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->codecName, codec);
  EXPECT_EQ(audio->sampleRate, rate);
  EXPECT_EQ(audio->channels, channels);
  EXPECT_NEAR(PlayingTime(*audio), seconds, 0.05);
}

// ---- conversions ---------------------------------------------------------------

struct ConversionCase {
  // Becomes the test name through the generator given to INSTANTIATE_TEST_SUITE_P, so it may hold
  // only letters, digits and underscores.
  const char* label;
  // A function rather than a path, so the clip is made when the test runs and not when the cases
  // are built.
  fs::path (*input)();
  Options options;
  const char* output;
  // A null videoCodec also means the output must hold zero video streams (see the Count check in
  // the test).
  const char* videoCodec;  // nullptr: no video expected
  int width, height;
  const char* audioCodec;  // nullptr: no audio expected
  int sampleRate, channels;
  // Null means the case always runs; otherwise the case is skipped where that encoder is absent.
  const char* requiredEncoder;
};

class ConversionTest : public TranscodeTest, public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(ConversionTest, OutputHasTheAskedFormatAndTheSourceDuration) {
  const ConversionCase& c = GetParam();
  if (c.requiredEncoder && !fixtures::HasEncoder(c.requiredEncoder))
    GTEST_SKIP() << c.requiredEncoder << " is not available here";
  // The encoded output goes under the test's folder through Out.
  const fs::path output = Out(c.output);
  ASSERT_TRUE(Convert(c.input(), c.options, output));
  // The source is inspected so that the expected durations come from the clip itself and not from
  // fixed numbers.
  const fixtures::MediaReport source = fixtures::Inspect(c.input());
  const fixtures::MediaReport report = InspectPlayable(output);
  EXPECT_EQ(report.Count(AVMEDIA_TYPE_VIDEO), c.videoCodec ? 1 : 0);
  EXPECT_EQ(report.Count(AVMEDIA_TYPE_AUDIO), c.audioCodec ? 1 : 0);
  if (c.videoCodec) {
    const fixtures::StreamReport& in = *source.First(AVMEDIA_TYPE_VIDEO);
    // The tolerance is one source frame period, e.g. 25 fps gives av_inv_q = 1/25, which is 0.04
    // s.
    ExpectVideo(report, c.videoCodec, c.width, c.height, PlayingTime(in), av_q2d(av_inv_q(in.frameRate)));
  }
  if (c.audioCodec) ExpectAudio(report, c.audioCodec, c.sampleRate, c.channels, PlayingTime(*source.First(AVMEDIA_TYPE_AUDIO)));
  // At least one of the two byte counters must have grown during the conversion.
  EXPECT_GT(engine.Counters.VideoSize + engine.Counters.AudioSize, 0);
}

// The Xvid case expects "mpeg4" because the stream libxvid writes is reported under the MPEG-4
// decoder's name, and the audio-only cases pass width and height 0, which are never checked.
INSTANTIATE_TEST_SUITE_P(
    Encoders, ConversionTest,
    ::testing::Values(
        ConversionCase{"Mpeg4AacFrom720p", Hd720Clip,
                       {{"vcodec", "mpeg4"}, {"s", "320x240"}, {"acodec", "aac"}},
                       "small.mp4", "mpeg4", 320, 240, "aac", 44100, 2, nullptr},
        ConversionCase{"X264Aac640x480", fixtures::H264AacMp4,
                       {{"vcodec", "libx264"}, {"s", "640x480"}, {"acodec", "aac"}},
                       "x264.mp4", "h264", 640, 480, "aac", 44100, 2, "libx264"},
        ConversionCase{"Xvid", fixtures::Mpeg4Mp3Avi,
                       {{"vcodec", "libxvid"}, {"acodec", "libmp3lame"}},
                       "xvid.avi", "mpeg4", 320, 240, "mp3", 44100, 2, "libxvid"},
        ConversionCase{"Mp3AudioOnly", fixtures::H264AacMp4,
                       {{"vn", ""}, {"acodec", "libmp3lame"}, {"ab", "128000"}},
                       "audio.mp3", nullptr, 0, 0, "mp3", 44100, 2, "libmp3lame"},
        ConversionCase{"WavMono22050ToStereo44100", MonoWav22050,
                       {{"acodec", "pcm_s16le"}, {"ac", "2"}, {"ar", "44100"}},
                       "stereo.wav", nullptr, 0, 0, "pcm_s16le", 44100, 2, nullptr},
        ConversionCase{"Ac3SurroundToStereoAac", fixtures::Ac3Surround,
                       {{"acodec", "aac"}, {"ac", "2"}, {"ar", "48000"}},
                       "stereo.m4a", nullptr, 0, 0, "aac", 48000, 2, nullptr},
        ConversionCase{"IPod", Hd720Clip,
                       {{"vcodec", "mpeg4"}, {"s", "320x240"}, {"b", "512000"}, {"acodec", "libfaac"},
                        {"ab", "64000"}, {"ar", "44100"}},
                       "ipod.mp4", "mpeg4", 320, 240, "aac", 44100, 2, nullptr},
        ConversionCase{"AppleTvH264", Hd720Clip,
                       {{"vcodec", "libx264"}, {"s", "640x480"}, {"b", "2000000"}, {"acodec", "libfaac"},
                        {"ab", "64000"}, {"ar", "48000"}},
                       "appletv.mp4", "h264", 640, 480, "aac", 48000, 2, "libx264"}),
    [](const auto& info) { return std::string(info.param.label); });

// ---- frame rate --------------------------------------------------------------------

TEST_F(TranscodeTest, FrameRateChangesDuplicateOrDropFrames) {
  // One rate change on a 2 s source clip, with the counts of duplicated and dropped frames it
  // should give.
  struct Case {
    AVRational from;
    const char* to;
    Options extra;
    int dup, drop;  // expected counts (within one)
  };
  // For 25 to 30 fps, 50 input frames must become 60 output frames, hence 10 duplicates. For 30 to
  // 25 fps, 60 frames become 50, hence 10 drops. With vsync 0 the frames pass with no duplicates
  // and no drops.
  const Case cases[] = {
      {{25, 1}, "25", {}, 0, 0},
      {{25, 1}, "30", {}, 10, 0},   // one input frame in five is doubled
      {{30, 1}, "25", {}, 0, 10},   // one in six is dropped
      {{25, 1}, "30", {{"vsync", "0"}}, 0, 0},
  };
  for (const Case& c : cases) {
    const std::string label = std::to_string(c.from.num) + "->" + c.to + (c.extra.empty() ? "" : " vsync 0");
    SCOPED_TRACE(label);
    // The engine and the log are reset for each case, so the counters and logged lines belong to
    // this case alone.
    engine.Reset();
    log.clear();
    const fs::path input = ClipAt(c.from);
    const fs::path output = Out("rate.mp4");
    // Verbosity 3 is set so that the duplicate and drop lines reach the log and can be counted
    // against the counters below.
    Options options = {{"vcodec", "mpeg4"}, {"r", c.to}, {"v", "3"}};
    options.insert(options.end(), c.extra.begin(), c.extra.end());
    ASSERT_TRUE(Convert(input, options, output));
    EXPECT_NEAR(engine.Counters.FramesDup, c.dup, 1);
    EXPECT_NEAR(engine.Counters.FramesDrop, c.drop, 1);
    // Each duplicate and each drop must have exactly one log line.
    EXPECT_EQ(CountLogged("*** 1 dup!"), engine.Counters.FramesDup);
    EXPECT_EQ(CountLogged("*** drop!"), engine.Counters.FramesDrop);
    const fixtures::MediaReport report = InspectPlayable(output);
    const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(video, nullptr);
    // The source clips last 2 s at an integer rate, e.g. 30 fps gives 60 source frames.
    const int sourceFrames = 2 * c.from.num;
    // The output holds the source frames plus the duplicates minus the drops, e.g. 50 + 10 - 0 =
    // 60.
    EXPECT_EQ(video->frames, sourceFrames + engine.Counters.FramesDup - engine.Counters.FramesDrop);
    // Only with rate conversion does the count follow the target rate. Under vsync 0 the output
    // keeps the source's 50 frames.
    if (c.extra.empty()) {
      const double rate = std::stod(c.to);
      // 2 s at the target rate, e.g. 2 * 30 = 60 frames, within one frame.
      EXPECT_NEAR(static_cast<double>(video->frames), 2.0 * rate, 1.0);
      // The playing time stays 2 s within one output frame period, e.g. 1/30 s.
      EXPECT_NEAR(PlayingTime(*video), 2.0, 1.0 / rate + 1e-6);
    }
  }
}

// ---- crop, pad, scale ----------------------------------------------------------------

TEST_F(TranscodeTest, CropPadAndScaleGiveTheOutputSizeAndBorders) {
  struct Case {
    const char* label;
    fs::path input;
    Options options;
    int width, height;
    // Zero means no pad rows are checked.
    int border;  // rows of padding at the top and the bottom
  };
  // Crop only gives 576 - 16 = 560 rows. Pad only gives 360 + 60 + 60 = 480. Scale into pad gives
  // 1280x720 scaled to 640x360, then padded to 480. Crop and scale removes 80 columns (640 to 560)
  // before scaling to 280x180.
  const Case cases[] = {
      {"crop only", ClipAt({25, 1}, 720, 576), {{"croptop", "16"}}, 720, 560, 0},
      {"pad only", ClipAt({25, 1}, 640, 360), {{"padtop", "60"}, {"padbottom", "60"}}, 640, 480, 60},
      {"scale into pad", ClipAt({25, 1}, 1280, 720), {{"s", "640x360"}, {"padtop", "60"}, {"padbottom", "60"}},
       640, 480, 60},
      {"crop and scale", ClipAt({25, 1}, 640, 360), {{"cropleft", "40"}, {"cropright", "40"}, {"s", "280x180"}},
       280, 180, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    engine.Reset();
    const fs::path output = Out("framed.mp4");
    // A fixed low quantizer keeps the coded luma close to the source, so the mean-luma checks
    // below can use tight bounds.
    Options options = {{"vcodec", "mpeg4"}, {"qscale", "2"}};
    options.insert(options.end(), c.options.begin(), c.options.end());
    ASSERT_TRUE(Convert(c.input, options, output));
    const fixtures::MediaReport report = InspectPlayable(output);
    // The playing time must be 2 s within one frame period at 25 fps.
    ExpectVideo(report, "mpeg4", c.width, c.height, 2.0, 0.04);
    if (c.border > 0) {
      // Eight rows next to the pad edge are left out, since coding can blur across the boundary.
      // With border 60 this reads rows 0..52 at the top and, for height 480, rows 428..480 at the
      // bottom.
      EXPECT_NEAR(MeanLuma(output, 0, c.border - 8), 16.0, 2.0);  // the pad colour (black)
      EXPECT_NEAR(MeanLuma(output, c.height - c.border + 8, c.height), 16.0, 2.0);
      // The rows between the pads, e.g. 68..412, must be brighter than the pad, which shows the
      // picture is there.
      EXPECT_GT(MeanLuma(output, c.border + 8, c.height - c.border - 8), 30.0);  // the picture
    }
  }
}

TEST_F(TranscodeTest, DeinterlacingKeepsThePictureAndRefusesOddFormats) {
  // A 320x240 clip can be deinterlaced, so no error line may appear.
  ASSERT_TRUE(Convert(ClipAt({25, 1}), {{"vcodec", "mpeg4"}, {"deinterlace", ""}}, Out("progressive.mp4")));
  EXPECT_FALSE(LoggedContaining("deinterlace error."));
  ExpectVideo(InspectPlayable(Out("progressive.mp4")), "mpeg4", 320, 240, 2.0, 0.04);

  engine.Reset();
  log.clear();
  // 322x242 is not a multiple of 4: the deinterlacer refuses, frames pass as decoded.
  ASSERT_TRUE(Convert(ClipAt({25, 1}, 322, 242), {{"vcodec", "mpeg4"}, {"deinterlace", ""}}, Out("odd.mp4")));
  // One error line per frame: a 2 s clip at 25 fps has 50 frames.
  EXPECT_EQ(CountLogged("deinterlace error."), 50);
  // The refused frames still give a full 2 s output at the odd size.
  ExpectVideo(InspectPlayable(Out("odd.mp4")), "mpeg4", 322, 242, 2.0, 0.04);
}

// Both passes run from another folder: the statistics go only to the file
// named by passlogfile, also for an encoder that keeps its own (libx264).
TEST_F(TranscodeTest, TwoPassUsesTheStatisticsOfTheFirstPass) {
  const fs::path input = fixtures::H264AacMp4();
  // The source frame count, which each second pass must reproduce.
  const int inputFrames = static_cast<int>(fixtures::Inspect(input).First(AVMEDIA_TYPE_VIDEO)->frames);
  // The working folder is moved to an empty directory, so any file an encoder writes relative to
  // it would show up there.
  const fs::path elsewhere = dir / "cwd";
  fs::create_directories(elsewhere);
  const fs::path previous = fs::current_path();
  fs::current_path(elsewhere);
  // The destructor restores the working folder even when an ASSERT ends the test early.
  struct Restore {
    fs::path folder;
    ~Restore() { fs::current_path(folder); }
  } restore{previous};

  for (const char* encoder : {"mpeg4", "libx264"}) {
    SCOPED_TRACE(encoder);
    // The log name is absolute under dir, not relative to the changed working folder.
    const std::string logName = (dir / (std::string("stats-") + encoder)).string();
    const Options options{{"vcodec", encoder}, {"b", "400000"}, {"an", ""}, {"passlogfile", logName}};
    Options first = options, second = options;
    first.emplace_back("pass", "1");
    second.emplace_back("pass", "2");
    engine.Reset();
    ASSERT_TRUE(Convert(input, first, Out(std::string("pass1-") + encoder + ".mp4")));
    // The statistics file is the passlogfile name plus "-0.log", e.g. stats-mpeg4-0.log.
    const fs::path stats = logName + "-0.log";
    ASSERT_TRUE(fs::exists(stats));
    EXPECT_GT(fs::file_size(stats), 0u);

    engine.Reset();
    const fs::path output = Out(std::string("pass2-") + encoder + ".mp4");
    ASSERT_TRUE(Convert(input, second, output));
    const fixtures::MediaReport report = InspectPlayable(output);
    ExpectVideo(report, encoder == std::string("mpeg4") ? "mpeg4" : "h264", 320, 240, 2.0, 0.04);
    // The second pass must code every source frame.
    EXPECT_EQ(report.First(AVMEDIA_TYPE_VIDEO)->frames, inputFrames);
    // The changed working folder must still be empty. Only on failure is the first stray entry
    // printed.
    EXPECT_TRUE(fs::is_empty(elsewhere)) << fs::directory_iterator(elsewhere)->path();
  }

  // A second pass whose statistics file does not exist: Prepare still succeeds, and only Run
  // fails, naming the file it tried to open.
  engine.Reset();
  const std::string logName = (dir / "stats").string();
  const fs::path output = Out("pass2-missing.mp4");
  ASSERT_TRUE(Prepare(input, {{"vcodec", "mpeg4"}, {"an", ""}, {"pass", "2"}, {"passlogfile", logName + "-none"}},
                      output));
  EXPECT_FALSE(Run());
  EXPECT_EQ(engine.FailMessage, "creat open fail: " + logName + "-none-0.log");
}

// The library's lines with their levels, as a log callback receives them.
std::mutex gLibraryLogLock;
std::vector<std::pair<int, std::string>> gLibraryLog;

// Formats one call into a 2048-byte buffer, so longer lines are cut by vsnprintf. Each piece is
// kept with its raw library level, which the test converts later.
void CaptureLibraryLog(void*, int level, const char* format, va_list arguments) {
  char line[2048];
  std::vsnprintf(line, sizeof line, format, arguments);
  std::lock_guard lock(gLibraryLogLock);
  gLibraryLog.emplace_back(level, line);
}

// The description of an encoded output names what the encoders make, and a
// packet dump asked for shows at the usual verbosity (information, level 1).
TEST_F(TranscodeTest, SetupDescribesEncodedStreamsAndDumpsPacketsWhenAsked) {
  gLibraryLog.clear();
  // Installed through the binding's helper, so the lines of the library the engine uses are the
  // ones captured.
  binding::AVUtilHlpr->av_log_set_callback(&CaptureLibraryLog);
  struct Restore {
    // The test links the library itself (through the fixtures): its default
    // callback is the one the loaded library started with.
    ~Restore() { binding::AVUtilHlpr->av_log_set_callback(&av_log_default_callback); }
  } restore;
  ASSERT_TRUE(Convert(fixtures::H264AacMp4(),
                      {{"vcodec", "mpeg4"}, {"s", "160x120"}, {"acodec", "aac"}, {"ac", "1"}, {"dump", ""}, {"hex", ""}},
                      Out("described.mp4")));
  std::string text;
  int dumpLines = 0;
  {
    std::lock_guard lock(gLibraryLogLock);
    // The pieces are joined into one text, because the library may write one printed line over
    // several calls.
    for (const auto& [level, line] : gLibraryLog) {
      text += line;
      // Packet dump lines start with "stream #". Each must come at legacy level 1 or lower, so it
      // shows at the usual verbosity.
      if (line.starts_with("stream #")) {
        ++dumpLines;
        EXPECT_LE(binding::legacy::LevelToLegacy(level), 1) << line;
      }
    }
  }
  // Only the part from "Output #0" on is searched, so the input's own description cannot satisfy
  // the patterns.
  const size_t output = text.find("Output #0");
  ASSERT_NE(output, std::string::npos) << text;
  const std::string description = text.substr(output);
  // The video line must name mpeg4, the asked 160x120 size and 25 fps.
  EXPECT_TRUE(std::regex_search(description, std::regex(R"(Video: mpeg4[^\n]*160x120[^\n]*25 fps)"))) << description;
  // The audio line must name aac at 44100 Hz with one channel, as asked by ac 1.
  EXPECT_TRUE(std::regex_search(description, std::regex(R"(Audio: aac[^\n]*44100 Hz, mono)"))) << description;
  // The word "none" must not appear anywhere in the output description.
  EXPECT_EQ(description.find("none"), std::string::npos) << description;
  EXPECT_GT(dumpLines, 50);  // every packet read
  // A hex dump line starts at offset 00000000 followed by a two-digit byte.
  EXPECT_TRUE(std::regex_search(text, std::regex(R"((^|\n)00000000  [0-9a-f]{2} )")));  // with its bytes
}

// ---- audio drift -----------------------------------------------------------------------

TEST_F(TranscodeTest, AudioDriftInsertsSilenceDropsSamplesOrStretches) {
  struct Case {
    const char* label;
    Options inputOptions;
    Options options;
    const char* line;        // a log line expected (prefix)
    int lines;               // how often (-1: at least once)
    double seconds;          // the output's playing time
  };
  // At 44100 Hz, a 0.5 s offset is 0.5 * 44100 = 22050 samples of silence and a 2.5 s output. A 2
  // s offset gives 4.0 s; -0.5 s drops samples and gives 1.5 s; itsscale 1.02 stretches 2 s to
  // 2.04 s.
  const Case cases[] = {
      {"in step", {}, {{"async", "1"}}, "adding ", 0, 2.0},
      {"0.5 s late", {{"itsoffset", "0.5"}}, {{"async", "1"}}, "adding 22050 audio samples of silence", 1, 2.5},
      {"2 s late", {{"itsoffset", "2"}}, {{"async", "1"}}, "adding ", -1, 4.0},
      {"0.5 s early", {{"itsoffset", "-0.5"}}, {{"async", "1"}}, "discarding ", -1, 1.5},
      // Without drift handling the start is still put in place, and nothing after it.
      {"no drift handling, 0.5 s late", {{"itsoffset", "0.5"}}, {}, "adding 22050 audio samples of silence", 1, 2.5},
      {"no drift handling, stretched", {{"itsscale", "0:1.1"}}, {}, "adding ", 0, 2.0},
      {"stretched", {{"itsscale", "0:1.02"}}, {{"async", "100"}}, "compensating audio timestamp drift:", -1, 2.04},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    engine.Reset();
    log.clear();
    const fs::path output = Out("drift.wav");
    Options options = {{"acodec", "pcm_s16le"}, {"v", "3"}};
    options.insert(options.end(), c.options.begin(), c.options.end());
    // The fourth argument applies itsoffset and itsscale to the input, not to the output.
    ASSERT_TRUE(Convert(fixtures::PcmWav(), options, output, c.inputOptions));
    int count = 0;
    // Only level 1 lines that start with the expected prefix are counted.
    for (const LogLine& line : log) count += line.text.starts_with(c.line) && line.level == 1;
    // -1 asks only for at least one such line.
    if (c.lines < 0) {
      EXPECT_GE(count, 1);
    } else {
      EXPECT_EQ(count, c.lines);
    }
    // For an exact single line, Logged also checks it at level 1.
    if (c.lines == 1) {
      EXPECT_TRUE(Logged(1, c.line));
    }
    // Every compensation line must carry the drift with two decimals, an integer compensation and
    // an integer in count.
    const std::regex drift(R"(compensating audio timestamp drift:-?\d+\.\d\d compensation:-?\d+ in:\d+)");
    for (const LogLine& line : log)
      if (line.text.starts_with("compensating ")) {
        EXPECT_TRUE(std::regex_match(line.text, drift)) << line.text;
      }
    // With no ac or ar given, the output must be 44100 Hz stereo, with the case's playing time.
    ExpectAudio(InspectPlayable(output), "pcm_s16le", 44100, 2, c.seconds);
  }
}

// ---- PCM sample counts -----------------------------------------------------------------

TEST_F(TranscodeTest, PcmOutputsCodeEverySampleAtTheirOwnWidth) {
  struct Case {
    const char* codec;
    // Bytes each sample takes per channel in the coded payload.
    double bytesPerSample;
  };
  // mu-law and unsigned 8-bit both take one byte per sample.
  const Case cases[] = {{"pcm_s16le", 2}, {"pcm_s24le", 3}, {"pcm_s32le", 4}, {"pcm_mulaw", 1}, {"pcm_u8", 1}};
  const fixtures::MediaReport source = fixtures::Inspect(fixtures::PcmWav());
  // The source's decoded sample count; each output must decode to exactly this number.
  const int64_t samples = source.First(AVMEDIA_TYPE_AUDIO)->decodedSamples;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codec);
    engine.Reset();
    const fs::path output = Out(std::string(c.codec) + ".wav");
    ASSERT_TRUE(Convert(fixtures::PcmWav(), {{"acodec", c.codec}}, output));
    const fixtures::MediaReport report = InspectPlayable(output);
    ASSERT_NE(report.First(AVMEDIA_TYPE_AUDIO), nullptr);
    EXPECT_EQ(report.First(AVMEDIA_TYPE_AUDIO)->codecName, c.codec);
    EXPECT_EQ(report.First(AVMEDIA_TYPE_AUDIO)->decodedSamples, samples);
    // AudioSize counts only coded samples across two channels, e.g. 88200 samples in pcm_s24le
    // give 88200 * 2 * 3 = 529200 bytes.
    EXPECT_EQ(engine.Counters.AudioSize, static_cast<int64_t>(samples * 2 * c.bytesPerSample));
  }
}

// The user's own title and artist win; what the user left empty comes from the source.
TEST_F(TranscodeTest, TheUsersTagsWinOverTheSources) {
  fixtures::ClipSpec spec = fixtures::AacM4aSpec();
  spec.name = "aac-tagged";
  // The source carries a title, an artist and an album.
  spec.metadata = {{"title", "Source title"}, {"artist", "Source artist"}, {"album", "Source album"}};
  const fs::path output = Out("tagged.m4a");
  // The user's author option must land in the artist tag.
  ASSERT_TRUE(Convert(fixtures::MakeClip(spec), {{"title", "Mine"}, {"author", "Me"}}, output));
  const fixtures::MediaReport report = InspectPlayable(output);
  EXPECT_EQ(report.metadata.at("title"), "Mine");
  EXPECT_EQ(report.metadata.at("artist"), "Me");
  // The album the user left unset must come through from the source.
  EXPECT_EQ(report.metadata.at("album"), "Source album");
}

// ---- reports ------------------------------------------------------------------------------

struct Progress {
  // One field per argument of the progress handler, in the same order.
  int frame, fps, durationMs;
  float quality, bitRate;
  int64_t size;
  int total;
};

class ReportTest : public TranscodeTest {
 protected:
  // An interval of 0 sends every report and not only one per interval. The tests call this after
  // Prepare and before Run.
  void Record() {
    engine.ProgressIntervalUs = 0;
    engine.ProgressHandler = [this](engine::TCustomFFmpeg*, int frame, int fps, int durationMs, float quality,
                                    float bitRate, int64_t size, int total) {
      // Each report is copied into reports as it arrives.
      reports.push_back({frame, fps, durationMs, quality, bitRate, size, total});
    };
  }
  std::vector<Progress> reports;
};

TEST_F(ReportTest, AudioOnlyReportsCarryNoFrameValues) {
  // Audio only: every report must give -1 for frame, fps and quality.
  ASSERT_TRUE(Prepare(fixtures::PcmWav(), {{"acodec", "libmp3lame"}}, Out("audio.mp3")));
  Record();
  ASSERT_TRUE(Run()) << engine.FailMessage;
  ASSERT_GT(reports.size(), 5u);
  int previous = 0;
  for (const Progress& p : reports) {
    EXPECT_EQ(p.frame, -1);
    EXPECT_EQ(p.fps, -1);
    EXPECT_EQ(p.quality, -1.0f);
    // The reported duration never goes back.
    EXPECT_GE(p.durationMs, previous);
    previous = p.durationMs;
    // bitRate is kbit/s: size * 8 / seconds / 1000, with the duration raised to at least 10 ms so
    // an early report never divides by zero. For example, 16000 bytes at 1000 ms give 128 kbit/s,
    // allowed within 1% plus 1.
    EXPECT_NEAR(p.bitRate, static_cast<double>(p.size) * 8 / (std::max(p.durationMs, 10) / 1000.0) / 1000,
                p.bitRate * 0.01 + 1);
  }
  EXPECT_NEAR(reports.back().durationMs, 2000, 60);
  // The final report's size equals the finished file's size.
  EXPECT_EQ(reports.back().size, static_cast<int64_t>(fs::file_size(Out("audio.mp3"))));
  EXPECT_EQ(reports.back().total, engine.Options.TotalDurationMs);
  // The report line is not logged with a progress handler; the summary is.
  EXPECT_FALSE(LoggedContaining("size="));
  EXPECT_TRUE(LoggedContaining("muxing overhead"));
}

TEST_F(ReportTest, CopiedVideoReportsNoQualityAndCountsPackets) {
  // Stream copy: no encoder, so there is no quality, and frame counts copied video packets.
  ASSERT_TRUE(Prepare(fixtures::H264AacMp4(), {{"vcodec", "copy"}, {"acodec", "copy"}}, Out("copy.mkv")));
  Record();
  ASSERT_TRUE(Run()) << engine.FailMessage;
  ASSERT_FALSE(reports.empty());
  for (const Progress& p : reports) {
    EXPECT_GE(p.frame, 1);  // no report before the first video packet
    EXPECT_EQ(p.quality, -1.0f);
  }
  // The last count equals the source's video packet count.
  EXPECT_EQ(reports.back().frame, fixtures::Inspect(fixtures::H264AacMp4()).First(AVMEDIA_TYPE_VIDEO)->packets);
}

TEST_F(ReportTest, EncodedVideoReportsFpsFromTheWallClock) {
  // Read in real time, 50 frames take about two seconds.
  ASSERT_TRUE(Prepare(ClipAt({25, 1}), {{"vcodec", "mpeg4"}}, Out("realtime.mp4"), {{"re", ""}}));
  Record();
  ASSERT_TRUE(Run()) << engine.FailMessage;
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().frame, 50);
  // Read at the native rate, 50 frames over about 2 s give about 25 fps.
  EXPECT_NEAR(reports.back().fps, 25, 3);
  EXPECT_GT(reports.back().quality, 0.0f);
  EXPECT_EQ(reports.front().fps, 0);  // within the first second
}

TEST_F(ReportTest, ReportLineShowsSizeTimeAndBitrate) {
  // Verbosity 2 with no progress handler, so the report lines go to the log.
  ASSERT_TRUE(Prepare(ClipAt({25, 1}), {{"vcodec", "mpeg4"}, {"v", "2"}}, Out("line.mp4")));
  engine.ProgressIntervalUs = 0;
  ASSERT_TRUE(Run()) << engine.FailMessage;
  const std::regex pattern(
      R"(frame= *(\d+) fps= *\d+ q=[0-9.]+ (L?)size= *(\d+)kB time=(\d+\.\d\d) bitrate= *([0-9.]+)kbits/s dup=0 drop=0)");
  std::smatch last;
  int lines = 0;
  for (const LogLine& line : log) {
    std::smatch match;
    if (std::regex_match(line.text, match, pattern)) {
      ++lines;
      last = match;
    }
  }
  ASSERT_GT(lines, 1);
  EXPECT_EQ(last[1].str(), "50");
  // Only the last report line carries the L.
  EXPECT_EQ(last[2].str(), "L");
  const double sizeKb = std::stod(last[3].str()), time = std::stod(last[4].str()), bitrate = std::stod(last[5].str());
  EXPECT_NEAR(sizeKb, static_cast<double>(fs::file_size(Out("line.mp4"))) / 1024, 1.0);
  EXPECT_NEAR(time, 2.0, 0.05);
  // Since size is rounded to whole kB, the tolerance is half a kB over the time. At 2.0 s that is
  // 0.5 * 1024 * 8 / 2 / 1000 = 2.048 kbit/s, plus 0.1.
  EXPECT_NEAR(bitrate, sizeKb * 1024 * 8 / time / 1000, 0.5 * 1024 * 8 / time / 1000 + 0.1);  // size in whole kB
  // The summary line, with the platform's two decimals and a line end.
  const std::regex summary(R"(video:\d+kB audio:0kB global headers:\d+kB muxing overhead -?\d+\.\d\d%\r\n)");
  bool summaryFound = false;
  // Any log line may match; the summary line is written once.
  for (const LogLine& line : log) summaryFound |= std::regex_match(line.text, summary);
  EXPECT_TRUE(summaryFound);
}

TEST_F(ReportTest, VideoStatisticsFileHasALinePerCodedFrame) {
  const fs::path stats = Out("vstats.log");
  // vstats_file asks for one statistics line per coded frame.
  ASSERT_TRUE(Convert(ClipAt({25, 1}), {{"vcodec", "mpeg4"}, {"vstats_file", stats.string()}}, Out("stats.mp4")));
  std::ifstream in(stats);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // 50 lines: one per frame of the 2 s clip at 25 fps.
  ASSERT_EQ(lines.size(), 50u);
  const std::regex pattern(
      R"(frame= +(\d+) q= +[0-9.]+ f_size= +\d+ s_size= +\d+kB time= \d+\.\d{3} br= +[0-9.]+kbits/s avg_br= +[0-9.]+kbits/s type= ([IPB]))");
  std::smatch match;
  ASSERT_TRUE(std::regex_match(lines.front(), match, pattern)) << lines.front();
  EXPECT_EQ(match[1].str(), "1");  // MPEG-4 without B-frames codes each frame at once
  EXPECT_EQ(match[2].str(), "I");
  // The last line belongs to frame 50.
  ASSERT_TRUE(std::regex_match(lines.back(), match, pattern)) << lines.back();
  EXPECT_EQ(match[1].str(), "50");

  engine.Reset();
  // A folder that does not exist, so opening the statistics file fails.
  const std::string missing = (dir / "no-such-folder" / "vstats.log").string();
  ASSERT_TRUE(Prepare(ClipAt({25, 1}), {{"vcodec", "mpeg4"}, {"vstats_file", missing}}, Out("nostats.mp4")));
  // Prepare succeeds; Run fails when it opens the file, and FailMessage names the path.
  EXPECT_FALSE(Run());
  EXPECT_EQ(engine.FailMessage, "fopen fail: " + missing);
}

}  // namespace
}  // namespace enginetest
