// The one probe of an input, passed along with the row: what it reads equals
// what the engine takes from the same file when it opens it, and the task
// builder decides from the row's facts, not from the engine.
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuilderSetup.h"
#include "Fixtures.h"
#include "engine/verify/DeviceRules.h"
#include "engine/verify/FactsReader.h"
#include "profiles/DeviceProfiles.h"
#include "profiles/OutputFormats.h"
#include "profiles/RowTexts.h"
#include "profiles/TaskBuilder.h"

namespace {

namespace fs = std::filesystem;
using namespace profiles;

class SourceFacts : public ::testing::Test, public BuilderSetup {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenBuilder("source-facts"));
    ComboOutputFormatChange(controls);
  }
  void TearDown() override { CloseBuilder(); }
  void Choose(const std::string& caption) {
    controls.OutputFormat.SetItemIndex(controls.OutputFormat.IndexOf(caption));
    ASSERT_TRUE(ComboOutputFormatChange(controls));
  }
};

fixtures::ClipSpec Video(const std::string& name, AVRational rate) {
  fixtures::ClipSpec spec;
  spec.name = "facts-" + name;
  spec.frameRate = rate;
  spec.seconds = 1.3;
  spec.audio.sampleRate = 48000;
  return spec;
}

// The "Auto" and "Original" choices rest on the probe's frame rate, size and
// shape being the engine's: on every kind of source the two read the same.
TEST_F(SourceFacts, TheProbeReadsWhatTheEngineTakes) {
  struct Case {
    fixtures::ClipSpec spec;
    AVRational rate;  // the rate both must read; {0, 0}: none; {-1, -1}: the library's guess
  };
  std::vector<Case> cases;
  cases.push_back({Video("25", {25, 1}), {25, 1}});
  cases.push_back({Video("2997", {30000, 1001}), {30000, 1001}});
  {
    Case c{Video("60-h264", {60, 1}), {60, 1}};
    c.spec.videoCodec = "libx264";
    c.spec.width = 256;
    c.spec.height = 144;
    c.spec.audio.channels = 6;
    c.spec.audio.layout = "5.1";
    cases.push_back(c);
  }
  {
    // A camera's jittering clock in a container with a fine clock: the
    // library's guess of the rate is not the clip's (42 fps here).
    Case c{Video("vfr", {30000, 1001}), {-1, -1}};
    c.spec.extension = "mkv";
    c.spec.maxBFrames = 0;
    c.spec.timestampJitterFrames = 0.3;
    cases.push_back(c);
  }
  {
    // A phone clip on its side with a pixel aspect: upright, shown 4:3 wide.
    Case c{Video("turned", {24, 1}), {24, 1}};
    c.spec.width = 240;
    c.spec.height = 320;
    c.spec.sampleAspect = {16, 9};
    c.spec.displayRotation = 270;
    cases.push_back(c);
  }
  cases.push_back({fixtures::NoDurationSpec(), {25, 1}});  // raw H.264: the rate is guessed
  cases.push_back({fixtures::Ac3SurroundSpec(), {0, 0}});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.spec.name);
    const std::string input = fixtures::MakeClip(c.spec).string();
    const TRowTexts row = ProbeRow(converter.Probe(), input);
    ASSERT_TRUE(row.Probed) << row.ProbeError;
    const component::TSourceFacts& facts = row.Source;
    EXPECT_TRUE(facts.Known);
    if (c.rate.num >= 0) {
      EXPECT_EQ(facts.FrameRateNum, c.rate.num);
      EXPECT_EQ(facts.FrameRateDen, c.rate.den);
    } else {
      EXPECT_GT(facts.FrameRateNum, 0);
      EXPECT_GT(facts.FrameRateDen, 0);
    }

    component::TInputOptions inputOptions;
    component::ResetInputOptions(inputOptions);
    const int index = converter.AddInputTask(input, &inputOptions);
    ASSERT_GE(index, 0) << converter.LastErrMsg();
    const engine::TEngineOptions& engine = converter.Task(index).Options;
    EXPECT_EQ(facts.FrameRateNum, engine.FrameRate.num);
    EXPECT_EQ(facts.FrameRateDen, engine.FrameRate.den);
    if (c.spec.noVideo) {
      EXPECT_EQ(facts.Width, 0);
      EXPECT_EQ(facts.DisplayAspect, 0.0f);
    } else {
      EXPECT_EQ(facts.Width, engine.FrameWidth);
      EXPECT_EQ(facts.Height, engine.FrameHeight);
      EXPECT_EQ(facts.DisplayAspect, engine.FrameAspectRatio);
      EXPECT_GT(facts.DisplayAspect, 0.0f);
    }
    if (!c.spec.noAudio) {
      EXPECT_EQ(facts.Channels, engine.AudioChannels);
      EXPECT_EQ(facts.SampleRate, engine.AudioSampleRate);
      EXPECT_EQ(facts.Channels, c.spec.audio.channels);
    } else {
      EXPECT_EQ(facts.Channels, 0);
    }
    if (facts.DurationUs > 0) {
      EXPECT_EQ(facts.DurationUs / 1000, engine.TotalDurationMs);
    }
    converter.ClearTaskList();
  }
  // The turned clip reads upright, 4:3 as shown.
  const TRowTexts turned = ProbeRow(converter.Probe(), fixtures::MakeClip(cases[4].spec).string());
  EXPECT_EQ(turned.Source.Width, 320);
  EXPECT_EQ(turned.Source.Height, 240);
  EXPECT_TRUE(turned.Source.Orientation.Transposed);
  EXPECT_NEAR(turned.Source.DisplayAspect, 320.0 * 9 / 16 / 240, 1e-4);
}

