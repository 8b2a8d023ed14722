// The read-back verifier: a table of written files held against what their
// sources promised (whole, cut short, damaged, out of step), and the
// component's use of it: every finished task's output is read back before
// its termination notice, which then says what was found.
#include <fstream>

#include "ComponentTest.h"
#include "Fixtures.h"
#include "engine/verify/Verifier.h"

namespace componenttest {
namespace {

namespace fs = std::filesystem;

// 48 kHz stereo AAC beside 2.7 s of H.264 at 30 fps: an odd length, and the
// index first, so that a file cut short still opens.
fixtures::ClipSpec WrittenClipSpec() {
  fixtures::ClipSpec spec;
  spec.name = "verify-written";
  spec.videoCodec = "h264";
  spec.frameRate = {30, 1};
  spec.maxBFrames = 2;
  spec.audio.sampleRate = 48000;
  spec.seconds = 2.7;
  spec.muxerOptions = {{"movflags", "+faststart"}};
  return spec;
}

// A copy of Source in Folder with Change applied to its bytes.
fs::path DamagedCopy(const fs::path& source, const fs::path& folder, const std::string& name,
                     const std::function<void(std::string&)>& change) {
  std::ifstream in(source, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  change(bytes);
  const fs::path path = folder / name;
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

engine::TWrittenFile Written(const fs::path& file, int64_t videoStartUs, int64_t videoEndUs, int64_t audioStartUs,
                             int64_t audioEndUs) {
  engine::TWrittenFile written;
  written.FileName = file.string();
  written.Streams = {{AVMEDIA_TYPE_VIDEO, videoStartUs, videoEndUs, 1000000 / 30},
                     {AVMEDIA_TYPE_AUDIO, audioStartUs, audioEndUs}};
  return written;
}

class VerifyTest : public ComponentTest {};

TEST_F(VerifyTest, WrittenFilesPassOrNameWhatIsWrong) {
  const fs::path whole = fixtures::MakeClip(WrittenClipSpec());
  constexpr int64_t kEndUs = 2700000;
  // Cut after 55 % of its bytes: the index (first) promises 2.7 s.
  const fs::path cut = DamagedCopy(whole, outputDir, "cut.mp4", [](std::string& bytes) {
    bytes.resize(bytes.size() * 55 / 100);
  });
  // A run of bytes in the middle of the media data overwritten.
  const fs::path damaged = DamagedCopy(whole, outputDir, "damaged.mp4", [](std::string& bytes) {
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 2000; ++i) bytes[i] = static_cast<char>(i * 7919 >> 3);
  });
  const fs::path notMedia = fixtures::GarbageFile();
  fixtures::ClipSpec lateSpec = WrittenClipSpec();
  lateSpec.name = "verify-written-late";
  lateSpec.audioStartSeconds = 0.5;
  const fs::path lateSound = fixtures::MakeClip(lateSpec);

  struct Case {
    const char* name;
    engine::TWrittenFile written;
    std::string failure;  // the start of the reason; empty: passes
  };
  const Case cases[] = {
      {"whole", Written(whole, 0, kEndUs, 0, kEndUs), ""},
      // What a -t limit of 2.0 s leaves of the source: the whole file is longer.
      {"longer than the limit", Written(whole, 0, 2000000, 0, 2000000), "video output ends at 2.70 s, source at 2.00 s"},
      // The source ran on to 4 s: the output stops short of it.
      {"shorter than the source", Written(whole, 0, 4000000, 0, 4000000), "video output ends at 2.70 s, source at 4.00 s"},
      {"cut short", Written(cut, 0, kEndUs, 0, kEndUs), "video output ends at 1."},
      // The sound runs half a second later than the source's.
      {"sound late", Written(whole, 0, kEndUs, 0, 2200000), "audio output ends at 2.7"},
      // The source's sound starts with its pictures; the output's 0.5 s later.
      {"sound starts late", Written(lateSound, 0, kEndUs, 0, kEndUs), "audio output starts at 0.4"},
      // Starting earlier is the engine's filling (silence before a late sound).
      {"sound filled", Written(whole, 0, kEndUs, 500000, kEndUs), ""},
      {"damaged", Written(damaged, 0, kEndUs, 0, kEndUs), "decode error in the "},
      {"not media", Written(notMedia, 0, kEndUs, 0, kEndUs), "the output does not open: "},
  };
  for (const Case& c : cases) {
    const engine::TVerifyResult result = engine::VerifyWrittenFile(c.written, nullptr, 2);
    EXPECT_EQ(result.Passed, c.failure.empty()) << c.name << ": " << result.Failure;
    EXPECT_EQ(result.Failure.substr(0, c.failure.size()), c.failure) << c.name;
    EXPECT_GE(result.Checks, 1) << c.name;
  }
}

TEST_F(VerifyTest, FinishedTaskIsReadBackBeforeItsNotice) {
  // A source whose sound starts late (0.4 s: the output fills the time
  // before with silence), cut by a 1.5 s limit; and one with verification off.
  fixtures::ClipSpec spec = WrittenClipSpec();
  spec.name = "verify-late-sound";
  spec.audioStartSeconds = 0.4;
  const fs::path late = fixtures::MakeClip(spec);
  component::TOutputOptions options;
  component::ResetOutputOptions(options);
  options.VideoCodec = "mpeg4";
  options.AudioCodec = "aac";
  options.FrameSize = "160x120";
  options.RecordingTimeMs = 1500;
  AddTask(late, "late.mp4", &options);
  converter->VerifyOutputs = false;
  AddTask(late, "unchecked.mp4", &options);
  // Each task's read-back is done when its own notice comes.
  std::vector<component::TVerification> seen(2);
  events.onTerminate = [&](int index) {
    if (index >= 0) seen[static_cast<size_t>(index)] = converter->Task(index).Verification;
  };
  converter->RunTasks(1);
  ASSERT_TRUE(events.WaitForFinalNotice(120s));
  for (const auto& notice : events.Terminates())
    EXPECT_FALSE(notice.exception) << notice.index << ": " << notice.message;

  EXPECT_TRUE(seen[0].Done);
  EXPECT_TRUE(seen[0].Passed) << seen[0].Failure;
  EXPECT_GE(seen[0].Checks, 5);  // decoding, then the end and start of each stream
  EXPECT_EQ(component::VerifiedText(seen[0]), "verified: plays to its end");
  EXPECT_FALSE(seen[1].Done);
  std::lock_guard lock(events.mutex);
  int verifiedLines = 0;
  for (const auto& line : events.logs) verifiedLines += line.index == 0 && line.text.starts_with("verified: ");
  EXPECT_EQ(verifiedLines, 1);
}

}  // namespace
}  // namespace componenttest
