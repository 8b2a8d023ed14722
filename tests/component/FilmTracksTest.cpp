// The tracks a film row makes beside the stereo sound and the pictures: the
// surround track (AC-3 or E-AC-3, copied or encoded, 7.1 mixed down), text
// subtitles as timed text with their language, picture subtitles left out,
// chapters with their titles, interlaced sources deinterlaced. Each output is
// decoded to its end and read back by the verifier for a player that takes
// these tracks.
#include <cmath>
#include <cstdlib>

#include "ComponentTest.h"
#include "Fixtures.h"
#include "engine/verify/DeviceProfile.h"
#include "engine/verify/Verifier.h"

namespace componenttest {
namespace {

namespace fs = std::filesystem;

// A player of 1080p H.264 or MPEG-4 with AAC stereo and a surround track of
// Codec, which shows timed text and chapters: what the film rows ask.
engine::TDeviceProfile FilmPlayer(const char* codec) {
  return {.Device = "film player", .H264Profile = 77, .H264Level = 40, .H264BFrames = true, .H264RefFrames = 0,
          .H264MaxBitrate = 20000000, .Mpeg4MaxBitrate = 20000000, .MaxFrameRate = 60, .LargeFrameWidth = 0,
          .LargeFrameRate = 0, .MaxAudioBitrate = 320000, .MaxSampleRate = 48000, .MaxChannels = 2,
          .IpodMuxer = false, .PixelFormat = "yuv420p", .MaxFrameWidth = 1920, .MaxFrameHeight = 1080,
          .SurroundCodec = codec, .SurroundBitrate = 640000, .FilmTracks = true};
}

const engine::TDeviceProfile kAc3Player = FilmPlayer("ac3");
const engine::TDeviceProfile kEac3Player = FilmPlayer("eac3");

fixtures::ClipSpec Source(const std::string& name, const std::string& extension) {
  fixtures::ClipSpec spec;
  spec.name = "film-" + name;
  spec.extension = extension;
  spec.seconds = 1.3;
  spec.frameRate = {30, 1};
  spec.width = 192;
  spec.height = 108;
  spec.audio.sampleRate = 48000;
  return spec;
}

struct Track {
  std::string codec;
  int channels;
  bool isDefault;
};

struct Case {
  const char* name;
  fixtures::ClipSpec source;
  const engine::TDeviceProfile* player;
  std::vector<Track> sound;       // the output's sound tracks in order
  std::string soundLanguage = std::string();     // on each of them
  std::string subtitleLanguage = std::string();  // the mov_text track's; empty: no subtitle track
  int chapters = 0;
  std::string frameSize = "192x108";
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  {
    Case c{"5.1 AC-3 copied", Source("ac3", "mkv"), &kAc3Player, {{"aac", 2, true}, {"ac3", 6, false}}, "fra"};
    c.source.audio = {"ac3", 48000, 6, "5.1", 384000};
    c.source.audio.language = "fra";
    cases.push_back(c);
  }
  {
    Case c{"7.1 PCM mixed down to AC-3 5.1", Source("pcm71", "mkv"), &kAc3Player,
           {{"aac", 2, true}, {"ac3", 6, false}}};
    c.source.audio = {"pcm_s16le", 48000, 8, "7.1"};
    cases.push_back(c);
  }
  {
    Case c{"7.1 AAC into E-AC-3 5.1", Source("aac71", "mp4"), &kEac3Player,
           {{"aac", 2, true}, {"eac3", 6, false}}, "deu"};
    c.source.audio = {"aac", 48000, 8, "7.1"};
    c.source.audio.language = "deu";
    cases.push_back(c);
  }
  {
    // AC-3 into the E-AC-3 row: encoded, not copied.
    Case c{"5.1 AC-3 into E-AC-3", Source("ac3", "mkv"), &kEac3Player, {{"aac", 2, true}, {"eac3", 6, false}}, "fra"};
    c.source.audio = {"ac3", 48000, 6, "5.1", 384000};
    c.source.audio.language = "fra";
    cases.push_back(c);
  }
  {
    Case c{"stereo source: one track", Source("stereo", "mp4"), &kAc3Player, {{"aac", 2, true}}};
    cases.push_back(c);
  }
  {
    Case c{"MKV with SRT and chapters", Source("srt", "mkv"), &kAc3Player, {{"aac", 2, true}}, "", "eng", 3};
    c.source.subtitleCodec = "subrip";
    c.source.subtitleLanguage = "eng";
    c.source.chapters = 3;
    cases.push_back(c);
  }
  {
    Case c{"MKV with ASS, 5.1 and chapters", Source("ass51", "mkv"), &kEac3Player,
           {{"aac", 2, true}, {"eac3", 6, false}}, "jpn", "jpn", 2};
    c.source.audio = {"aac", 48000, 6, "5.1"};
    c.source.audio.language = "jpn";
    c.source.subtitleCodec = "ass";
    c.source.subtitleLanguage = "jpn";
    c.source.chapters = 2;
    cases.push_back(c);
  }
  {
    Case c{"MKV with DVD subtitles: left out", Source("dvdsub", "mkv"), &kAc3Player, {{"aac", 2, true}}, "", "", 2};
    c.source.subtitleCodec = "dvdsub";
    c.source.subtitleLanguage = "eng";
    c.source.chapters = 2;
    cases.push_back(c);
  }
  return cases;
}

class FilmTracksTest : public ComponentTest {
 protected:
  component::TOutputOptions OptionsFor(const engine::TDeviceProfile& player, const std::string& frameSize) {
    component::TOutputOptions options;
    component::ResetOutputOptions(options);
    options.VideoCodec = "mpeg4";
    options.AudioCodec = "aac";
    options.AudioBitrate = 160000;
    options.AudioSampleRate = 48000;
    options.AudioChannels = 2;
    options.FrameSize = frameSize;
    options.SurroundCodec = player.SurroundCodec ? player.SurroundCodec : "";
    options.SurroundBitrate = player.SurroundBitrate;
    if (player.FilmTracks) options.SubtitleCodec = "mov_text";
    options.KeepChapters = player.FilmTracks;
    options.DeinterlaceInterlaced = player.FilmTracks;
    return options;
  }