// The builder takes the rate and the picture from the row it is given: a
// row whose probe read 60 fps and a 16:9 picture gets the iPod's halved rate
// and a 16:9 frame, whatever the engine finds in the file (25 fps, 4:3).
TEST_F(SourceFacts, TheBuilderDecidesFromTheRowsFacts) {
  Choose("iPod (*.mp4)");
  const fs::path input = fixtures::H264AacMp4();
  TTaskRow row{input.string(), "320x240"};
  row.Source = ProbeRow(converter.Probe(), input.string()).Source;
  ASSERT_TRUE(row.Source.Known);
  row.Source.FrameRateNum = 60;
  row.Source.FrameRateDen = 1;
  row.Source.Width = 640;
  row.Source.Height = 360;
  row.Source.DisplayAspect = 16.0f / 9.0f;
  const TBuiltTask built = BuildConversionTask(converter, controls, row, settings, options);
  ASSERT_EQ(built.Result, TBuildResult::Added) << built.Message;
  const component::TOutputOptions& output = converter.Task(built.TaskIndex).OutputOptions;
  EXPECT_EQ(output.FrameRate, "30/1");
  EXPECT_EQ(output.FrameSize, "320x180");

  // A row that comes without facts is probed: the file's own 25 fps stays.
  converter.ClearTaskList();
  const TBuiltTask plain = BuildConversionTask(converter, controls, {input.string(), "320x240"}, settings, options);
  ASSERT_EQ(plain.Result, TBuildResult::Added) << plain.Message;
  EXPECT_EQ(converter.Task(plain.TaskIndex).OutputOptions.FrameRate, "");
  EXPECT_EQ(converter.Task(plain.TaskIndex).OutputOptions.FrameSize, "320x240");
}

