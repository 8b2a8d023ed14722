// Creating output files: the stream kinds, the encoder settings taken from the
// option state, the metadata, the file name checks, and what a failure leaves
// behind.
#include "tests/engine/IoTest.h"

namespace enginetest {
namespace {

namespace fs = std::filesystem;

class OutputFileTest : public IoTest {};

// The AAC-in-M4A input has only audio, so an MP4 output gets a single stream at the input's 44100
// Hz and two channels. After ac=1, the MP3 output's stream is mono.
TEST_F(OutputFileTest, StreamKindsFollowTheFormatAndTheInputs) {
  Open(fixtures::AacM4a());
  Create(Out("audio.mp4"));  // MP4 takes video, but there is none to give
  EXPECT_EQ(OutStreamTypes(0), "a");
  EXPECT_EQ(OutCodec(0, 0)->sample_rate, 44100);
  EXPECT_EQ(OutCodec(0, 0)->ch_layout.nb_channels, 2);

  engine.ParseOption("ac", "1");
  Create(Out("audio.mp3"));
  EXPECT_EQ(OutStreamTypes(1), "a");
  EXPECT_EQ(OutCodec(1, 0)->codec_id, AV_CODEC_ID_MP3);
  EXPECT_EQ(OutCodec(1, 0)->ch_layout.nb_channels, 1);
}

// With no input opened, the format alone picks the streams: MP4 gets video then audio, and WAV
// gets 16-bit little-endian PCM audio.
TEST_F(OutputFileTest, WithoutInputTheFormatDecides) {
  Create(Out("both.mp4"));
  EXPECT_EQ(OutStreamTypes(0), "va");
  Create(Out("sound.wav"));
  EXPECT_EQ(OutStreamTypes(1), "a");
  EXPECT_EQ(OutCodec(1, 0)->codec_id, AV_CODEC_ID_PCM_S16LE);
}

// vn keeps holding after its first output. newvideo adds a video stream to the latest output,
// turning output 1 into "av", and clears VideoDisable. The third output then gets only video,
// because "an" still holds.
TEST_F(OutputFileTest, VideoDisableHoldsForEveryOutputWithoutVideo) {
  Open(fixtures::H264AacMp4());
  engine.ParseOption("vn", "");
  Create(Out("first.mp4"));
  EXPECT_EQ(OutStreamTypes(0), "a");
  EXPECT_EQ(engine.Options.VideoDisable, 1);
  Create(Out("second.mp4"));
  EXPECT_EQ(OutStreamTypes(1), "a");

  engine.ParseOption("an", "");  // a created stream clears its own flag
  engine.ParseOption("newvideo", "");
  EXPECT_EQ(engine.Options.VideoDisable, 0);
  Create(Out("third.mp4"));
  EXPECT_EQ(OutStreamTypes(1), "av");
  EXPECT_EQ(OutStreamTypes(2), "v");
  EXPECT_EQ(engine.Options.AudioDisable, 1);  // no audio stream was created to clear it
}

// The encoder's size adds the pads to the picture: 320 + 8 = 328 wide and 200 + 20 + 20 = 240
// high.
TEST_F(OutputFileTest, EncoderSizeIncludesThePads) {
  engine.ParseOption("s", "320x200");
  engine.ParseOption("padtop", "20");
  engine.ParseOption("padbottom", "20");
  engine.ParseOption("padleft", "8");
  Create(Out("padded.mp4"));
  EXPECT_EQ(OutCodec(0, 0)->width, 328);
  EXPECT_EQ(OutCodec(0, 0)->height, 240);
  EXPECT_EQ(engine.Options.FrameHeight, 200);  // the option state keeps the picture's size
}

// The sample aspect is aspect * height / width, reduced. For example, 720x576 at 16:9 gives 16*576
// / (9*720) = 9216/6480 = 64/45. An empty aspect gives 0/1. Both the codec context and the stream
// must carry the value.
TEST_F(OutputFileTest, SampleAspectMakesThePictureShowAtTheAspectRatio) {
  const struct {
    const char* size;
    const char* aspect;
    AVRational sar;
  } cases[] = {
      {"320x240", "4:3", {1, 1}},   {"720x576", "16:9", {64, 45}}, {"720x480", "4:3", {8, 9}},
      {"720x480", "16:9", {32, 27}}, {"352x288", "1.85", {221, 146}}, {"640x480", "", {0, 1}},
  };
  int file = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.size) + " " + c.aspect);
    // Cleared before each case so the empty-aspect case does not keep the previous case's ratio.
    engine.Options.FrameAspectRatio = 0;
    engine.ParseOption("s", c.size);
    engine.ParseOption("aspect", c.aspect);
    Create(Out("sar" + std::to_string(file) + ".mp4"));
    EXPECT_EQ(OutCodec(file, 0)->sample_aspect_ratio.num, c.sar.num);
    EXPECT_EQ(OutCodec(file, 0)->sample_aspect_ratio.den, c.sar.den);
    EXPECT_EQ(av_cmp_q(OutContext(file)->streams[0]->sample_aspect_ratio, c.sar), 0);
    ++file;
  }
}

