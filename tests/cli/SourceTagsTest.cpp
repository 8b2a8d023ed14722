// What a user's files say about themselves reaches the converted files: the
// soundtrack the source flags for playing is the one converted (heard by its
// tone), and the tags and cover picture that lame, flac, oggenc, opusenc and
// iTunes write come out in M4A, MP3, an Apple video entry's MP4 and WAV, as
// the libraries' own readers read them.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "CliRunner.h"
#include "Fixtures.h"
#include "TaggedMedia.h"

namespace clitest {
namespace {

namespace fs = std::filesystem;
using fixtures::CoverJpeg;
using fixtures::DecodeSound;
using fixtures::ReadBack;
using fixtures::ReadTags;
using fixtures::Remux;
using fixtures::Sound;
using fixtures::ToneFrequency;
using fixtures::TrackMark;

class SourceFacts : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("quorvane-sourcefacts-" + std::to_string(::getpid()));
    fs::create_directories(dir / "out");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Converts Input with the row of Caption; the output's path.
  fs::path Convert(const fs::path& input, const std::string& caption, const std::string& extension) {
    const CliResult result = RunCli({"--all", "-y", "-f", caption, "-o", (dir / "out").string(), input.string()}, dir);
    EXPECT_EQ(result.exitCode, 0) << caption << ": " << result.out << result.err;
    return dir / "out" / (input.stem().string() + extension);
  }

