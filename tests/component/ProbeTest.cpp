// The media probe on real files: audio-only, video, several video streams,
// no container duration, missing and unknown inputs, bad stream indexes, and
// the log lines it writes.
#include <climits>
#include <filesystem>

#include "ComponentTest.h"
#include "Fixtures.h"
#include "MultiVideoClip.h"
#include "TaggedMedia.h"
#include "binding/Libraries.h"

namespace componenttest {
namespace {

using component::TProbeFileInfo;
using component::TProbeVideoInfo;

// Exercises the converter's media probe on generated and fixture files, one test per case: a test
// loads a file, then reads the stream counts, the first-stream indexes and the file and video
// info. A failed load, a closed file or nothing loaded leaves the counts at -1 and the info at its
// reset values. Getting info for a bad stream index, a non-video stream or no file writes one
// library log line with no task index. The last test needs a process where the codec libraries
// were never loaded, so it skips itself otherwise.
class ProbeTest : public ComponentTest {
 protected:
  // Each call reaches the same probe owned by the fixture's converter, so a LoadFile replaces
  // whatever the previous one in the same test left open.
  component::TAVProbe& Probe() { return converter->Probe(); }
  // Reset values a getter leaves when it has nothing to report: -1 for every number, -1.0f for the
  // aspect ratio and an empty codec name.
  void ExpectVideoInfoUnset(const TProbeVideoInfo& info) {
    EXPECT_EQ(info.Width, -1);
    EXPECT_EQ(info.Height, -1);
    EXPECT_EQ(info.FrameRateNum, -1);
    EXPECT_EQ(info.FrameRateDen, -1);
    EXPECT_EQ(info.AspectRatio, -1.0f);
    EXPECT_EQ(info.CodecName[0], '\0');
  }
  // The probe's lines come through the library log with no task.
  void ExpectLogged(const std::string& text, component::TLogLevel level) {
    // Exactly one matching line is required; the ASSERT returns only from this helper, and index
    // -1 marks a line that belongs to no task.
    const auto lines = events.LogsWithText(text);
    ASSERT_EQ(lines.size(), 1u) << text;
    EXPECT_EQ(lines[0].index, -1);
    EXPECT_EQ(lines[0].level, level);
  }
};

TEST_F(ProbeTest, AVideoFileReportsItsFirstVideoStream) {
  ASSERT_TRUE(Probe().LoadFile(fixtures::VideoOnlyMp4().string())) << Probe().LastErrMsg();
  EXPECT_EQ(Probe().StreamCount(), 1);
  EXPECT_EQ(Probe().VideoStreamCount(), 1);
  EXPECT_EQ(Probe().AudioStreamCount(), 0);
  EXPECT_EQ(Probe().FirstVideoStream(), 0);
  EXPECT_EQ(Probe().FirstAudioStream(), -1);
  TProbeVideoInfo info;
  Probe().GetVideoInfo(info);
  EXPECT_EQ(info.Width, 320);
  EXPECT_EQ(info.Height, 240);
  // Comparing the ratio lets 25/1 and 50/2 both give exactly 25.0.
  EXPECT_EQ(info.FrameRateNum * 1.0 / info.FrameRateDen, 25.0);
  EXPECT_STREQ(info.CodecName, "mpeg4");
  EXPECT_EQ(info.PixelFormat, AV_PIX_FMT_YUV420P);
  // Stream times in microseconds: about the clip's two seconds.
  EXPECT_NEAR(info.DurationRescaled, 2000000, 100000);
  TProbeFileInfo file;
  Probe().GetFileInfo(file);
  EXPECT_NEAR(file.Duration, 2000000, 100000);
}

// What the window's row shows is the picture as the conversion makes it: a
// phone clip stored on its side is upright, and a song's cover is no video.
TEST_F(ProbeTest, ATurnedClipIsUprightAndACoverIsNoVideo) {
  fixtures::ClipSpec phone;
  phone.name = "probe-turned";
  phone.width = 320;
  phone.height = 180;
  phone.sampleAspect = {1, 1};
  phone.displayRotation = 90;
  ASSERT_TRUE(Probe().LoadFile(fixtures::MakeClip(phone).string())) << Probe().LastErrMsg();
  TProbeVideoInfo info;
  Probe().GetVideoInfo(info);
  // Stored as 320x180 with a 90-degree display rotation, the reported picture swaps to 180x320, so
  // the aspect ratio is 180/320 = 0.5625.
  EXPECT_EQ(info.Width, 180);
  EXPECT_EQ(info.Height, 320);
  EXPECT_NEAR(info.AspectRatio, 180.0 / 320.0, 1e-3);

  // Written to the temp folder rather than outputDir, so the test removes it itself at the end.
  const std::filesystem::path song = std::filesystem::temp_directory_path() / "quorvane-probe-cover.mp3";
  fixtures::ClipSpec mp3;
  mp3.name = "probe-song";
  mp3.extension = "mp3";
  mp3.noVideo = true;
  mp3.audio.codec = "mp3";
  // The attached cover JPEG makes a second stream, which is why the file counts two streams yet no
  // video stream.
  fixtures::Remux(fixtures::MakeClip(mp3), song, {{"title", "Song"}}, {}, fixtures::CoverJpeg());
  ASSERT_TRUE(Probe().LoadFile(song.string())) << Probe().LastErrMsg();
  EXPECT_EQ(Probe().StreamCount(), 2);
  EXPECT_EQ(Probe().VideoStreamCount(), 0);
  EXPECT_EQ(Probe().FirstVideoStream(), -1);
  EXPECT_EQ(Probe().AudioStreamCount(), 1);
  // Closed before the remove so the probe no longer has the file open.
  Probe().CloseFile();
  std::filesystem::remove(song);
}

TEST_F(ProbeTest, AnAudioOnlyFileHasNoVideoStream) {
  ASSERT_TRUE(Probe().LoadFile(fixtures::AacM4a().string())) << Probe().LastErrMsg();
  EXPECT_EQ(Probe().VideoStreamCount(), 0);
  EXPECT_EQ(Probe().FirstVideoStream(), -1);
  EXPECT_EQ(Probe().AudioStreamCount(), 1);
  EXPECT_EQ(Probe().FirstAudioStream(), 0);
  TProbeVideoInfo info;
  Probe().GetVideoInfo(info);
  ExpectVideoInfoUnset(info);
  ExpectLogged("no video stream.", component::llError);
}

TEST_F(ProbeTest, SeveralVideoStreamsReportTheLowestIndexedAndBadIndexesAreLogged) {
  // The clip's three streams hold video at indexes 1 and 2; the 160x120 stream at 1 is the
  // lowest-indexed video and so the default for GetVideoInfo.
  ASSERT_TRUE(Probe().LoadFile(MultiVideoClip(outputDir).string())) << Probe().LastErrMsg();
  EXPECT_EQ(Probe().StreamCount(), 3);
  EXPECT_EQ(Probe().VideoStreamCount(), 2);
  EXPECT_EQ(Probe().FirstVideoStream(), 1);
  TProbeVideoInfo info;
  Probe().GetVideoInfo(info);
  EXPECT_EQ(info.Width, 160);
  EXPECT_EQ(info.Height, 120);
  Probe().GetVideoStreamInfo(2, info);
  EXPECT_EQ(info.Width, 320);

  // Index 3 equals StreamCount, one past the last stream; index 0 exists but is not video. Both
  // reset the info and log an error line.
  Probe().GetVideoStreamInfo(3, info);
  ExpectVideoInfoUnset(info);
  ExpectLogged("stream index #3 is invalid.", component::llError);
  Probe().GetVideoStreamInfo(0, info);
  ExpectVideoInfoUnset(info);
  ExpectLogged("stream #0 is not video stream.", component::llError);
}

TEST_F(ProbeTest, AFileWithoutContainerDurationReportsTheNoValueMarker) {
  ASSERT_TRUE(Probe().LoadFile(fixtures::NoDuration().string())) << Probe().LastErrMsg();
  TProbeFileInfo file;
  Probe().GetFileInfo(file);
  // A missing container duration gives INT64_MIN, unlike the -1 returned when no file is loaded.
  EXPECT_EQ(file.Duration, INT64_MIN);
}

TEST_F(ProbeTest, FailedLoadsLeaveTheProbeEmptyAndTheirTextStays) {
  ASSERT_TRUE(Probe().LoadFile(fixtures::VideoOnlyMp4().string()));
  const std::string missing = (outputDir / "missing.mp4").string();
  EXPECT_FALSE(Probe().LoadFile(missing));
  EXPECT_EQ(Probe().LastErrMsg(), missing + ": no such file or directory");
  // The failed load also drops the file that was open before it.
  EXPECT_FALSE(Probe().Loaded());
  EXPECT_EQ(Probe().StreamCount(), -1);
  EXPECT_EQ(Probe().FirstVideoStream(), -1);

  // A later successful load keeps the text; the next failure replaces it.
  ASSERT_TRUE(Probe().LoadFile(fixtures::AacM4a().string()));
  EXPECT_EQ(Probe().LastErrMsg(), missing + ": no such file or directory");
  EXPECT_FALSE(Probe().LoadFile(fixtures::VideoOnlyMp4().string(), "no-such-demuxer"));
  EXPECT_EQ(Probe().LastErrMsg(), "Unknown input format: no-such-demuxer");
  EXPECT_FALSE(Probe().LoadFile(fixtures::GarbageFile().string()));
  EXPECT_FALSE(Probe().LastErrMsg().empty());
  EXPECT_NE(Probe().LastErrMsg(), "Unknown input format: no-such-demuxer");
}

TEST_F(ProbeTest, AForcedFormatIsKeptUntilTheFileIsClosed) {
  ASSERT_TRUE(Probe().LoadFile(fixtures::VideoOnlyMp4().string(), "mp4")) << Probe().LastErrMsg();
  EXPECT_EQ(Probe().FormatName(), "mp4");
  Probe().CloseFile();
  Probe().CloseFile();  // nothing open: harmless
  EXPECT_EQ(Probe().FormatName(), "");
  EXPECT_EQ(Probe().StreamCount(), -1);
  EXPECT_EQ(Probe().VideoStreamCount(), -1);
}

TEST_F(ProbeTest, InfoWithNothingLoadedIsLoggedAndKeepsTheResetValues) {
  TProbeFileInfo file;
  // Seeded with non-reset values to show the getters clear the struct before finding that nothing
  // is loaded.
  file.BitRate = 123;
  Probe().GetFileInfo(file);
  EXPECT_EQ(file.BitRate, -1);
  EXPECT_EQ(file.Duration, -1);
  EXPECT_EQ(file.Title[0], '\0');
  TProbeVideoInfo info;
  info.Width = 5;
  Probe().GetVideoInfo(info);
  ExpectVideoInfoUnset(info);
  const auto lines = events.LogsWithText("file not loaded.");
  // One line per getter, logged at info level rather than error.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].level, component::llInfo);
}

TEST_F(ProbeTest, ContainerMetadataIsReported) {
  fixtures::ClipSpec spec = fixtures::AacM4aSpec();
  spec.name = "tagged";
  spec.metadata = {{"title", "Probe title"}, {"album", "An album"}, {"date", "2008-05-01"}, {"track", "3/12"}};
  ASSERT_TRUE(Probe().LoadFile(fixtures::MakeClip(spec).string())) << Probe().LastErrMsg();
  TProbeFileInfo file;
  Probe().GetFileInfo(file);
  EXPECT_STREQ(file.Title, "Probe title");
  EXPECT_STREQ(file.Album, "An album");
  // The year comes from the leading digits of "2008-05-01" and the track from "3/12", giving 2008
  // and 3.
  EXPECT_EQ(file.Year, 2008);
  EXPECT_EQ(file.Track, 3);
}

TEST(ProbeWithoutLibrariesTest, LoadingRaisesTheFirstMissingLibrary) {
  // Needs a process in which no test has loaded the libraries (as under CTest).
  if (binding::LibrariesLoaded()) GTEST_SKIP() << "the libraries are loaded in this process";
  component::TAVProbe probe;
  try {
    // The load throws before touching the file, naming the first library that is absent; FAIL only
    // runs if nothing was thrown.
    probe.LoadFile("any.mp4");
    FAIL() << "no error raised";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "LibAVCodec not loaded.");
  }
  EXPECT_FALSE(probe.Loaded());
}

}  // namespace
}  // namespace componenttest