// The time base is the inverse of the snapped rate. For mpeg2video, 27 lies nearer 25 than 30. For
// mpeg1video, 100 falls to 60, and 49/2 = 24.5 lies equally near 24 and 25.
TEST_F(OutputFileTest, FrameRateSnapsToTheNearestRateTheEncoderLists) {
  const struct {
    const char* codec;
    const char* rate;
    AVRational timeBase;
  } cases[] = {
      {"mpeg2video", "29.97", {1001, 30000}},
      {"mpeg2video", "30000/1001", {1001, 30000}},
      {"mpeg2video", "27", {1, 25}},
      {"mpeg1video", "49/2", {1, 24}},  // as near to 24 as to 25: the first listed wins
      {"mpeg1video", "100", {1, 60}},
      {"mpeg4", "12", {1, 12}},  // lists no rates: any rate goes
      {"mpeg4", "", {1, 25}},    // no rate at all
  };
  int file = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.codec) + " " + c.rate);
    // Cleared so the last case, with an empty rate, really has no rate.
    engine.Options.FrameRate = {0, 0};
    engine.ParseOption("s", "352x288");
    engine.ParseOption("r", c.rate);
    engine.ParseOption("vcodec", c.codec);
    engine.ParseOption("an", "");
    Create(Out("rate" + std::to_string(file) + ".mpg"));
    const AVRational timeBase = OutCodec(file, 0)->time_base;
    EXPECT_EQ(av_cmp_q(timeBase, c.timeBase), 0) << timeBase.num << "/" << timeBase.den;
    ++file;
  }
}

// Entries are split at "/". A positive third value becomes qscale with a quality factor of 1. A
// negative one gives qscale 0 and a quality factor of 50/100 = 0.5.
TEST_F(OutputFileTest, RateControlOverridesAreParsed) {
  engine.ParseOption("rc_override", "0,100,2/101,200,-50");
  Create(Out("rc.mp4"));
  const AVCodecContext* codec = OutCodec(0, 0);
  ASSERT_EQ(codec->rc_override_count, 2);
  EXPECT_EQ(codec->rc_override[0].start_frame, 0);
  EXPECT_EQ(codec->rc_override[0].end_frame, 100);
  EXPECT_EQ(codec->rc_override[0].qscale, 2);
  EXPECT_FLOAT_EQ(codec->rc_override[0].quality_factor, 1.0f);
  EXPECT_EQ(codec->rc_override[1].start_frame, 101);
  EXPECT_EQ(codec->rc_override[1].end_frame, 200);
  EXPECT_EQ(codec->rc_override[1].qscale, 0);
  EXPECT_FLOAT_EQ(codec->rc_override[1].quality_factor, 0.5f);
}

