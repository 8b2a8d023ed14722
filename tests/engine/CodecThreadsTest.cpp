// Codec threads: a conversion whose codecs run on several threads gives the
// pictures, times and samples of the same conversion without them.
#include <atomic>
#include <cstdarg>
#include <cstring>

#include "tests/engine/TranscodeTest.h"

extern "C" {
#include <libavutil/log.h>
}

namespace enginetest {
namespace {

namespace fs = std::filesystem;

// 60 fps 4:2:2 H.264 with B-frames (the decoder reorders) and 5.1 AAC at
// 48 kHz, an odd length.
fs::path Source422With51() {
  fixtures::ClipSpec spec;
  spec.name = "threads-422-60fps-51";
  spec.videoCodec = "libx264";
  spec.width = 192;
  spec.height = 108;
  spec.frameRate = {60, 1};
  spec.pixelFormat = AV_PIX_FMT_YUV422P;
  spec.gop = 30;
  spec.maxBFrames = 2;
  spec.audio = {"aac", 48000, 6, "5.1", 0, 440.0};
  spec.seconds = 1.55;
  return fixtures::MakeClip(spec);
}

struct Outcome {
  int64_t frames = 0;
  double firstPts = 0, lastPts = 0, videoTime = 0;
  int64_t samples = 0, audioPackets = 0;
  double audioFirstPts = 0, audioLastPts = 0;
  int channels = 0;
};

TEST_F(TranscodeTest, CodecThreadsKeepEveryFrameTimeAndSampleOfASingleThreadedRun) {
  const fs::path source = Source422With51();
  // Frame-rate conversion to 25 fps drops pictures by their time: a picture a
  // frame-threaded decoder delivers late must keep the time it had without
  // threads. The encoders: libx264 (frame threads) and mpeg4 (slice threads
  // on four cores, with the sound encoded on a thread of its own beside it).
  const std::vector<Options> outputs = {
      {{"vcodec", "libx264"}, {"r", "25"}, {"acodec", "aac"}, {"ac", "2"}, {"ar", "44100"}},
      {{"vcodec", "mpeg4"}, {"r", "25"}, {"s", "160x96"}, {"acodec", "aac"}, {"ac", "2"}, {"ar", "48000"}},
  };
  for (size_t row = 0; row < outputs.size(); ++row) {
    Outcome outcome[2];
    for (int cores : {1, 4}) {
      engine.Reset();
      engine.CoreShare = cores;
      const fs::path output = Out("row" + std::to_string(row) + "-cores" + std::to_string(cores) + ".mp4");
      ASSERT_TRUE(Convert(source, outputs[row], output));
      const fixtures::MediaReport report = InspectPlayable(output);
      const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
      const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
      ASSERT_TRUE(video && audio) << output;
      outcome[cores == 1 ? 0 : 1] = {video->frames,         video->firstPts,      video->lastPts,
                                     PlayingTime(*video),   audio->decodedSamples, audio->packets,
                                     audio->firstPts,       audio->lastPts,        audio->channels};
    }
    SCOPED_TRACE("row " + std::to_string(row));
    const Outcome& single = outcome[0];
    const Outcome& threaded = outcome[1];
    EXPECT_NEAR(single.frames, 39, 1);  // 1.55 s at 25 fps, within the conversion's one frame
    EXPECT_EQ(threaded.frames, single.frames);
    EXPECT_DOUBLE_EQ(threaded.firstPts, single.firstPts);
    EXPECT_DOUBLE_EQ(threaded.lastPts, single.lastPts);
    EXPECT_NEAR(single.videoTime, 1.55, 0.06);
    EXPECT_EQ(threaded.samples, single.samples);
    EXPECT_EQ(threaded.audioPackets, single.audioPackets);
    EXPECT_DOUBLE_EQ(threaded.audioFirstPts, single.audioFirstPts);
    EXPECT_DOUBLE_EQ(threaded.audioLastPts, single.audioLastPts);
    EXPECT_EQ(threaded.channels, 2);
  }
}

// The video packets the engine read: its packet dump ("-dump") gives the
// library's log one "stream #0:" block per packet of the first stream.
std::atomic<int> gVideoPacketsRead{0};
void CountPacketDumps(void*, int, const char* format, va_list arguments) {
  if (std::strcmp(format, "stream #%d:\n") != 0) return;
  va_list copy;
  va_copy(copy, arguments);
  if (va_arg(copy, int) == 0) ++gVideoPacketsRead;
  va_end(copy);
}

// Stopped half-way, the pictures the threaded decoder and encoder still hold
// are flushed into the file: every picture whose packet was read before the
// stop decodes from the output, and so does the sound queued for an audio
// encoder on its own thread (mpeg4).
TEST_F(TranscodeTest, StopWithCodecThreadsFlushesWhatTheCodecsHold) {
  for (const char* videoCodec : {"libx264", "mpeg4"}) {
    SCOPED_TRACE(videoCodec);
    engine.Reset();
    const fs::path source = Source422With51();
    ASSERT_EQ(fixtures::Inspect(source).streams.at(0).type, AVMEDIA_TYPE_VIDEO);
    const fs::path output = Out(std::string("stopped-threads-") + videoCodec + ".mp4");
    ASSERT_TRUE(Prepare(source, {{"vcodec", videoCodec}, {"acodec", "aac"}, {"ac", "2"}, {"dump", ""}}, output));
    engine.CoreShare = 4;
    engine.ProgressIntervalUs = 0;  // a report after every packet
    int stoppedAtFrame = 0;
    gVideoPacketsRead = 0;
    av_log_set_callback(CountPacketDumps);
    engine.ProgressHandler = [&](engine::TCustomFFmpeg* sender, int frame, int, int durationMs, float, float, int64_t,
                                 int) {
      if (durationMs >= 700 && !sender->StopRequested) {
        sender->StopRequested = true;
        stoppedAtFrame = frame;
      }
    };
    engine.Start(false);
    av_log_set_callback(av_log_default_callback);
    const int videoPacketsRead = gVideoPacketsRead;
    EXPECT_FALSE(engine.Failed) << engine.FailMessage;
    EXPECT_FALSE(engine.Finished);
    const fixtures::MediaReport report = InspectPlayable(output);
    const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
    const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(video && audio);
    std::printf("[ stop     ] %s: %d packets read, %d pictures encoded at the stop, %lld in the file\n", videoCodec,
                videoPacketsRead, stoppedAtFrame, static_cast<long long>(video->frames));
    // The codecs held pictures at the stop (the test stops with something to flush)...
    EXPECT_GT(videoPacketsRead, stoppedAtFrame);
    EXPECT_LT(videoPacketsRead, 93);  // the stop took effect
    // ...and the file has every one of them: one picture per packet read.
    EXPECT_EQ(video->frames, videoPacketsRead);
    // Each keeps its time: B-frames not read yet (two at most) leave their
    // slots before the last picture empty.
    EXPECT_GE(PlayingTime(*video), static_cast<double>(video->frames) / 60 - 1e-6);
    EXPECT_LE(PlayingTime(*video), static_cast<double>(video->frames + 2) / 60 + 1e-6);
    // The sound reaches the stop too, give or take what the file's
    // interleaving had brought of it when the reading stopped.
    EXPECT_NEAR(PlayingTime(*audio), PlayingTime(*video), 0.12);
    EXPECT_EQ(audio->decodeErrors, 0);
  }
}

// A time limit ends sound and pictures together, however many pictures the
// decoder's frame threads hold back while the sound reads on: 5.1 at 48 kHz
// resampled to stereo 44.1 kHz (the resampler's tail is cut too).
TEST_F(TranscodeTest, ATimeLimitCutsSoundAndPicturesTogetherWithCodecThreads) {
  for (int cores : {1, 4}) {
    SCOPED_TRACE(std::to_string(cores) + " cores");
    engine.Reset();
    engine.CoreShare = cores;
    const fs::path output = Out("limit-cores" + std::to_string(cores) + ".mp4");
    ASSERT_TRUE(Convert(Source422With51(),
                        {{"vcodec", "mpeg4"}, {"acodec", "aac"}, {"ac", "2"}, {"ar", "44100"}, {"t", "0.7"}}, output));
    const fixtures::MediaReport report = InspectPlayable(output);
    const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO);
    const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
    ASSERT_TRUE(video && audio);
    EXPECT_EQ(video->frames, 42);  // 0.7 s at 60 fps
    EXPECT_NEAR(PlayingTime(*video), 0.7, 1e-6);
    EXPECT_NEAR(PlayingTime(*audio), 0.7, 0.024);  // whole AAC frames: within one
    EXPECT_LE(audio->decodedSamples, 30870 + 1024);  // 0.7 s and the last frame's padding
    EXPECT_EQ(audio->channels, 2);
    EXPECT_EQ(audio->decodeErrors, 0);
  }
}

}  // namespace
}  // namespace enginetest