  // Queues Source into Name for Player; the task is verified for that player.
  int Queue(const fs::path& source, const std::string& name, const engine::TDeviceProfile& player,
            const std::string& frameSize) {
    const component::TOutputOptions options = OptionsFor(player, frameSize);
    const int index = AddTask(source, name, &options);
    if (index >= 0) converter->Task(index).Verify.Device = &player;
    return index;
  }

  void RunAll() {
    converter->VerifyOutputs = true;
    converter->RunTasks(2);
    ASSERT_TRUE(events.WaitForFinalNotice(180s));
  }
};

TEST_F(FilmTracksTest, EachSourceGetsItsRowsTracks) {
  const std::vector<Case> cases = Cases();
  for (size_t i = 0; i < cases.size(); ++i) {
    const int index = Queue(fixtures::MakeClip(cases[i].source), "out" + std::to_string(i) + ".mp4",
                            *cases[i].player, cases[i].frameSize);
    ASSERT_EQ(index, static_cast<int>(i)) << cases[i].name;
  }
  RunAll();
  for (const auto& notice : events.Terminates()) {
    if (notice.index < 0) continue;
    EXPECT_TRUE(notice.finished && !notice.exception) << cases[notice.index].name << ": " << notice.message;
  }

  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const component::TVerification& verification = converter->Task(static_cast<int>(i)).Verification;
    EXPECT_TRUE(verification.Done && verification.Passed) << verification.Failure;

    const fixtures::MediaReport report = fixtures::Inspect(outputDir / ("out" + std::to_string(i) + ".mp4"));
    ASSERT_TRUE(report.opened) << report.error;
    EXPECT_TRUE(report.error.empty()) << report.error;
    std::vector<const fixtures::StreamReport*> sound, subtitles;
    const fixtures::StreamReport* video = nullptr;
    for (const auto& stream : report.streams) {
      EXPECT_EQ(stream.decodeErrors, 0) << stream.index;
      if (stream.type == AVMEDIA_TYPE_AUDIO) sound.push_back(&stream);
      if (stream.type == AVMEDIA_TYPE_SUBTITLE) subtitles.push_back(&stream);
      if (stream.type == AVMEDIA_TYPE_VIDEO && !video) video = &stream;
    }
    ASSERT_NE(video, nullptr);
    EXPECT_NEAR(video->frames, 39, 1);  // 1.3 s at 30 fps

    ASSERT_EQ(sound.size(), c.sound.size());
    for (size_t t = 0; t < sound.size(); ++t) {
      EXPECT_EQ(sound[t]->codecName, c.sound[t].codec) << t;
      EXPECT_EQ(sound[t]->channels, c.sound[t].channels) << t;
      EXPECT_EQ(sound[t]->isDefault, c.sound[t].isDefault) << t;
      EXPECT_EQ(sound[t]->sampleRate, 48000) << t;
      if (!c.soundLanguage.empty()) {
        EXPECT_EQ(sound[t]->language, c.soundLanguage) << t;
      }
      // Every track lasts as long as the source's sound (whole coded frames
      // and the source's own last frame: within 0.05 s).
      EXPECT_NEAR(static_cast<double>(sound[t]->decodedSamples) / 48000.0, 1.3, 0.05) << t;
      // Each channel carries the source's tone (the surround track is no
      // upmix of the stereo one); the LFE channel is low-passed by design.
      for (size_t ch = 0; ch < sound[t]->channelPeaks.size(); ++ch) {
        if (sound[t]->channels == 6 && ch == 3) continue;
        EXPECT_GT(sound[t]->channelPeaks[ch], 0.05) << t << " channel " << ch;
      }
    }

    if (c.subtitleLanguage.empty()) {
      EXPECT_TRUE(subtitles.empty());
    } else {
      ASSERT_EQ(subtitles.size(), 1u);
      EXPECT_EQ(subtitles[0]->codecName, "mov_text");
      EXPECT_EQ(subtitles[0]->language, c.subtitleLanguage);
      EXPECT_EQ(subtitles[0]->frames, 2);  // the cues at 0 s and 1 s
    }

    ASSERT_EQ(report.chapters.size(), static_cast<size_t>(c.chapters));
    for (int k = 0; k < c.chapters; ++k) {
      EXPECT_EQ(report.chapters[k].title, "Chapter " + std::to_string(k + 1));
      EXPECT_NEAR(report.chapters[k].start, 1.3 * k / c.chapters, 0.01) << k;
    }
  }

