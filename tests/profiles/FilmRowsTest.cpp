// The film tracks through the real rows: a film as people have it (an MKV
// with 5.1 AC-3 in French, English SubRip subtitles and chapters) into
// today's Apple rows and an Apple TV entry. Each output, decoded to its end,
// has the row's sound tracks (codec, channels, the one played first), the
// timed text with its language, the chapters with their titles, and was
// verified for its player.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuilderSetup.h"
#include "Fixtures.h"
#include "profiles/OutputFormats.h"
#include "profiles/TaskBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace profiles;

fixtures::ClipSpec Film() {
  fixtures::ClipSpec s;
  s.name = "film-row-source";
  s.extension = "mkv";
  s.videoCodec = "mpeg4";
  s.width = 320;
  s.height = 180;
  s.frameRate = {24, 1};
  s.seconds = 1.2;
  s.audio = {"ac3", 48000, 6, "5.1", 384000};
  s.audio.language = "fra";
  s.subtitleCodec = "subrip";
  s.subtitleLanguage = "eng";
  s.chapters = 2;
  return s;
}

struct FilmRowCase {
  const char* entry;
  std::vector<std::string> soundCodecs;  // in order; the first is played first
  int surroundKbps = 0;  // the surround track's rate: the source's 384 when copied, 640 encoded
};

void PrintTo(const FilmRowCase& c, std::ostream* os) { *os << c.entry; }

const FilmRowCase kFilmRows[] = {
    {"Apple TV HD (1080p H.264, surround) (*.mp4)", {"aac", "ac3"}, 384},  // the AC-3 copied
    {"Apple TV 4K & iPhone (HEVC) (*.mp4)", {"aac", "eac3"}, 640},
    {"iPhone & iPad (1080p H.264) (*.mp4)", {"aac"}},
    {"Apple TV H264 (640 x 480) (*.mp4)", {"aac"}},
};

class FilmRows : public ::testing::TestWithParam<FilmRowCase>, public BuilderSetup {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenBuilder("film-rows"));
    if (!fixtures::HasEncoder("libx265")) GTEST_SKIP() << "no libx265 in this libavcodec";
    settings.Overwrite = true;
  }
  void TearDown() override { CloseBuilder(); }
};

TEST_P(FilmRows, OutputHasTheRowsTracksAndIsVerified) {
  const FilmRowCase& c = GetParam();
  controls.OutputFormat.SetItemIndex(controls.OutputFormat.IndexOf(c.entry));
  ASSERT_TRUE(ComboOutputFormatChange(controls));
  const fs::path input = fixtures::MakeClip(Film());
  TBuiltTask built;
  ASSERT_NO_FATAL_FAILURE(ConvertWithBuilder(input, built));
  const component::TFFmpeg& task = converter.Task(built.TaskIndex);
  EXPECT_TRUE(task.Verification.Done && task.Verification.Passed) << task.Verification.Failure;

  const fixtures::MediaReport report = fixtures::Inspect(built.OutputFile);
  ASSERT_TRUE(report.opened) << report.error;
  EXPECT_TRUE(report.error.empty()) << report.error;
  std::vector<const fixtures::StreamReport*> sound;
  const fixtures::StreamReport* subtitles = nullptr;
  for (const auto& stream : report.streams) {
    EXPECT_EQ(stream.decodeErrors, 0) << stream.index;
    if (stream.type == AVMEDIA_TYPE_AUDIO) sound.push_back(&stream);
    if (stream.type == AVMEDIA_TYPE_SUBTITLE && !subtitles) subtitles = &stream;
  }
  ASSERT_EQ(sound.size(), c.soundCodecs.size());
  for (size_t t = 0; t < sound.size(); ++t) {
    EXPECT_EQ(sound[t]->codecName, c.soundCodecs[t]) << t;
    EXPECT_EQ(sound[t]->channels, t == 0 ? 2 : 6) << t;
    EXPECT_EQ(sound[t]->isDefault, t == 0) << t;
    EXPECT_EQ(sound[t]->language, "fra") << t;
    EXPECT_NEAR(static_cast<double>(sound[t]->decodedSamples) / sound[t]->sampleRate, 1.2, 0.05) << t;
  }
  if (sound.size() > 1) {
    const double kbps = static_cast<double>(sound[1]->bytes) * 8 / 1.2 / 1000;
    EXPECT_NEAR(kbps, c.surroundKbps, c.surroundKbps * 0.1);
  }
  ASSERT_NE(subtitles, nullptr);
  EXPECT_EQ(subtitles->codecName, "mov_text");
  EXPECT_EQ(subtitles->language, "eng");
  EXPECT_EQ(subtitles->frames, 2);
  ASSERT_EQ(report.chapters.size(), 2u);
  EXPECT_EQ(report.chapters[0].title, "Chapter 1");
  EXPECT_EQ(report.chapters[1].title, "Chapter 2");
  EXPECT_NEAR(report.chapters[1].start, 0.6, 0.01);
}

INSTANTIATE_TEST_SUITE_P(FilmTracks, FilmRows, ::testing::ValuesIn(kFilmRows));

}  // namespace
