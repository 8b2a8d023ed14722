// Every MP4, M4A and MOV output has its index before its media data (the
// muxer's second pass), so it starts playing before it is fully read, and
// still decodes to the source's length.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "BuilderSetup.h"
#include "Fixtures.h"
#include "engine/verify/Mp4Index.h"
#include "profiles/FillComboOutputFormat.h"
#include "profiles/OutputFormats.h"
#include "profiles/TaskBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace profiles;

// The catalogue's MP4 and M4A entries, and the table's MOV and 3GP rows.
std::vector<std::string> Mp4FamilyCaptions() {
  // Keeps each catalogue caption whose table row has container MP4 or M4A and a Profile below 71,
  // then always appends the MOV and 3GP captions, which the test selects by adding them to the
  // list.
  std::vector<std::string> captions;
  for (const std::string& caption : CatalogueCaptions()) {
    const TFormatRow* row = FindOutputFormat(caption);
    const std::string container = row ? row->Container : "";
    // The null check on row is enough here: a missing row gives an empty container, which fails
    // both comparisons, so row->Profile is only read when row is non-null.
    if ((container == "MP4" || container == "M4A") && row->Profile < 71) captions.push_back(caption);
  }
  captions.push_back("MOV - QuickTime Video (*.mov)");
  captions.push_back("3GP - Mobile Video Format (*.3gp)");
  return captions;
}

// Each parameter opens its own builder under "index". Overwrite is set so a rerun replaces the
// earlier output file instead of stopping on it.
class IndexAtFront : public ::testing::TestWithParam<std::string>, public BuilderSetup {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenBuilder("index"));
    settings.Overwrite = true;
  }
  void TearDown() override { CloseBuilder(); }
};

TEST_P(IndexAtFront, IndexComesFirstAndTheFileStillPlaysToItsEnd) {
  const std::string caption = GetParam();
  // rfind with position 0 is a prefix test. 3GP output needs the AMR-NB encoder, so without it the
  // case is skipped rather than failed.
  if (caption.rfind("3GP", 0) == 0 && !fixtures::HasEncoder("libopencore_amrnb")) GTEST_SKIP() << "no AMR encoder";
  fixtures::ClipSpec spec;
  spec.name = "index-source";
  spec.width = 176;
  spec.height = 144;
  spec.seconds = 0.84;
  spec.audio.sampleRate = 48000;
  const fs::path input = fixtures::MakeClip(spec);
  // MOV and 3GP are not catalogue entries, so IndexOf finds nothing and ItemIndex stays negative.
  // The caption is then appended and selected again.
  controls.OutputFormat.SetItemIndex(controls.OutputFormat.IndexOf(caption));
  if (controls.OutputFormat.ItemIndex() < 0) {
    controls.OutputFormat.Add(caption);  // a table row the catalogue does not offer
    controls.OutputFormat.SetItemIndex(controls.OutputFormat.IndexOf(caption));
  }
  ASSERT_TRUE(ComboOutputFormatChange(controls));
  TBuiltTask built;
  ASSERT_NO_FATAL_FAILURE(ConvertWithBuilder(input, built));

  const engine::TMp4Index index = engine::ReadMp4Index(built.OutputFile);
  EXPECT_TRUE(index.Found);
  EXPECT_TRUE(index.AtFront) << "moov after mdat";
  const fixtures::MediaReport report = fixtures::Inspect(built.OutputFile);
  ASSERT_TRUE(report.opened) << report.error;
  EXPECT_TRUE(report.error.empty()) << report.error;
  if (const fixtures::StreamReport* video = report.First(AVMEDIA_TYPE_VIDEO)) {
    EXPECT_EQ(video->decodeErrors, 0);
    ASSERT_GT(video->frameRate.num, 0);
    // The video length is frames divided by frame rate, allowed one frame plus 1 ms of error. For
    // example, at 25 fps, 21 frames give 0.84 s, with a tolerance of 0.041 s.
    EXPECT_NEAR(static_cast<double>(video->frames) / av_q2d(video->frameRate), spec.seconds,
                1.0 / av_q2d(video->frameRate) + 0.001);
  } else {
    // Only the M4A entry may come out without a video stream; any other caption missing video
    // fails here.
    EXPECT_EQ(caption, "M4A - Mpeg4 Audio File (*.m4a)");
  }
  const fixtures::StreamReport* audio = report.First(AVMEDIA_TYPE_AUDIO);
  ASSERT_NE(audio, nullptr);
  EXPECT_EQ(audio->decodeErrors, 0);
  // Decoded samples over the output's own sample rate give the audio length, which must be within
  // 30 ms of the source's 0.84 s.
  EXPECT_NEAR(static_cast<double>(audio->decodedSamples) / audio->sampleRate, spec.seconds, 0.03);
}

INSTANTIATE_TEST_SUITE_P(Mp4Outputs, IndexAtFront, ::testing::ValuesIn(Mp4FamilyCaptions()),
                         [](const auto& info) {
                           std::string name;
                           for (char ch : info.param)
                             if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                           return name;
                         });

}  // namespace