  // The read-back finds a track, a language or a chapter that is not what
  // was written.
  const engine::TWrittenFile copied = converter->Task(0).WrittenFiles.at(0);   // 5.1 AC-3: stereo and ac3
  const engine::TWrittenFile stereo = converter->Task(4).WrittenFiles.at(0);   // stereo source: one track
  const engine::TWrittenFile titled = converter->Task(5).WrittenFiles.at(0);   // SRT and chapters
  struct Mismatch {
    const char* name;
    engine::TWrittenFile written;
    const engine::TDeviceProfile* player;
    std::string failure;
  };
  std::vector<Mismatch> mismatches = {
      {"surround expected", stereo, &kAc3Player, "no ac3 surround track for a source of 6 channels"},
      {"other codec expected", copied, &kEac3Player, "surround track ac3 of 6 channels: the film player row makes eac3 of 6"},
      {"language", stereo, nullptr, "the sound track 1 lost its language \"ita\""},
      {"chapter left out", titled, nullptr, "3 chapters of 4 written"},
      {"chapter title", titled, nullptr, "chapter titles changed"},
  };
  mismatches[0].written.Streams[1].SourceChannels = 6;
  mismatches[2].written.Streams[1].Language = "ita";
  mismatches[3].written.ChapterTitles.push_back("Chapter 4");
  mismatches[4].written.ChapterTitles[1] = "Chapter Two";
  for (const Mismatch& m : mismatches) {
    const engine::TVerifyResult result = engine::VerifyWrittenFile(m.written, m.player, 2);
    EXPECT_FALSE(result.Passed) << m.name;
    EXPECT_EQ(result.Failure, m.failure) << m.name;
  }