// With copying on, the row's one probe also reads the streams' facts, as the
// file check reads them on its own opening: the same verdict and reason on
// files that fit, break one rule, are turned or have non-square pixels.
TEST_F(SourceFacts, TheProbeReadsTheStreamsAsTheCheckDoes) {
  Choose("iPod (*.mp4)");
  const TDeviceProfile* ipod = SelectedDeviceProfile(controls);
  ASSERT_NE(ipod, nullptr);
  std::vector<fixtures::ClipSpec> specs;
  fixtures::ClipSpec fits = fixtures::IpodFittingSpec();
  fits.name = "facts-streams-fits";
  fits.container = "mp4";
  specs.push_back(fits);
  fixtures::ClipSpec surround = fits;
  surround.name = "facts-streams-51";
  surround.audio.channels = 6;
  surround.audio.layout = "5.1";
  specs.push_back(surround);
  fixtures::ClipSpec turned = fits;
  turned.name = "facts-streams-turned";
  turned.displayRotation = 270;
  specs.push_back(turned);
  fixtures::ClipSpec wide = fits;
  wide.name = "facts-streams-64x45";
  wide.sampleAspect = {64, 45};
  wide.frameRate = {60, 1};
  specs.push_back(wide);
  fixtures::ClipSpec avi = Video("streams-avi", {25, 1});
  avi.extension = "avi";
  specs.push_back(avi);
  for (const fixtures::ClipSpec& spec : specs) {
    SCOPED_TRACE(spec.name);
    const std::string input = fixtures::MakeClip(spec).string();
    const TRowTexts row = ProbeRow(converter.Probe(), input, true);
    ASSERT_TRUE(row.Source.StreamsRead);
    engine::TMediaFacts checked;
    std::string error;
    ASSERT_TRUE(engine::ReadMediaFacts(input, checked, error)) << error;
    const engine::TMediaFacts& probed = row.Source.Streams;
    const engine::TDeviceVerdict a = engine::CheckDeviceFit(probed, *ipod), b = engine::CheckDeviceFit(checked, *ipod);
    EXPECT_EQ(a.Fit, b.Fit);
    EXPECT_EQ(a.Reason, b.Reason);
    EXPECT_EQ(a.VideoFits, b.VideoFits);
    EXPECT_EQ(a.AudioFits, b.AudioFits);
    EXPECT_EQ(probed.Video.Codec, checked.Video.Codec);
    EXPECT_EQ(probed.Video.Profile, checked.Video.Profile);
    EXPECT_EQ(probed.Video.Level, checked.Video.Level);
    EXPECT_EQ(probed.Video.PixelFormat, checked.Video.PixelFormat);
    EXPECT_EQ(probed.Video.Packets, checked.Video.Packets);
    EXPECT_EQ(probed.Video.MaxBitsPerSecond, checked.Video.MaxBitsPerSecond);
    EXPECT_DOUBLE_EQ(probed.Video.FrameRate, checked.Video.FrameRate);
    EXPECT_EQ(probed.Video.Upright, spec.displayRotation == 0);
    EXPECT_EQ(probed.Video.SquarePixels, spec.sampleAspect.num == 0);
    EXPECT_EQ(probed.Audio.Codec, checked.Audio.Codec);
    EXPECT_EQ(probed.Audio.Channels, checked.Audio.Channels);
    EXPECT_EQ(probed.Audio.SampleRate, checked.Audio.SampleRate);
    EXPECT_EQ(probed.Audio.Packets, checked.Audio.Packets);
    // The probe's stream analysis may settle the first sound packets' times
    // (AVI) where the check's reading did not: the rate within 2 %.
    EXPECT_NEAR(probed.Audio.BitRate, checked.Audio.BitRate, checked.Audio.BitRate * 0.02);
    EXPECT_EQ(probed.IndexAtFront, checked.IndexAtFront);
    EXPECT_EQ(probed.IpodAtom, checked.IpodAtom);
  }
  // Without copying the probe reads no packets.
  EXPECT_FALSE(ProbeRow(converter.Probe(), fixtures::MakeClip(fits).string()).Source.StreamsRead);
}

// The copy is decided from the row's facts, not from a reading of its own:
// the same fitting file is copied, and converted when its row says its
// pictures are High profile.
TEST_F(SourceFacts, TheCopyIsDecidedFromTheRowsFacts) {
  Choose("iPod (*.mp4)");
  settings.CopyFitting = true;
  fixtures::ClipSpec fits = fixtures::IpodFittingSpec();
  fits.name = "facts-streams-fits";
  fits.container = "mp4";
  const fs::path input = fixtures::MakeClip(fits);
  TTaskRow row{input.string(), "320x240"};
  row.Source = ProbeRow(converter.Probe(), input.string(), true).Source;
  const TBuiltTask copied = BuildConversionTask(converter, controls, row, settings, options);
  ASSERT_EQ(copied.Result, TBuildResult::Added) << copied.Message;
  EXPECT_TRUE(copied.Copied);
  EXPECT_EQ(converter.Task(copied.TaskIndex).OutputOptions.VideoCodec, "copy");

  converter.ClearTaskList();
  row.Source.Streams.Video.Profile = 100;
  const TBuiltTask converted = BuildConversionTask(converter, controls, row, settings, options);
  ASSERT_EQ(converted.Result, TBuildResult::Added) << converted.Message;
  EXPECT_FALSE(converted.Copied);
  EXPECT_NE(converter.Task(converted.TaskIndex).OutputOptions.VideoCodec, "copy");

  // A row probed without the streams' facts is probed for them here.
  converter.ClearTaskList();
  row.Source = ProbeRow(converter.Probe(), input.string()).Source;
  const TBuiltTask probed = BuildConversionTask(converter, controls, row, settings, options);
  ASSERT_EQ(probed.Result, TBuildResult::Added) << probed.Message;
  EXPECT_TRUE(probed.Copied);
}

}  // namespace