// The encoder settings reach the video encoder's context as numbers, given
// as option text (parsed once, by the library, into the option set) or as
// the typed settings the component fills; the stream coded with them says so.
TEST_F(OutputFileTest, EncoderSettingsReachTheEncoder) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> text;
    engine::TEncoderSettings typed;
  };
  // The typed case sets the settings directly. The text case starts from default settings and
  // fills them through ParseOption.
  engine::TEncoderSettings typed;
  typed.VideoBitRate = 700000;
  typed.BFrames = 0;
  typed.Level = 31;
  typed.ReferenceFrames = 2;
  const Case cases[] = {
      {"text", {{"vb", "900k"}, {"bf", "0"}, {"level", "30"}, {"refs", "1"}}, {}},
      {"typed", {}, typed},
  };
  // Expected values, indexed in the same order as cases.
  const int64_t bitRates[] = {900000, 700000};
  const int levels[] = {30, 31};
  const int references[] = {1, 2};
  const fixtures::MediaReport source = fixtures::Inspect(fixtures::Mpeg4Mp3Avi());
  ASSERT_NE(source.First(AVMEDIA_TYPE_VIDEO), nullptr);
  const int64_t sourceFrames = source.First(AVMEDIA_TYPE_VIDEO)->frames;
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    engine.Reset();
    Open(fixtures::Mpeg4Mp3Avi());
    engine.ParseOption("vcodec", "libx264");
    engine.ParseOption("an", "");
    // The typed settings are assigned before the text is parsed, so parsed values land in those
    // same settings.
    engine.Options.Encoder = cases[i].typed;
    for (const auto& [name, value] : cases[i].text) engine.ParseOption(name, value);  // into the same settings
    const std::string output = Out(std::string(cases[i].name) + ".mp4");
    Create(output);
    const AVCodecContext* video = OutCodec(0, 0);
    EXPECT_EQ(video->bit_rate, bitRates[i]);
    EXPECT_EQ(video->max_b_frames, 0);
    EXPECT_EQ(video->level, levels[i]);
    EXPECT_EQ(video->refs, references[i]);

    // The output is actually encoded, and the coded stream is then inspected for the same level,
    // B-frames and reference frames.
    engine.Start(false);
    ASSERT_FALSE(engine.Failed) << engine.FailMessage;
    const fixtures::MediaReport report = fixtures::Inspect(output);
    const fixtures::StreamReport* coded = report.First(AVMEDIA_TYPE_VIDEO);
    ASSERT_NE(coded, nullptr) << report.error;
    EXPECT_EQ(coded->decodeErrors, 0);
    // The AVI's timing gives the run's frame-rate keeping one duplicate.
    EXPECT_NEAR(static_cast<double>(coded->frames), static_cast<double>(sourceFrames), 1.0);
    EXPECT_EQ(coded->level, levels[i]);
    EXPECT_EQ(coded->bFrames, 0);
    EXPECT_EQ(coded->referenceFrames, references[i]);
  }
}

// Each failure before the file is stored releases what it built and creates
// no file; the options for the file are used up either way.
TEST_F(OutputFileTest, FailuresBeforeTheFileIsStoredLeaveNothing) {
  const struct {
    const char* option;
    const char* value;
    std::string file;
    std::string error;
  } cases[] = {
      {nullptr, nullptr, "out.nosuchext", "Unable to find a suitable output format for '%s'"},
      {"vcodec", "nosuch", "out.mp4", "new_video_stream fail: Unknown encoder 'nosuch'"},
      {"vcodec", "aac", "out.mp4", "new_video_stream fail: Invalid encoder type 'aac'"},
      {"acodec", "mpeg4", "out.mp4", "new_audio_stream fail: Invalid encoder type 'mpeg4'"},
      {"scodec", "nosuch", "out.mkv", "new_subtitle_stream fail: Unknown encoder 'nosuch'"},
      {"rc_override", "0,100", "out.mp4", "new_video_stream fail: error parsing rc_override"},
      {"rc_override", "5", "out.mp4", "new_video_stream fail: error parsing rc_override"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.error);
    engine.Reset();  // a failed setup ends its task: the next one starts afresh
    engine.ParseOption("f", "mpegts");  // read by the input side only here
    // The forced format is taken off the output side, so the file name chooses the output format.
    // The input side keeps mpegts, so the test can check it is used up even on failure.
    engine.Options.ForcedOutputFormat = nullptr;
    if (c.option) engine.ParseOption(c.option, c.value);
    const std::string path = Out(c.file);
    EXPECT_FALSE(engine.OpenOutputFile(path));
    std::string error = c.error;
    // The expected message holds "%s" where the output path goes, and the path is substituted in.
    if (const size_t at = error.find("%s"); at != std::string::npos) error.replace(at, 2, path);
    EXPECT_EQ(engine.LastErrorMessage, error);
    EXPECT_EQ(engine.Options.OutputFileCount, 0);
    EXPECT_EQ(engine.Options.OutputFiles[0].Context, nullptr);
    EXPECT_EQ(engine.Options.ForcedInputFormat, nullptr);  // used up all the same
    EXPECT_FALSE(fs::exists(path));
  }
}