  // The picture subtitles' leaving out is said.
  const auto dropped = std::find_if(cases.begin(), cases.end(), [](const Case& c) { return c.source.subtitleCodec == "dvdsub"; });
  const int droppedIndex = static_cast<int>(dropped - cases.begin());
  std::lock_guard lock(events.mutex);
  bool said = false;
  for (const auto& line : events.logs)
    said |= line.index == droppedIndex && line.text.find("Subtitles left out") != std::string::npos &&
            line.text.find("dvd_subtitle") != std::string::npos;
  EXPECT_TRUE(said);
}

// How much each row differs from the next, against how much each differs
// from the one two below (the same field): near 1 for a whole picture,
// well above it where the fields were taken at different times.
double CombRatio(const fixtures::DecodedPicture& picture) {
  double adjacent = 0, sameField = 0;
  for (int y = 0; y + 2 < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      adjacent += std::abs(*picture.At(x, y) - *picture.At(x, y + 1));
      sameField += std::abs(*picture.At(x, y) - *picture.At(x, y + 2));
    }
  return adjacent / std::max(1.0, sameField);
}

TEST_F(FilmTracksTest, InterlacedSourceIsDeinterlacedProgressiveOneIsNot) {
  fixtures::ClipSpec interlaced = Source("1080i", "mkv");
  interlaced.videoCodec = "mpeg2video";
  interlaced.width = 1920;
  interlaced.height = 1080;
  interlaced.frameRate = {25, 1};
  interlaced.seconds = 0.4;
  interlaced.interlaced = true;
  interlaced.noAudio = true;
  fixtures::ClipSpec progressive = interlaced;
  progressive.name = "film-1080p";
  progressive.interlaced = false;
  progressive.combedLines = true;  // the same lines, but said to be whole pictures
  const fs::path interlacedSource = fixtures::MakeClip(interlaced);
  const fs::path progressiveSource = fixtures::MakeClip(progressive);
  Queue(interlacedSource, "interlaced.mp4", kAc3Player, "1920x1080");
  Queue(progressiveSource, "progressive.mp4", kAc3Player, "1920x1080");
  RunAll();
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(converter->Task(i).Verification.Passed) << converter->Task(i).Verification.Failure;
  }

  const fixtures::MediaReport source = fixtures::Inspect(interlacedSource);
  ASSERT_FALSE(source.streams.empty());
  EXPECT_EQ(source.streams[0].interlacedFrames, source.streams[0].frames);  // the source says so
  const std::vector<fixtures::DecodedPicture> sourcePictures = fixtures::DecodePictures(interlacedSource);
  const std::vector<fixtures::DecodedPicture> deinterlaced = fixtures::DecodePictures(outputDir / "interlaced.mp4");
  const std::vector<fixtures::DecodedPicture> untouched = fixtures::DecodePictures(outputDir / "progressive.mp4");
  ASSERT_EQ(deinterlaced.size(), 10u);
  ASSERT_EQ(untouched.size(), 10u);
  const double sourceComb = CombRatio(sourcePictures[5]);
  EXPECT_GT(sourceComb, 2.0);  // the fields differ: combs
  EXPECT_LT(CombRatio(deinterlaced[5]), sourceComb / 2) << "source " << sourceComb;
  // A source coded as whole pictures keeps its lines, whatever they show.
  EXPECT_GT(CombRatio(untouched[5]), sourceComb * 0.8);
  const fixtures::MediaReport output = fixtures::Inspect(outputDir / "interlaced.mp4");
  ASSERT_FALSE(output.streams.empty());
  EXPECT_EQ(output.streams[0].interlacedFrames, 0);
}

}  // namespace
}  // namespace componenttest