  fs::path dir;
};

// Two soundtracks of different tones in an MKV: 440 Hz first, 660 Hz second.
struct TrackCase {
  const char* name;
  std::vector<TrackMark> marks;
  double expectedHz;
};

const TrackCase kTrackCases[] = {
    {"second-flagged", {{false, "Commentary"}, {true, "Main"}}, 660.0},
    {"first-flagged", {{true, "Main"}, {false, "Commentary"}}, 440.0},
    {"none-flagged", {{false, ""}, {false, ""}}, 440.0},
};

TEST_F(SourceFacts, TheSoundtrackFlaggedForPlayingIsConverted) {
  fixtures::ClipSpec spec;
  spec.name = "two-soundtracks";
  spec.container = "matroska";
  spec.extension = "mkv";
  spec.width = 160;
  spec.height = 120;
  spec.audioStreams = 2;
  spec.audio = {"aac", 48000, 2, "", 0, 440.0};
  spec.audio2 = {"aac", 48000, 2, "", 0, 660.0};
  const fs::path clip = fixtures::MakeClip(spec);
  for (const TrackCase& c : kTrackCases) {
    SCOPED_TRACE(c.name);
    const fs::path source = dir / (std::string(c.name) + ".mkv");
    Remux(clip, source, {}, c.marks);
    for (const auto& [caption, extension] :
         {std::pair{"M4A - Mpeg4 Audio File (*.m4a)", ".m4a"}, std::pair{"iPod (*.mp4)", ".mp4"}}) {
      SCOPED_TRACE(caption);
      const Sound sound = DecodeSound(Convert(source, caption, extension));
      ASSERT_TRUE(sound.error.empty()) << sound.error;
      EXPECT_EQ(sound.decodeErrors, 0);
      const double hz = ToneFrequency(sound.samples, sound.rate);
      std::printf("[ tone     ] %s into %s: %.1f Hz\n", c.name, caption, hz);
      EXPECT_NEAR(hz, c.expectedHz, 2.0);
    }
  }
}

// Tags as a user's library has them, non-ASCII text included.
const std::map<std::string, std::string> kTags = {
    {"title", "Ünïcödé Søng — 日本語"}, {"artist", "Björk & Sigur Rós"},   {"album", "Ágætis byrjun"},
    {"album_artist", "Various Ärtists"}, {"track", "3/12"},                 {"disc", "1/2"},
    {"date", "2019"},                    {"genre", "Post-rock"},            {"composer", "Jón Þór Birgisson"},
    {"comment", "Grabado en Reykjavík"},
};

struct SourceKind {
  const char* name;
  std::string codec;
  std::string extension;
  int sampleRate;
  bool separateTotals;  // track and disc counts as Vorbis comments keep them: TRACKNUMBER=3, TRACKTOTAL=12
};

const SourceKind kSources[] = {
    {"mp3-id3v2", "libmp3lame", "mp3", 44100, false},
    {"flac", "flac", "flac", 44100, true},
    {"ogg-vorbis", "libvorbis", "ogg", 44100, true},
    {"opus", "libopus", "opus", 48000, true},
    {"alac-m4a", "alac", "m4a", 44100, false},
};

struct OutputKind {
  const char* caption;
  const char* extension;
  std::vector<std::string> keys;  // the tags the container holds
  bool cover;
};

const std::vector<std::string> kAllKeys = {"title", "artist", "album", "album_artist", "track",
                                           "disc",  "date",   "genre", "composer",     "comment"};

const OutputKind kOutputs[] = {
    {"M4A - Mpeg4 Audio File (*.m4a)", ".m4a", kAllKeys, true},
    {"MP3 - Mpeg Layer3 Audio (*.mp3)", ".mp3", kAllKeys, true},
    {"iPod (*.mp4)", ".mp4", kAllKeys, true},
    // The INFO list: INAM, IART, IPRD, IPRT, ICRD, IGNR, ICMT.
    {"WAV - Waveform Audio (*.wav)", ".wav", {"title", "artist", "album", "track", "date", "genre", "comment"}, false},
};

TEST_F(SourceFacts, TagsAndCoverReachEveryContainerThatHoldsThem) {
  const std::vector<uint8_t> cover = CoverJpeg();
  for (const SourceKind& kind : kSources) {
    SCOPED_TRACE(kind.name);
    if (!fixtures::HasEncoder(kind.codec)) {
      std::printf("[ skipped  ] %s: no %s here\n", kind.name, kind.codec.c_str());
      continue;
    }
    fixtures::ClipSpec spec;
    spec.name = std::string("tags-") + kind.name;
    spec.noVideo = true;
    spec.extension = kind.extension;
    spec.audio = {kind.codec, kind.sampleRate, 2, "", 0, 523.25};
    spec.seconds = 1.3;
    std::map<std::string, std::string> tags = kTags;
    if (kind.separateTotals) {
      tags["track"] = "3";
      tags["TRACKTOTAL"] = "12";
      tags["disc"] = "1";
      tags["DISCTOTAL"] = "2";
    }
    const fs::path source = dir / (std::string(kind.name) + "." + kind.extension);
    Remux(fixtures::MakeClip(spec), source, tags, {}, cover);
    const ReadBack in = ReadTags(source);
    ASSERT_EQ(in.tags.count("artist"), 1u) << "the source itself has no tags";
    ASSERT_EQ(in.cover, cover) << "the source itself has no cover";
    const Sound original = DecodeSound(source);
    ASSERT_TRUE(original.error.empty() && original.rate > 0) << original.error;

    for (const OutputKind& out : kOutputs) {
      SCOPED_TRACE(out.caption);
      const fs::path output = Convert(source, out.caption, out.extension);
      const ReadBack back = ReadTags(output);
      ASSERT_TRUE(back.error.empty()) << back.error;
      for (const std::string& key : out.keys) {
        const auto found = back.tags.find(key);
        EXPECT_TRUE(found != back.tags.end() && found->second == kTags.at(key))
            << key << ": " << (found == back.tags.end() ? "(none)" : found->second);
      }
      EXPECT_EQ(back.videoStreams, 0) << "a cover picture taken for a video";
      if (out.cover)
        EXPECT_EQ(back.cover, cover);
      else
        EXPECT_TRUE(back.cover.empty());
      // Old iPods read ID3v2.3.
      if (std::string(out.extension) == ".mp3") {
        std::ifstream file(output, std::ios::binary);
        char head[4] = {};
        file.read(head, 4);
        EXPECT_EQ(std::string(head, 4), std::string("ID3\x03", 4));
      }
      // The output plays to its end, as long as the source (to within the
      // frame an MP4 reader keeps whole at the end).
      const Sound sound = DecodeSound(output);
      EXPECT_TRUE(sound.error.empty()) << sound.error;
      EXPECT_EQ(sound.decodeErrors, 0);
      EXPECT_NEAR(static_cast<double>(sound.samples.size()) / sound.rate,
                  static_cast<double>(original.samples.size()) / original.rate, 0.025);
    }
  }
}

}  // namespace
}  // namespace clitest