// A PNG name with no frame-number pattern is refused with the EDOM open error, and no file is
// left. With "%03d" in the name, the output opens with one video stream.
TEST_F(OutputFileTest, ImageSequenceNameNeedsAFrameNumber) {
  const std::string bare = Out("frame.png");
  EXPECT_FALSE(engine.OpenOutputFile(bare));
  EXPECT_EQ(engine.LastErrorMessage, engine::TCustomFFmpeg::FormatOpenError(bare, AVERROR(EDOM)));
  EXPECT_FALSE(fs::exists(bare));
  engine.FreeResources();  // the stored context is released once

  engine.Reset();
  Create(Out("frame%03d.png"));
  EXPECT_EQ(OutStreamTypes(0), "v");
}

// A missing folder fails when the file is opened, after the output context exists, so
// FreeResources must run before checking that nothing was written.
TEST_F(OutputFileTest, FolderThatDoesNotExistCannotBeOpened) {
  const std::string path = Out("no/such/folder/out.mp4");
  EXPECT_FALSE(engine.OpenOutputFile(path));
  EXPECT_EQ(engine.LastErrorMessage, "Could not open '" + path + "'");
  engine.FreeResources();
  EXPECT_FALSE(fs::exists(path));
}

// The input is the same file however either name is spelled: the library's
// "file:" protocol, a relative path, a symbolic link (to the file or to its
// folder), a hard link.
TEST_F(OutputFileTest, OutputNamingAnOpenedInputIsRefusedAndTheInputKept) {
  // Builds a symbolic link, a hard link and a folder link that all reach the same copied input,
  // and keeps its bytes to show later that it was never written.
  const fs::path input = dir / "mine.mp4";
  fs::copy_file(fixtures::H264AacMp4(), input);
  fs::create_symlink(input, dir / "link.mp4");
  fs::create_hard_link(input, dir / "hard.mp4");
  fs::create_directory_symlink(dir, dir / "folder");
  const std::string before = Bytes(input);
  const std::string relative = fs::relative(input).string();
  // The input is opened once by its plain path and once by a relative "file:" name. Every spelling
  // of the same file must be refused either way.
  for (const std::string& opened : {input.string(), "file:" + relative}) {
    SCOPED_TRACE(opened);
    engine.Reset();
    Open(opened);
    for (const std::string& name :
         {input.string(), (dir / "." / "mine.mp4").string(), "file:" + input.string(), "file:" + relative,
          relative, (dir / "link.mp4").string(), "file:" + (dir / "link.mp4").string(), (dir / "hard.mp4").string(),
          (dir / "folder" / "mine.mp4").string()}) {
      EXPECT_FALSE(engine.OpenOutputFile(name)) << name;
      EXPECT_EQ(engine.LastErrorMessage, "Output file '" + name + "' is an input file and would be overwritten");
    }
    // The check holds under a forced format too, and counts no output. A different file is
    // accepted, and the input's bytes stay unchanged.
    engine.ParseOption("f", "mov");  // a forced format changes nothing
    EXPECT_FALSE(engine.OpenOutputFile(input.string()));
    EXPECT_EQ(engine.Options.OutputFileCount, 0);
    EXPECT_TRUE(engine.OpenOutputFile("file:" + (dir / "other.mp4").string())) << engine.LastErrorMessage;
    engine.FreeResources();
    EXPECT_EQ(Bytes(input), before);
  }
}

// An existing file of that name is truncated to zero bytes. With nothing written, FreeResources
// deletes it.
TEST_F(OutputFileTest, EmptyOutputIsDeletedWhenTheEngineFreesItsResources) {
  const std::string path = Out("empty.mp4");
  {
    std::ofstream earlier(path);
    earlier << "an older file of that name";
  }
  Create(path);
  EXPECT_EQ(fs::file_size(path), 0u);  // overwritten without asking
  engine.FreeResources();
  EXPECT_FALSE(fs::exists(path));
}

