// Opening input files: the open-error texts, forced formats and decoders, the
// start position and timestamp offset, and the source settings that the
// option state takes over from the streams.
#include <cmath>

#include "tests/engine/IoTest.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace enginetest {
namespace {

namespace fs = std::filesystem;
using engine::TCustomFFmpeg;

class InputFileTest : public IoTest {};

TEST_F(InputFileTest, FilesThatDoNotOpenGiveTheOpenErrorText) {
  const struct {
    fs::path file;
    std::string suffix;
  } cases[] = {
      {dir / "missing.mp4", ": no such file or directory"},
      {fixtures::GarbageFile(), ": Unknown format"},  // no demuxer takes it
      {fixtures::EmptyFile(), ": Unknown format"},
      {fixtures::TruncatedMp4(), ": Error while parsing header"},  // an MP4 whose index is gone
      {dir, ": Error while opening file"},  // a folder is no media file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    engine.LastErrorMessage.clear();
    EXPECT_FALSE(engine.OpenInputFile(c.file.string()));
    EXPECT_EQ(engine.LastErrorMessage, c.file.string() + c.suffix);
    EXPECT_EQ(engine.Options.InputFileCount, 0);
  }
}

TEST_F(InputFileTest, OpenErrorTextsFollowTheMeaningOfTheCode) {
  const struct {
    int code;
    std::string text;
  } cases[] = {
      {AVERROR_DEMUXER_NOT_FOUND, "f.x: Unknown format"},
      {AVERROR(EDOM),
       "f.x: Incorrect image filename syntax.\r\nUse '%d' to specify the image number:\r\n"
       "  for img1.jpg, img2.jpg, ..., use 'img%d.jpg';\r\n  for img001.jpg, img002.jpg, ..., use 'img%03d.jpg'."},
      {AVERROR_INVALIDDATA, "f.x: Error while parsing header"},
      {AVERROR(ENOMEM), "f.x: memory allocation error occurred"},
      {AVERROR(EIO), "f.x: I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted."},
      {AVERROR_EOF, "f.x: I/O error occurred\r\nUsually that means that input file is truncated and/or corrupted."},
      {AVERROR(ENOENT), "f.x: no such file or directory"},
      {AVERROR(EACCES), "f.x: Error while opening file"},
      {-42, "f.x: Error while opening file"},  // today's -42 is ENOMSG, not the old "no format"
  };
  for (const auto& c : cases) EXPECT_EQ(TCustomFFmpeg::FormatOpenError("f.x", c.code), c.text) << c.code;
}

// Raw data has no header: a forced format and the frame size, rate, sample
// rate and channel hints are all the demuxer knows.
TEST_F(InputFileTest, ForcedRawFormatsTakeTheHintsOfTheOptionState) {
  engine.ParseOption("f", "s16le");
  engine.ParseOption("ar", "8000");
  engine.ParseOption("ac", "1");
  Open(fixtures::GarbageFile());
  EXPECT_EQ(engine.Options.AudioSampleRate, 8000);
  EXPECT_EQ(engine.Options.AudioChannels, 1);
  EXPECT_EQ(std::string(engine.Options.InputFiles[0].Context->iformat->name), "s16le");
  EXPECT_EQ(engine.Options.ForcedInputFormat, nullptr);
  EXPECT_EQ(engine.Options.ForcedOutputFormat, nullptr);
  EXPECT_EQ(engine.Options.TotalDurationMs, 4096);  // 64 KiB of 16-bit mono at 8 kHz

  engine.ParseOption("f", "rawvideo");
  engine.ParseOption("s", "64x48");
  engine.ParseOption("pix_fmt", "gray");
  engine.ParseOption("r", "10");
  Open(fixtures::GarbageFile());
  EXPECT_EQ(engine.Options.FrameWidth, 64);
  EXPECT_EQ(engine.Options.FrameHeight, 48);
  EXPECT_EQ(engine.Options.FramePixFmt, AV_PIX_FMT_GRAY8);
  EXPECT_EQ(engine.Options.FrameRate.num * 1, 10 * engine.Options.FrameRate.den);
  EXPECT_EQ(engine.Options.InputFiles[1].StreamCodecs[0]->time_base.num * 10,
            engine.Options.InputFiles[1].StreamCodecs[0]->time_base.den);
  EXPECT_EQ(engine.Options.InputFileCount, 2);
}

TEST_F(InputFileTest, ForcedFormatIsUsedOnceAndNotByTheOutput) {
  engine.ParseOption("f", "mpegts");
  EXPECT_FALSE(engine.OpenInputFile(fixtures::PcmWav().string()));
  EXPECT_EQ(engine.Options.ForcedInputFormat, nullptr);
  EXPECT_EQ(engine.Options.ForcedOutputFormat, nullptr);
  Open(fixtures::PcmWav());  // probed this time
  EXPECT_EQ(std::string(engine.Options.InputFiles[0].Context->iformat->name), "wav");
}

TEST_F(InputFileTest, DecoderNamesAreCheckedAndCleared) {
  const struct {
    const char* option;
    const char* name;
    std::string error;
  } cases[] = {
      {"vcodec", "libx264", "Unknown decoder 'libx264'"},  // an encoder only
      {"vcodec", "nosuchcodec", "Unknown decoder 'nosuchcodec'"},
      {"acodec", "mpeg4", "Invalid decoder type 'mpeg4'"},
      {"scodec", "aac", "Invalid decoder type 'aac'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    engine.ParseOption("f", "avi");
    engine.ParseOption(c.option, c.name);
    EXPECT_FALSE(engine.OpenInputFile(fixtures::Mpeg4Mp3Avi().string()));
    EXPECT_EQ(engine.LastErrorMessage, c.error);
    EXPECT_FALSE(engine.Options.VideoCodecName || engine.Options.AudioCodecName || engine.Options.SubtitleCodecName);
    EXPECT_EQ(engine.Options.ForcedInputFormat, nullptr);
    EXPECT_EQ(engine.Options.InputFileCount, 0);
  }
}

TEST_F(InputFileTest, ForcedDecoderDecidesTheStreamCodec) {
  // A 2008 name, resolved through the alias table, forces AAC on an MP3 track.
  engine.ParseOption("acodec", "libfaac");
  Open(fixtures::Mpeg4Mp3Avi());
  EXPECT_EQ(engine.Options.InputFiles[0].StreamCodecs[1]->codec_id, AV_CODEC_ID_AAC);
  EXPECT_EQ(engine.Options.AudioCodecName, nullptr);

  Open(fixtures::Mpeg4Mp3Avi());  // the name was for one input only
  EXPECT_EQ(engine.Options.InputFiles[1].StreamCodecs[1]->codec_id, AV_CODEC_ID_MP3);
}

// A transport stream starts at a non-zero time; the offset that makes the
// output start at 0 counts both that time and the start position.
fixtures::ClipSpec TransportStreamSpec() {
  fixtures::ClipSpec spec;
  spec.name = "ts-start";
  spec.extension = "ts";
  spec.videoCodec = "mpeg2video";
  spec.audio.codec = "mp2";
  spec.seconds = 3.0;
  return spec;
}

TEST_F(InputFileTest, StartPositionSeeksAndSetsTheOffset) {
  const fs::path clip = fixtures::MakeClip(TransportStreamSpec());
  engine.ParseOption("ss", "1.5");
  Open(clip);
  AVFormatContext* input = engine.Options.InputFiles[0].Context.get();
  const int64_t start = input->start_time;
  ASSERT_GT(start, 0);
  EXPECT_EQ(engine.Options.InputFileTsOffset[0], -(1500000 + start));
  EXPECT_EQ(engine.Options.StartTime, 0);

  // The seek went backwards to a key frame, but not back to the beginning.
  AVPacket* packet = av_packet_alloc();
  ASSERT_EQ(av_read_frame(input, packet), 0);
  const AVStream* stream = input->streams[packet->stream_index];
  const double at = static_cast<double>(packet->dts - stream->start_time) * av_q2d(stream->time_base);
  EXPECT_GT(at, 0.5);
  EXPECT_LE(at, 1.5);
  av_packet_free(&packet);

  // Without a start position the offset only undoes the file's start time.
  Open(clip);
  EXPECT_EQ(engine.Options.InputFileTsOffset[1], -start);
}

TEST_F(InputFileTest, CopyTsKeepsOnlyTheGivenOffset) {
  engine.ParseOption("copyts", "");
  engine.ParseOption("itsoffset", "2");
  engine.ParseOption("ss", "1");
  Open(fixtures::MakeClip(TransportStreamSpec()));
  EXPECT_EQ(engine.Options.InputFileTsOffset[0], 2000000);
  EXPECT_EQ(engine.Options.StartTime, 0);
}

TEST_F(InputFileTest, SourceSettingsComeFromTheLastStreamOfEachKind) {
  fixtures::ClipSpec wide;  // 352x288 pixels of 12:11 show at 4:3
  wide.name = "sar";
  wide.width = 352;
  wide.height = 288;
  wide.sampleAspect = {12, 11};
  wide.frameRate = {30000, 1001};
  wide.noAudio = true;
  wide.seconds = 0.5;

  Open(fixtures::TwoAudioStreams());
  EXPECT_EQ(engine.Options.FrameWidth, 320);
  EXPECT_EQ(engine.Options.FrameHeight, 240);
  EXPECT_FLOAT_EQ(engine.Options.FrameAspectRatio, 4.0f / 3.0f);  // no sample aspect: width / height
  EXPECT_EQ(engine.Options.FramePixFmt, AV_PIX_FMT_YUV420P);
  EXPECT_EQ(engine.Options.FrameRate.num, 25 * engine.Options.FrameRate.den);
  EXPECT_EQ(engine.Options.AudioChannels, 1);  // the second track is mono 22.05 kHz
  EXPECT_EQ(engine.Options.AudioSampleRate, 22050);

  Open(fixtures::MakeClip(wide));
  EXPECT_EQ(engine.Options.FrameWidth, 352);
  EXPECT_FLOAT_EQ(engine.Options.FrameAspectRatio, 4.0f / 3.0f);
  EXPECT_EQ(engine.Options.FrameRate.num * 1001, 30000 * engine.Options.FrameRate.den);
  EXPECT_EQ(engine.Options.AudioChannels, 1);  // no audio here: the first file's values stay
  const AVCodecContext* video = engine.Options.InputFiles[1].StreamCodecs[0].get();
  EXPECT_EQ(av_cmp_q(video->time_base, AVRational{1001, 30000}), 0);  // one tick per frame
}

TEST_F(InputFileTest, TotalDurationIsTheLongestOfLimitAndInputs) {
  fixtures::ClipSpec longer = fixtures::PcmWavSpec();
  longer.name = "pcm-3s";
  longer.seconds = 3.0;
  longer.audio.sampleRate = 8000;
  longer.audio.channels = 1;

  engine.ParseOption("t", "1");
  EXPECT_EQ(engine.Options.TotalDurationMs, 1000);
  Open(fixtures::MakeClip(longer));
  EXPECT_GE(engine.Options.TotalDurationMs, 3000);
  EXPECT_LT(engine.Options.TotalDurationMs, 3200);
  const int afterLonger = engine.Options.TotalDurationMs;
  Open(fixtures::PcmWav());  // 2 s: shorter, changes nothing
  EXPECT_EQ(engine.Options.TotalDurationMs, afterLonger);

  TCustomFFmpeg other;
  other.Reset();
  other.ParseOption("t", "10");
  ASSERT_TRUE(other.OpenInputFile(fixtures::PcmWav().string())) << other.LastErrorMessage;
  EXPECT_EQ(other.Options.TotalDurationMs, 10000);
}

TEST_F(InputFileTest, FileWithoutDurationLeavesTheTotalUnknown) {
  Open(fixtures::NoDuration());
  EXPECT_EQ(engine.Options.TotalDurationMs, -1);
}

// A video stream with no frames: no decoder ever tells its pixel format.
fixtures::ClipSpec NoFramesSpec(const std::string& extension) {
  fixtures::ClipSpec spec;
  spec.name = "no-frames";
  spec.container = "avi";
  spec.extension = extension;
  spec.noAudio = true;
  spec.seconds = 0;
  return spec;
}

TEST_F(InputFileTest, RealMediaNamesMeanPlanarYuvWhenThePixelFormatIsUnknown) {
  const struct {
    const char* extension;
    int pixelFormat;
  } cases[] = {
      {"rm", AV_PIX_FMT_YUV420P}, {"RMVB", AV_PIX_FMT_YUV420P}, {"rmv", AV_PIX_FMT_YUV420P},
      {"avi", AV_PIX_FMT_NONE},   {"rmvb2", AV_PIX_FMT_NONE},   {"mr", AV_PIX_FMT_NONE},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extension);
    ASSERT_TRUE(engine.OpenInputFile(fixtures::MakeClip(NoFramesSpec(c.extension)).string()))
        << engine.LastErrorMessage;
    EXPECT_EQ(engine.Options.FramePixFmt, c.pixelFormat);
    EXPECT_EQ(engine.Options.InputFiles[engine.Options.InputFileCount - 1].StreamCodecs[0]->pix_fmt, c.pixelFormat);
  }
}

TEST_F(InputFileTest, DisabledKindsAreDiscardedByTheDemuxer) {
  engine.ParseOption("vn", "");
  engine.ParseOption("an", "");
  Open(fixtures::Mpeg4Mp3Avi());
  const AVFormatContext* input = engine.Options.InputFiles[0].Context.get();
  EXPECT_EQ(input->streams[0]->discard, AVDISCARD_ALL);
  EXPECT_EQ(input->streams[1]->discard, AVDISCARD_ALL);
  EXPECT_EQ(engine.Options.VideoDisable, 1);  // still meant for the output
}

TEST_F(InputFileTest, MoreInputsThanTheTableHoldsAreRefused) {
  const std::string clip = fixtures::PcmWav().string();
  for (int i = 0; i < engine::MaxFiles; ++i) ASSERT_TRUE(engine.OpenInputFile(clip)) << i;
  EXPECT_FALSE(engine.OpenInputFile(clip));
  EXPECT_EQ(engine.LastErrorMessage, "Too many input files (at most 20)");
  EXPECT_EQ(engine.Options.InputFileCount, engine::MaxFiles);
}

}  // namespace
}  // namespace enginetest