// An input that does not open stops the task; its output never appears.
TEST_F(OutputFileTest, TaskWhoseInputFailedLeavesNoOutput) {
  // A garbage input fails to open. Start then fails, asking for an input, and the created output
  // is removed.
  EXPECT_FALSE(engine.OpenInputFile(fixtures::GarbageFile().string()));
  const std::string path = Out("never.mp4");
  Create(path);
  engine.Start(false);
  EXPECT_TRUE(engine.Failed);
  EXPECT_EQ(engine.FailMessage, "Must supply at least one input file");
  EXPECT_FALSE(fs::exists(path));
}

// h263 refuses the 320x240 picture, so the run fails and the output it created is removed.
TEST_F(OutputFileTest, ConversionThatFailsLeavesNoEmptyOutput) {
  Open(fixtures::H264AacMp4());
  engine.ParseOption("vcodec", "h263");  // takes no 320x240 picture
  const std::string path = Out("failed.3gp");
  Create(path);
  engine.Start(false);
  EXPECT_TRUE(engine.Failed);
  EXPECT_FALSE(fs::exists(path)) << engine.FailMessage;
}

// The containers of the catalogue: MP4 and M4V/M4A (iTunes atoms), MP3 (ID3).
TEST_F(OutputFileTest, MetadataReachesTheKeysAnApplePlayerReads) {
  // Only the MP4 keeps its video. "t" 0.5 keeps each run short.
  for (const char* name : {"tagged.mp4", "tagged.m4v", "tagged.m4a", "tagged.mp3"}) {
    SCOPED_TRACE(name);
    engine.Reset();
    Open(fixtures::H264AacMp4());
    engine.ParseOption("title", "A Title");
    engine.ParseOption("author", "An Artist");
    engine.ParseOption("album", "An Album");
    engine.ParseOption("genre", "Jazz");
    engine.ParseOption("comment", "A Comment");
    engine.ParseOption("copyright", "(c) Vantrelle");
    engine.Options.Year = 2008;
    engine.Options.Track = 7;
    engine.ParseOption("t", "0.5");
    if (std::string(name) != "tagged.mp4") engine.ParseOption("vn", "");
    const std::string path = Out(name);
    Create(path);
    engine.Start(false);
    ASSERT_FALSE(engine.Failed) << engine.FailMessage;

    const fixtures::MediaReport report = fixtures::Inspect(path);
    ASSERT_TRUE(report.opened) << report.error;
    // author is read back as "artist", Year as "date" and Track as "track".
    const std::map<std::string, std::string> expected = {
        {"title", "A Title"},     {"artist", "An Artist"},        {"album", "An Album"}, {"genre", "Jazz"},
        {"comment", "A Comment"}, {"copyright", "(c) Vantrelle"}, {"date", "2008"},      {"track", "7"},
    };
    for (const auto& [key, value] : expected) {
      const auto found = report.metadata.find(key);
      if (found == report.metadata.end()) {
        ADD_FAILURE() << "no " << key;
        continue;
      }
      EXPECT_EQ(found->second, value) << key;
    }
  }
}

// The old name libfaac still creates an AAC stream, and AudioCodecName is empty once the output
// exists.
TEST_F(OutputFileTest, OldEncoderNamesResolveToTodaysEncoders) {
  Open(fixtures::PcmWav());
  engine.ParseOption("acodec", "libfaac");
  Create(Out("sound.m4a"));
  EXPECT_EQ(OutCodec(0, 0)->codec_id, AV_CODEC_ID_AAC);
  EXPECT_EQ(engine.Options.AudioCodecName, nullptr);
}

// MaxFiles outputs to "-" with the null format are accepted. The next one is refused with the
// limit of 20 in its message, and its file is never created.
TEST_F(OutputFileTest, MoreOutputsThanTheTableHoldsAreRefused) {
  for (int i = 0; i < engine::MaxFiles; ++i) {
    engine.ParseOption("f", "null");  // writes no file
    ASSERT_TRUE(engine.OpenOutputFile("-")) << engine.LastErrorMessage;
  }
  EXPECT_FALSE(engine.OpenOutputFile(Out("one-more.mp4")));
  EXPECT_EQ(engine.LastErrorMessage, "Too many output files (at most 20)");
  EXPECT_FALSE(fs::exists(Out("one-more.mp4")));
}

}  // namespace
}  // namespace enginetest
